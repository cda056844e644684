/*
 * Runs command lines and archive requests through the interpreter held in the run context. Plain
 * lines go through runShell, which checks the length and flushes the console; requests go through
 * handOver, which passes them on in parts or falls back to runShell.
 */
#include "shell/run_shell.h"

#include <type_traits>

#include "platform/command_interpreter.h"
#include "run/context/run_context.h"

namespace korvane {

Status runShell(RunContext& context, const std::string& commandLine) {
  std::size_t longest = context.platform.interpreter.commandLimits().longestLine;
  // A line exactly at the limit passes: with a limit of 124, 124 characters run and 125 are
  // refused.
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

namespace {

template <typename Request>
Status handOver(RunContext& context, const Request& request) {
  CommandInterpreter& interpreter = context.platform.interpreter;
  // The fallback skips the flush below because runShell does its own, after checking the length.
  if (!interpreter.takesRequests()) return runShell(context, request.line());
  context.console.flushBeforeCommand();
  // Decided at compile time, so each instantiation compiles just the call that suits its request
  // type.
  if constexpr (std::is_same_v<Request, RemovalRequest>) {
    return interpreter.remove(request);
  } else {
    return interpreter.extract(request);
  }
}

}  // namespace

Status runRequest(RunContext& context, const RemovalRequest& request) {
  return handOver(context, request);
}

Status runRequest(RunContext& context, const ExtractionRequest& request) {
  return handOver(context, request);
}

void announceRequest(RunContext& context, const ExtractionRequest& request) {
  CommandInterpreter& interpreter = context.platform.interpreter;
  if (interpreter.takesRequests()) {
    interpreter.announce(request);
  } else {
    interpreter.prefetch(request.line());
  }
}

}  // namespace korvane
