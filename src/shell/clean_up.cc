#include "shell/clean_up.h"

#include "run/context/run_context.h"
#include "shell/command_lines.h"
#include "shell/run_shell.h"

namespace korvane {

Status cleanUp(RunContext& context) {
  Status s = closeAllChannels(context);
  if (!s.ok()) return s;
  context.console.printLine("");
  context.console.printLine("Cleaning house...");
  return runShellLines(context, commands::scratchFileRemovals(context.tempPath));
}

}  // namespace korvane
