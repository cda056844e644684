#include "shell/run_shell.h"

#include "platform/command_interpreter.h"
#include "run/run_context.h"

namespace korvane {

Status runShell(RunContext& context, const std::string& commandLine) {
  if (commandLine.size() > kLongestCommandLine) {
    return Status::Failure(
        "running \"" + commandLine + "\": the command line has " +
            std::to_string(commandLine.size()) +
            " characters, more than the command interpreter takes (124)",
        kIllegalFunctionCall);
  }
  // What the program printed must stand before whatever the command prints.
  context.console.flush();
  return context.platform.interpreter.run(commandLine);
}

}  // namespace korvane
