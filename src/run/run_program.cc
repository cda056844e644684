#include "run/run_program.h"

#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "import/extract_description.h"
#include "listing/build_name_index.h"
#include "listing/directory_scan.h"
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
#include "shell/detect_shell_dialect.h"
#include "shell/merge_listing.h"

namespace korvane {
namespace {

enum class Phase {
  kSettings,
  kCommandLine,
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
    {Phase::kSettings, Outcome::kDone, Phase::kCommandLine},
    {Phase::kCommandLine, Outcome::kUsage, Phase::kFinalExit},
    {Phase::kCommandLine, Outcome::kRefused, Phase::kFinalExit},
    {Phase::kCommandLine, Outcome::kDone, Phase::kLocks},
    {Phase::kLocks, Outcome::kFailed, Phase::kFinalExit},
    {Phase::kLocks, Outcome::kDone, Phase::kRecovery},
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
  if (!context.platform.interpreter.isBuiltIn() ||
      context.platform.files.isDirectory(context.diskDir)) {
    return Outcome::kDone;
  }
  reportMissingDiskDirectory(context);
  return Outcome::kFailed;
}

Status directoryCapturePhase(RunContext& context, Outcome* outcome) {
  bool opened = false;
  Status s = captureDirectory(context, &opened);
  *outcome = opened ? Outcome::kDone : Outcome::kFailed;
  return s;
}

Status loopHeadPhase(RunContext& context, Outcome* outcome) {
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
      return context.platform.settings;
    case Phase::kCommandLine:
      *outcome = commandLinePhase(context, commandTail);
      return Status::Ok();
    case Phase::kLocks:
      *outcome = locksPhase(context);
      return Status::Ok();
    case Phase::kRecovery:
      return recoverInterruptedMerge(context);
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
  return phase == Phase::kEscAbort ? kExitAborted : status;
}

int fatalError(RunContext& context, const Status& failure) {
  reportFatalError(context.console, failure);
  context.console.flush();
  return kExitFatalError;
}

// Every path of the run's own steps ends here.
int finalExit(RunContext& context, int status) {
  Status s = closeAllChannels(context);
  if (!s.ok()) return fatalError(context, s);
  context.console.flush();
  return status;
}

}  // namespace

int runProgram(Platform& platform, std::string_view commandTail) {
  RunContext context(platform);
  printTitle(context.console);
  int status = kExitDone;
  try {
    Phase phase = Phase::kSettings;
    while (phase != Phase::kFinalExit) {
      Outcome outcome = Outcome::kDone;
      Status s = runPhase(phase, context, commandTail, &outcome);
      if (!s.ok()) return fatalError(context, s);
      status = exitStatusAfter(phase, outcome, status);
      phase = nextPhase(phase, outcome);
    }
  } catch (const std::bad_alloc&) {
    return fatalError(context, Status::Failure("out of memory"));
  } catch (const std::length_error& e) {
    return fatalError(context, Status::Failure(e.what()));
  }
  return finalExit(context, status);
}

}  // namespace korvane
