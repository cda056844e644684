#include "import/extract_description.h"

#include <string>
#include <string_view>

#include "listing/dir_line.h"
#include "listing/listing_line.h"
#include "platform/command_interpreter.h"
#include "platform/interrupts.h"
#include "platform/vocabulary/archiver_table.h"
#include "platform/vocabulary/extraction_outcome.h"
#include "platform/vocabulary/scratch_names.h"
#include "run/context/failure_guard.h"
#include "run/context/run_context.h"
#include "run/context/shell_dialect.h"
#include "shell/command_lines.h"
#include "shell/run_shell.h"

namespace korvane {
namespace {

// Characters that are valid in a DOS name but special to a command interpreter: 4DOS
// separates commands with ^, expands % and `, and & joins commands elsewhere. A name
// holding one is never handed to an outside interpreter; the built-in command layer
// takes every character literally.
constexpr std::string_view kUnsafeNameCharacters = "%^&`";

void printProgress(RunContext& context, const std::string& fileName) {
  std::string text = "Working on " + fileName + "...";
  text.append(fileName.size() < kNameFieldWidth ? kNameFieldWidth - fileName.size() : 1,
              ' ');
  text += "Searching... ";
  context.console.printText(text);
}

// Why the archive gave no description, in words, with what the extractor said; empty
// when the interpreter cannot tell. Control characters of the detail, which may quote
// names from the archive, are not sent to the terminal.
std::string reasonInWords(const ExtractionOutcome& outcome) {
  std::string_view words;
  switch (outcome.reason) {
    case ExtractionReason::kUnknown:
    case ExtractionReason::kExtracted:
      return "";
    case ExtractionReason::kNoDescription:
      words = "The archive holds no FILE_ID.DIZ or DESC.SDI";
      break;
    case ExtractionReason::kDamaged:
      words = "The archive is damaged";
      break;
    case ExtractionReason::kEncrypted:
      words = "The description is encrypted";
      break;
    case ExtractionReason::kUnsupportedMethod:
      words = "The description is packed by a method no extractor decodes";
      break;
    case ExtractionReason::kToolMissing:
      words = "No archiver that could read it is installed";
      break;
    case ExtractionReason::kToolTimedOut:
      words = "The archivers ran out of time";
      break;
    case ExtractionReason::kToolFailed:
      words = "The archiver failed";
      break;
    case ExtractionReason::kUnsafeMemberName:
      words = "The description's name in the archive is unsafe";
      break;
    case ExtractionReason::kUnreadable:
      words = "The archive could not be read";
      break;
  }
  std::string text(words);
  if (!outcome.detail.empty()) text += ": " + outcome.detail;
  for (char& c : text) {
    if (static_cast<unsigned char>(c) < 32 || c == 127) c = '?';
  }
  return text;
}

// Opens FILE_ID.DIZ, failing that DESC.SDI, on channel 3; each open under its own
// guard.
DescriptionSource probe(RunContext& context) {
  struct Candidate {
    DescriptionSource source;
    std::string_view name;
    Guard guard;
  };
  constexpr Candidate kCandidates[] = {
      {DescriptionSource::kFileIdDiz, kFileIdDiz, Guard::kFileIdProbe},
      {DescriptionSource::kDescSdi, kDescSdi, Guard::kDescSdiProbe},
  };
  for (const Candidate& c : kCandidates) {
    context.channel3.close();
    if (guarded(context, c.guard, [&] {
          return context.channel3.open(context.platform.files, std::string(c.name));
        })) {
      return c.source;
    }
  }
  return DescriptionSource::kNone;
}

}  // namespace

Status clearStaleDescriptions(RunContext& context) {
  context.platform.interrupts.noteScratchFile(std::string(kFileIdDiz));
  context.platform.interrupts.noteScratchFile(std::string(kDescSdi));
  return runShellLines(context, commands::staleDescriptionRemovals());
}

Status removeDescriptionFiles(RunContext& context, const ShellDialect& dialect) {
  for (std::string_view file : {kFileIdDiz, kDescSdi}) {
    Status s = runRequest(context, RemovalRequest{file, [&dialect, &file] {
                                                    return commands::removeDescription(
                                                        dialect, file);
                                                  }});
    if (!s.ok()) return s;
  }
  return Status::Ok();
}

namespace {

// A listing line that begins with % names a file the BBS shows in its place, and the
// name index takes no such line as a name: an entry for the archive could never be
// listed, and would be added again on every run.
bool unlistable(const DirEntry& entry) {
  return !entry.fileName.empty() && entry.fileName.front() == '%';
}

// A name an outside interpreter would take apart is never put into its command line.
bool unsafeForInterpreter(const RunContext& context, const DirEntry& entry) {
  return !context.platform.interpreter.isBuiltIn() &&
         entry.fileName.find_first_of(kUnsafeNameCharacters) != std::string::npos;
}

// The archiver's command for the entry, in its parts; false when the table has no
// archiver for its extension.
constexpr std::string_view kWantedMembers[] = {kFileIdDiz, kDescSdi};

bool extractionOf(const RunContext& context, const DirEntry& entry,
                  ExtractionRequest* request) {
  const Archiver* archiver = archiverFor(entry.extension);
  if (archiver == nullptr) return false;
  *request = {archiver->command, context.diskDir, entry.fileName, kWantedMembers,
              [&context, &entry, archiver] {
                return commands::extract(context.dialect, archiver->command,
                                         context.diskDir, entry.fileName);
              }};
  return true;
}

// An archive the built-in layer could not open may be one whose directory went away
// (renamed, unmounted): every archive after it would be skipped as having no
// description, and the run would end as if all were well.
Status checkDiskDirectoryThere(RunContext& context, const DirEntry& entry) {
  if (!context.platform.interpreter.isBuiltIn() ||
      context.platform.interpreter.lastExtraction().reason !=
          ExtractionReason::kUnreadable ||
      context.platform.files.checkDirectory(context.diskDir).ok()) {
    return Status::Ok();
  }
  return Status::Failure("the disk directory " + context.diskDir + " is gone (reading " +
                         entry.fileName + ")");
}

}  // namespace

void announceExtraction(RunContext& context, const DirEntry& entry) {
  if (unlistable(entry) || unsafeForInterpreter(context, entry)) return;
  ExtractionRequest request;
  if (extractionOf(context, entry, &request)) announceRequest(context, request);
}

Status extractDescription(RunContext& context, const DirEntry& entry,
                          DescriptionSource* source) {
  *source = DescriptionSource::kNone;
  printProgress(context, entry.fileName);
  if (unlistable(entry)) {
    context.console.printLine("Name can not be listed...  SKIPPED");
    return context.report.skipped(entry.fileName, kListingCode);
  }
  if (unsafeForInterpreter(context, entry)) {
    context.console.printLine("Unsafe file name...        SKIPPED");
    return context.report.skipped(entry.fileName, kUnsafeFileName);
  }
  ExtractionRequest request;
  if (!extractionOf(context, entry, &request)) {
    return Status::Failure("no archiver for the extension " + entry.extension);
  }
  context.channel3.close();
  Status s = removeDescriptionFiles(context, context.dialect);
  if (!s.ok()) return s;
  s = runRequest(context, request);
  if (!s.ok() && s.code() == kLineTimedOut) {
    // What the archiver wrote before it was stopped may be cut short: the archive is
    // skipped, as one without a description is.
    reactToFailure(context, Guard::kDescSdiProbe, s);
  } else if (!s.ok()) {
    return s;
  } else {
    s = checkDiskDirectoryThere(context, entry);
    if (!s.ok()) return s;
    *source = probe(context);
  }
  if (*source != DescriptionSource::kNone) return Status::Ok();
  const ExtractionOutcome outcome = context.platform.interpreter.lastExtraction();
  if (context.verbose) {
    // The skip report is out; the reason follows it on a line of its own.
    std::string reason = reasonInWords(outcome);
    if (!reason.empty()) context.console.printLine(reason);
  }
  return context.report.skipped(entry.fileName, skipReasonOf(outcome.reason),
                                outcome.detail);
}

}  // namespace korvane
