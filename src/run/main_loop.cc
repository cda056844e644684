#include "run/main_loop.h"

#include <optional>
#include <string>
#include <vector>

#include "import/description_source.h"
#include "import/extract_description.h"
#include "import/import_description.h"
#include "listing/dir_line.h"
#include "platform/command_interpreter.h"
#include "platform/platform.h"
#include "run/context/run_context.h"

namespace korvane {
namespace {

// How many lines of the captured directory are looked at ahead of the one at hand.
constexpr std::size_t kLinesAhead = 32;

// The archives of the next lines are announced to the command interpreter, which may
// read them while this pass and the ones before them print and write.
Status announceUpcoming(RunContext& context) {
  // Nothing to read them on (one processor, none allowed, an outside interpreter):
  // the lines are not looked at twice.
  if (!context.platform.interpreter.readsAhead()) return Status::Ok();
  std::vector<std::string> fresh;
  Status s = context.channel1.peekNewLines(kLinesAhead, &fresh);
  if (!s.ok()) return s;
  for (const std::string& line : fresh) {
    if (std::optional<DirEntry> entry =
            parseDirLine(line, context.dialect, context.nameIndex)) {
      announceExtraction(context, *entry);
    }
  }
  return Status::Ok();
}

// A line that is not an archive to import may still show a file of the area, which
// the report accounts for.
Status reportRejectedLine(RunContext& context, std::string_view line) {
  // Only a report and the verbose summary line look at it: every line the listing
  // names already passes here.
  if (!context.report.isOpen() && !context.verbose) return Status::Ok();
  RejectedFile file = whatLineShows(line, context.dialect, context.nameIndex);
  switch (file.kind) {
    case RejectedLine::kNoFile:
      break;
    case RejectedLine::kFolder:
      return context.report.ignored(file.fileName, IgnoreReason::kNotARegularFile);
    case RejectedLine::kNotAnArchive:
      return context.report.ignored(file.fileName, IgnoreReason::kNotAnArchive);
    case RejectedLine::kListed:
      return context.report.listed(file.fileName);
  }
  return Status::Ok();
}

}  // namespace

Status runLoopPass(RunContext& context, PassOutcome* outcome) {
  *outcome = PassOutcome::kNextPass;
  if (context.console.pollKey() == kEscKey) {
    *outcome = PassOutcome::kEscPressed;
    return Status::Ok();
  }
  bool atEnd = false;
  Status s = context.channel1.atEndOfText(&atEnd);
  if (!s.ok()) return s;
  if (atEnd) {
    *outcome = PassOutcome::kAtEnd;
    return Status::Ok();
  }
  s = announceUpcoming(context);
  if (!s.ok()) return s;
  std::string line;
  s = context.channel1.readTextLine(&line);
  if (!s.ok()) return s;
  std::optional<DirEntry> entry = parseDirLine(line, context.dialect, context.nameIndex);
  if (!entry) return reportRejectedLine(context, line);

  DescriptionSource source = DescriptionSource::kNone;
  s = extractDescription(context, *entry, &source);
  if (!s.ok() || source == DescriptionSource::kNone) return s;
  if (std::optional<ArchiveFacts> read = context.platform.interpreter.lastArchiveRead()) {
    takeFieldsOfFileRead(*read, &*entry);
  }
  bool escPressed = false;
  s = importDescription(context, *entry, source, &escPressed);
  if (escPressed) *outcome = PassOutcome::kEscPressed;
  return s;
}

}  // namespace korvane
