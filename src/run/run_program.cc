#include "run/run_program.h"

#include <algorithm>
#include <iterator>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "import/extract_description.h"
#include "listing/build_name_index.h"
#include "listing/directory_scan.h"
#include "platform/base/dos_case.h"
#include "platform/command_interpreter.h"
#include "platform/file_system.h"
#include "platform/listing_store.h"
#include "platform/run_lock.h"
#include "platform/vocabulary/scratch_names.h"
#include "run/command_line.h"
#include "run/context/reports.h"
#include "run/context/run_context.h"
#include "run/main_loop.h"
#include "shell/check_command_lengths.h"
#include "shell/clean_up.h"
#include "shell/command_lines.h"
#include "shell/detect_shell_dialect.h"
#include "shell/merge_listing.h"
#include "shell/run_shell.h"

namespace korvane {
namespace {

enum class Phase {
  kSettings,
  kCommandLine,
  kReport,
  kLocks,
  kRecovery,
  kShellDialect,
  kNameIndex,
  kListingWritable,
  kDiskDirectory,
  kCommandLengths,
  kDirectoryCapture,
  kStaleDescriptions,
  kLoopHead,
  kFinish,
  kEscAbort,
  kCleanUp,
  kFinalExit,
};

// kRefused also stands for a path the command line would not take. A fatal error has no value
// here, since it travels as a Status.
enum class Outcome {
  kDone,        // the phase did its work
  kUsage,       // fewer than two arguments: the usage text is printed
  kRefused,     // the listing is a file the run itself would overwrite
  kFailed,      // a guard caught a failure and printed its report
  kNextPass,    // a directory line is done with
  kAtEnd,       // the captured directory listing is exhausted
  kEscPressed,  // the operator aborted
};

struct Transition {
  Phase phase;
  Outcome outcome;
  Phase next;
};

constexpr Transition kTransitions[] = {
    {Phase::kSettings, Outcome::kFailed, Phase::kFinalExit},
    {Phase::kSettings, Outcome::kDone, Phase::kCommandLine},
    {Phase::kCommandLine, Outcome::kUsage, Phase::kFinalExit},
    {Phase::kCommandLine, Outcome::kRefused, Phase::kFinalExit},
    {Phase::kCommandLine, Outcome::kDone, Phase::kReport},
    {Phase::kReport, Outcome::kFailed, Phase::kFinalExit},
    {Phase::kReport, Outcome::kDone, Phase::kLocks},
    {Phase::kLocks, Outcome::kFailed, Phase::kFinalExit},
    {Phase::kLocks, Outcome::kDone, Phase::kRecovery},
    {Phase::kRecovery, Outcome::kFailed, Phase::kFinalExit},
    {Phase::kRecovery, Outcome::kDone, Phase::kShellDialect},
    {Phase::kShellDialect, Outcome::kDone, Phase::kNameIndex},
    {Phase::kNameIndex, Outcome::kFailed, Phase::kFinalExit},
    {Phase::kNameIndex, Outcome::kDone, Phase::kListingWritable},
    {Phase::kListingWritable, Outcome::kFailed, Phase::kFinalExit},
    {Phase::kListingWritable, Outcome::kDone, Phase::kDiskDirectory},
    {Phase::kDiskDirectory, Outcome::kFailed, Phase::kFinalExit},
    {Phase::kDiskDirectory, Outcome::kDone, Phase::kCommandLengths},
    {Phase::kCommandLengths, Outcome::kDone, Phase::kDirectoryCapture},
    {Phase::kDirectoryCapture, Outcome::kFailed, Phase::kFinalExit},
    {Phase::kDirectoryCapture, Outcome::kDone, Phase::kStaleDescriptions},
    {Phase::kStaleDescriptions, Outcome::kDone, Phase::kLoopHead},
    {Phase::kLoopHead, Outcome::kNextPass, Phase::kLoopHead},
    {Phase::kLoopHead, Outcome::kAtEnd, Phase::kFinish},
    {Phase::kLoopHead, Outcome::kEscPressed, Phase::kEscAbort},
    {Phase::kFinish, Outcome::kDone, Phase::kCleanUp},
    {Phase::kEscAbort, Outcome::kDone, Phase::kCleanUp},
    {Phase::kCleanUp, Outcome::kDone, Phase::kFinalExit},
};

Phase nextPhase(Phase phase, Outcome outcome) {
  for (const Transition& t : kTransitions) {
    if (t.phase == phase && t.outcome == outcome) return t.next;
  }
  // A pair without a row ends the run quietly with the status reached so far, so a new phase or
  // outcome needs its row in the table.
  return Phase::kFinalExit;
}

bool listingIsScratchFile(RunContext& context) {
  FileSystem& files = context.platform.files;
  if (files.sameFile(context.listingPath, context.backupPath)) return true;
  if (files.sameFile(context.listingPath, context.tempPath)) return true;
  // The files in the current directory that the run creates, overwrites and deletes.
  for (std::string_view scratch : kScratchNames) {
    if (files.sameFile(context.listingPath, std::string(scratch))) return true;
  }
  return false;
}

// The command tail comes in capitals and names are matched without regard to letter
// case: of two files that differ only in case (list and LIST), the run cannot know
// which was meant, and it would write the wrong one.
bool caseTwinsFound(RunContext& context) {
  const struct {
    const std::string& path;
    bool everyComponent;
  } names[] = {{context.listingPath, false},
               {context.backupPath, false},
               {context.tempPath, false},
               {context.diskDir, true}};
  for (const auto& name : names) {
    std::vector<std::string> twins =
        context.platform.files.caseTwins(name.path, name.everyComponent);
    if (twins.empty()) continue;
    reportCaseTwins(context.console, name.path, twins);
    return true;
  }
  return false;
}

std::string lastName(const std::string& path) {
  std::size_t separator = path.find_last_of("\\/");
  return dosUpper(separator == std::string::npos ? path : path.substr(separator + 1));
}

// Another file beside the listing makes the same backup and scratch names (DIR.A and
// DIR.B both make DIR.BAK): the runs on the two keep away from each other, and the
// sysop is told, since renaming one of them keeps their backups apart.
void noteSharedBackupName(RunContext& context) {
  const std::string own = lastName(context.listingPath);
  const std::string base = lastName(listingBaseName(context.listingPath));
  const std::string ours[] = {own, lastName(context.backupPath),
                              lastName(context.tempPath), lastName(context.markerPath)};
  std::string others;
  int count = 0;
  for (const std::string& name :
       context.platform.files.namesBeside(context.listingPath)) {
    std::string upper = dosUpper(name);
    if (std::find(std::begin(ours), std::end(ours), upper) != std::end(ours)) continue;
    if (dosUpper(listingBaseName(upper)) != base) continue;
    others += (count++ == 0 ? "" : ", ") + name;
  }
  if (count == 0) return;
  context.console.printLine("Note: " + others + (count == 1 ? " makes " : " make ") +
                            "the backup " + lastName(context.backupPath) +
                            " too; rename one to keep their backups apart");
}

Outcome commandLinePhase(RunContext& context, std::string_view commandTail) {
  std::string refusedPath;
  switch (parseCommandLine(context, commandTail, &refusedPath)) {
    case CommandLineOutcome::kUsage:
      printUsage(context.console);
      return Outcome::kUsage;
    case CommandLineOutcome::kPathRefused:
      reportRefusedPath(context.console, refusedPath);
      return Outcome::kRefused;
    case CommandLineOutcome::kRun:
      break;
  }
  if (listingIsScratchFile(context)) {
    reportScratchListing(context);
    return Outcome::kRefused;
  }
  if (caseTwinsFound(context)) return Outcome::kRefused;
  return Outcome::kDone;
}

// Before anything is created: two runs on one listing, or on listings that share a
// backup, or in one current directory that an outside interpreter writes scratch files
// into, would write each other's files.
Outcome locksPhase(RunContext& context) {
  RunLock& locks = context.platform.locks;
  switch (locks.take(context.listingPath, !context.platform.interpreter.isBuiltIn())) {
    case RunLock::Outcome::kTaken:
      noteSharedBackupName(context);
      return Outcome::kDone;
    case RunLock::Outcome::kListingInUse:
      reportListingInUse(context, locks.why());
      return Outcome::kFailed;
    case RunLock::Outcome::kDirectoryInUse:
      reportDirectoryInUse(context.console, locks.currentDirectory(), locks.why());
      return Outcome::kFailed;
    case RunLock::Outcome::kRefused:
      reportLockRefused(context, locks.why());
      return Outcome::kFailed;
  }
  return Outcome::kDone;
}

// A setting of the environment that the run cannot take: a fatal error for those of
// the platform, a failure report for the run's own options.
Status settingsPhase(RunContext& context, Outcome* outcome) {
  if (!context.platform.settings.ok()) return context.platform.settings;
  const Status& problem = context.platform.options.problem;
  if (!problem.ok()) {
    reportSettingProblem(context.console, problem);
    *outcome = Outcome::kFailed;
  }
  return Status::Ok();
}

// The report is opened before anything else is done, so that a report that cannot be
// written stops the run before it has changed or locked anything.
Outcome reportPhase(RunContext& context) {
  Status s = context.report.open(context.listingPath, context.diskDir);
  if (s.ok()) return Outcome::kDone;
  reportReportFailure(context.console, s);
  return Outcome::kFailed;
}

// A dry run changes nothing, so it does not restore a listing that an interrupted run
// left to its backup; it says so and leaves that to a real run.
Status recoveryPhase(RunContext& context, Outcome* outcome) {
  if (!context.platform.options.dryRun) return recoverInterruptedMerge(context);
  if (recoveryPending(context)) {
    reportRecoveryPending(context);
    *outcome = Outcome::kFailed;
  }
  return Status::Ok();
}

// Two answers come back. A bad Status is a fatal error and makes the outcome irrelevant; an ok
// Status with opened still false means a guard has already reported the failure, and the run ends
// with exit status 1.
Status nameIndexPhase(RunContext& context, Outcome* outcome) {
  bool opened = false;
  Status s = buildNameIndex(context, &opened);
  *outcome = opened ? Outcome::kDone : Outcome::kFailed;
  return s;
}

// A listing the run may not replace is reported before any work, rather than found out
// in the merge after the whole area was read.
Outcome listingWritablePhase(RunContext& context) {
  Status s = context.platform.listings.checkWritable(context.listingPath);
  if (s.ok()) return Outcome::kDone;
  reportListingNotWritable(context, s);
  return Outcome::kFailed;
}

// The built-in command layer lists nothing for a directory that does not exist, which
// would read as an area without new files; an outside interpreter is left to judge.
Outcome diskDirectoryPhase(RunContext& context) {
  if (!context.platform.interpreter.isBuiltIn()) return Outcome::kDone;
  Status s = context.platform.files.checkDirectory(context.diskDir);
  if (s.ok()) return Outcome::kDone;
  reportMissingDiskDirectory(context, s);
  return Outcome::kFailed;
}

// Separates a fatal Status from a failure already reported in the same way as nameIndexPhase.
Status directoryCapturePhase(RunContext& context, Outcome* outcome) {
  bool opened = false;
  Status s = captureDirectory(context, &opened);
  *outcome = opened ? Outcome::kDone : Outcome::kFailed;
  return s;
}

Status loopHeadPhase(RunContext& context, Outcome* outcome) {
  context.scanned = true;
  PassOutcome pass = PassOutcome::kNextPass;
  Status s = runLoopPass(context, &pass);
  switch (pass) {
    case PassOutcome::kNextPass:
      *outcome = Outcome::kNextPass;
      break;
    case PassOutcome::kAtEnd:
      *outcome = Outcome::kAtEnd;
      break;
    case PassOutcome::kEscPressed:
      *outcome = Outcome::kEscPressed;
      break;
  }
  return s;
}

Status runPhase(Phase phase, RunContext& context, std::string_view commandTail,
                Outcome* outcome) {
  *outcome = Outcome::kDone;
  switch (phase) {
    case Phase::kSettings:
      return settingsPhase(context, outcome);
    case Phase::kCommandLine:
      *outcome = commandLinePhase(context, commandTail);
      return Status::Ok();
    case Phase::kReport:
      *outcome = reportPhase(context);
      return Status::Ok();
    case Phase::kLocks:
      *outcome = locksPhase(context);
      return Status::Ok();
    case Phase::kRecovery:
      return recoveryPhase(context, outcome);
    case Phase::kShellDialect:
      return detectShellDialect(context);
    case Phase::kNameIndex:
      return nameIndexPhase(context, outcome);
    case Phase::kListingWritable:
      *outcome = listingWritablePhase(context);
      return Status::Ok();
    case Phase::kDiskDirectory:
      *outcome = diskDirectoryPhase(context);
      return Status::Ok();
    case Phase::kCommandLengths:
      return checkCommandLengths(context);
    case Phase::kDirectoryCapture:
      return directoryCapturePhase(context, outcome);
    case Phase::kStaleDescriptions:
      return clearStaleDescriptions(context);
    case Phase::kLoopHead:
      return loopHeadPhase(context, outcome);
    case Phase::kFinish:
      return finishScan(context);
    case Phase::kEscAbort:
      reportEscAbort(context.console);
      return Status::Ok();
    case Phase::kCleanUp:
      return cleanUp(context);
    case Phase::kFinalExit:
      break;
  }
  return Status::Ok();
}

// What a path of the run's own steps says to the caller through the exit status.
int exitStatusAfter(Phase phase, Outcome outcome, int status) {
  if (outcome == Outcome::kFailed || outcome == Outcome::kRefused) {
    return kExitFailureReport;
  }
  // The status is carried along, not worked out anew: ESC sets 3 in kEscAbort, and the clean-up
  // that follows passes the 3 through. The usage text leaves the initial 0 in place.
  return phase == Phase::kEscAbort ? kExitAborted : status;
}

// How a run that ended after `phase` with `outcome` ended, for the report.
ExitKind exitKindAfter(RunContext& context, Phase phase, Outcome outcome) {
  if (phase == Phase::kEscAbort || outcome == Outcome::kEscPressed) return ExitKind::kEsc;
  if (outcome == Outcome::kRefused) return ExitKind::kRefused;
  if (outcome != Outcome::kFailed) return ExitKind::kOk;
  switch (phase) {
    case Phase::kLocks:
      return ExitKind::kInUse;
    case Phase::kRecovery:
      return ExitKind::kRecoveryPending;
    case Phase::kDiskDirectory:
      return ExitKind::kMissingDirectory;
    case Phase::kDirectoryCapture:
      // FILELIST.TMP is on channel 1 once it is open; then the scratch output failed.
      return context.channel1.isOpen() ? ExitKind::kTempFailure
                                       : ExitKind::kListingFailure;
    case Phase::kSettings:
    case Phase::kReport:
      return ExitKind::kRefused;
    default:
      return ExitKind::kListingFailure;
  }
}

// What the console said of the way the run ended, in a few words.
std::string_view exitMessageOf(ExitKind kind) {
  switch (kind) {
    case ExitKind::kOk:
      return "the run is done";
    case ExitKind::kListingFailure:
      return "the listing could not be opened or replaced";
    case ExitKind::kTempFailure:
      return "the temporary output file could not be opened";
    case ExitKind::kInUse:
      return "another run is using the listing, or it cannot be locked";
    case ExitKind::kRefused:
      return "the run was refused before it started";
    case ExitKind::kMissingDirectory:
      return "the disk directory does not exist";
    case ExitKind::kRecoveryPending:
      return "an interrupted run left the listing to be restored from its backup";
    case ExitKind::kEsc:
      return "ESC was pressed; the listing is unchanged";
    case ExitKind::kFatal:
      break;
  }
  return "fatal error";
}

int fatalError(RunContext& context, const Status& failure) {
  reportFatalError(context.console, failure);
  // A run cut short leaves no scratch output of its own that nothing needs: a full
  // disk keeps no half written one.
  if (context.scratchOutputOwned) {
    context.channel2.close().dropBecause("the scratch output is removed next");
    runShell(context, commands::removeScratchOutput(context.tempPath))
        .dropBecause("the run already ends with the fatal error report");
  }
  context.report.finish(kExitFatalError, ExitKind::kFatal, failure.message(), false)
      .dropBecause("the run already ends with the fatal error report");
  context.console.flush();
  return kExitFatalError;
}

// Every path of the run's own steps ends here.
int finalExit(RunContext& context, int status, ExitKind kind) {
  Status s = closeAllChannels(context);
  if (!s.ok()) return fatalError(context, s);
  if (context.verbose && context.scanned) {
    context.console.printLine("");
    context.console.printLine("Summary: " + context.report.summaryInWords());
  }
  s = context.report.finish(status, kind, exitMessageOf(kind), context.listingChanged);
  if (!s.ok()) return fatalError(context, s);
  context.console.flush();
  return status;
}

}  // namespace

int runProgram(Platform& platform, std::string_view commandTail) {
  RunContext context(platform);
  printTitle(context.console);
  int status = kExitDone;
  ExitKind kind = ExitKind::kOk;
  try {
    Phase phase = Phase::kSettings;
    while (phase != Phase::kFinalExit) {
      Outcome outcome = Outcome::kDone;
      Status s = runPhase(phase, context, commandTail, &outcome);
      if (!s.ok()) return fatalError(context, s);
      status = exitStatusAfter(phase, outcome, status);
      if (kind == ExitKind::kOk) kind = exitKindAfter(context, phase, outcome);
      phase = nextPhase(phase, outcome);
    }
  } catch (const std::bad_alloc&) {
    return fatalError(context, Status::Failure("out of memory"));
  } catch (const std::length_error& e) {
    return fatalError(context, Status::Failure(e.what()));
  }
  return finalExit(context, status, kind);
}

}  // namespace korvane
