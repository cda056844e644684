#include "listing/directory_scan.h"

#include <string>

#include "platform/command_interpreter.h"
#include "platform/interrupts.h"
#include "platform/platform.h"
#include "platform/vocabulary/scratch_names.h"
#include "run/context/failure_guard.h"
#include "run/context/run_context.h"
#include "shell/command_lines.h"
#include "shell/run_shell.h"

namespace korvane {
namespace {

// What DIR could not show of the area still has its record in the report.
Status reportLeftOut(RunContext& context) {
  for (const LeftOutEntry& entry : context.platform.interpreter.leftOutOfDirectory()) {
    Status s =
        context.report.ignored(entry.name, entry.why == LeftOutEntry::Why::kNotADosName
                                               ? IgnoreReason::kNotADosName
                                               : IgnoreReason::kNotARegularFile);
    if (!s.ok()) return s;
  }
  return Status::Ok();
}

}  // namespace

Status captureDirectory(RunContext& context, bool* opened) {
  *opened = false;
  Interrupts& interrupts = context.platform.interrupts;
  interrupts.noteScratchFile(std::string(kFileListFile));
  Status s =
      runShell(context, commands::dirIntoFileList(context.dialect, context.diskDir));
  if (!s.ok()) return s;
  s = reportLeftOut(context);
  if (!s.ok()) return s;
  if (!guarded(context, Guard::kFileList, [&] {
        return context.channel1.open(context.platform.files, std::string(kFileListFile));
      })) {
    return Status::Ok();
  }
  // A dry run writes no file: a scratch output at the listing's name may be an
  // interrupted run's, which its next run needs.
  const bool dryRun = context.platform.options.dryRun;
  if (!dryRun) interrupts.noteScratchFile(context.tempPath);
  if (!guarded(context, Guard::kTempFile, [&] {
        return dryRun ? context.channel2.openInMemory(context.tempPath)
                      : context.channel2.open(context.platform.files, context.tempPath);
      })) {
    return Status::Ok();
  }
  context.scratchOutputOwned = !dryRun;
  *opened = true;
  // The listing's last line has no line end: the new entries must not run onto it.
  if (context.listingEndsWithoutLineEnd) {
    s = context.channel2.writeLineEnd();
    if (!s.ok()) return s;
  }
  context.console.printLine(
      "*** Working ***  Press <ESC> to ABORT processing at any time...");
  context.console.printLine("");
  return Status::Ok();
}

}  // namespace korvane
