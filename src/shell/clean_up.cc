#include "shell/clean_up.h"

#include "platform/platform.h"
#include "run/context/run_context.h"
#include "shell/command_lines.h"
#include "shell/merge_listing.h"
#include "shell/run_shell.h"

namespace korvane {

Status cleanUp(RunContext& context) {
  Status s = closeAllChannels(context);
  if (!s.ok()) return s;
  context.console.printLine("");
  context.console.printLine("Cleaning house...");
  // A dry run kept its scratch output in memory; a file at that name is another run's.
  const bool dryRun = context.platform.options.dryRun;
  if (!dryRun) {
    s = removeStaleMarker(context);
    if (!s.ok()) return s;
  }
  return runShellLines(context,
                       commands::scratchFileRemovals(dryRun ? "" : context.tempPath));
}

}  // namespace korvane
