#include "shell/run_shell.h"

#include "platform/command_interpreter.h"
#include "run/context/run_context.h"

namespace korvane {

Status runShell(RunContext& context, const std::string& commandLine) {
  std::size_t longest = context.platform.interpreter.commandLimits().longestLine;
  if (commandLine.size() > longest) {
    return Status::Failure("running \"" + commandLine + "\": the command line has " +
                               std::to_string(commandLine.size()) +
                               " characters, more than the command interpreter takes (" +
                               std::to_string(longest) + ")",
                           kIllegalFunctionCall);
  }
  // What the program printed must stand before whatever the command prints.
  context.console.flushBeforeCommand();
  return context.platform.interpreter.run(commandLine);
}

Status runShellLines(RunContext& context, const std::vector<std::string>& commandLines) {
  for (const std::string& line : commandLines) {
    Status s = runShell(context, line);
    if (!s.ok()) return s;
  }
  return Status::Ok();
}

}  // namespace korvane
