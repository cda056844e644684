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

// Reads the next line of FILELIST.TMP, or its next record when channel 1 holds the
// records behind it, and parses it; `*got` is false at the end.
Status readLineAhead(RunContext& context, LineAhead* line, bool* got) {
  *got = false;
  if (DirectoryRecords* records = context.channel1.records()) {
    if (!context.channel1.nextRecord(&line->record)) return Status::Ok();
    line->entry =
        parseDirRecord(*records, line->record, context.dialect, context.nameIndex);
    *got = true;
    return Status::Ok();
  }
  bool atEnd = false;
  Status s = context.channel1.atEndOfText(&atEnd);
  if (!s.ok() || atEnd) return s;
  s = context.channel1.readTextLine(&line->text);
  if (!s.ok()) return s;
  line->entry = parseDirLine(line->text, context.dialect, context.nameIndex);
  *got = true;
  return Status::Ok();
}

// Whether the pass has no line left: none read ahead, and none on channel 1.
Status atEndOfLines(RunContext& context, bool* atEnd) {
  *atEnd = false;
  if (!context.linesAhead.empty()) return Status::Ok();
  if (context.channel1.records() != nullptr) {
    *atEnd = !context.channel1.recordsLeft();
    return Status::Ok();
  }
  return context.channel1.atEndOfText(atEnd);
}

// The lines ahead are filled to the window (the next one among them), each parsed
// once; the archives among the new ones are announced to the command interpreter,
// which may read them while this pass and the ones before them print and write. With
// nothing to read them on (one processor, none allowed, an outside interpreter), only
// the next line is read, and nothing is announced.
Status readAhead(RunContext& context) {
  const bool announce = context.platform.interpreter.readsAhead();
  const std::size_t window = announce ? kLinesAhead : 1;
  while (context.linesAhead.size() < window) {
    LineAhead line;
    bool got = false;
    Status s = readLineAhead(context, &line, &got);
    if (!s.ok()) return s;
    if (!got) break;
    if (announce && line.entry) announceExtraction(context, *line.entry);
    context.linesAhead.push_back(std::move(line));
  }
  return Status::Ok();
}

// The line of a record, made only where its text is looked at.
std::string textOf(RunContext& context, const LineAhead& line) {
  if (DirectoryRecords* records = context.channel1.records()) {
    return records->line(line.record);
  }
  return line.text;
}

// A line that is not an archive to import may still show a file of the area, which
// the report accounts for.
Status reportRejectedLine(RunContext& context, const LineAhead& line) {
  // Only a report and the verbose summary line look at it: every line the listing
  // names already passes here.
  if (!context.report.isOpen() && !context.verbose) return Status::Ok();
  RejectedFile file =
      whatLineShows(textOf(context, line), context.dialect, context.nameIndex);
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
  Status s = atEndOfLines(context, &atEnd);
  if (!s.ok()) return s;
  if (atEnd) {
    *outcome = PassOutcome::kAtEnd;
    return Status::Ok();
  }
  s = readAhead(context);
  if (!s.ok()) return s;
  LineAhead line = std::move(context.linesAhead.front());
  context.linesAhead.pop_front();
  if (!line.entry) return reportRejectedLine(context, line);

  DirEntry& entry = *line.entry;
  DescriptionSource source = DescriptionSource::kNone;
  s = extractDescription(context, entry, &source);
  if (!s.ok() || source == DescriptionSource::kNone) return s;
  if (std::optional<ArchiveFacts> read = context.platform.interpreter.lastArchiveRead()) {
    takeFieldsOfFileRead(*read, &entry);
  } else if (context.channel1.records() != nullptr) {
    takeFieldsOfLine(textOf(context, line), context.dialect, &entry);
  }
  bool escPressed = false;
  s = importDescription(context, entry, source, &escPressed);
  if (escPressed) *outcome = PassOutcome::kEscPressed;
  return s;
}

}  // namespace korvane
