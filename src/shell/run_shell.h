// runShell hands one command line to the command interpreter and waits for it. Only
// whether the interpreter could run it comes back; a line longer than the interpreter
// takes (CommandInterpreter::commandLimits: 124 characters for a DOS interpreter) is
// refused before anything runs (error 5).
#ifndef KORVANE_SHELL_RUN_SHELL_H_
#define KORVANE_SHELL_RUN_SHELL_H_

#include <string>
#include <vector>

#include "platform/base/status.h"
#include "platform/command_interpreter.h"

namespace korvane {

struct RunContext;

Status runShell(RunContext& context, const std::string& commandLine);
// Runs the lines in order; stops at the first that cannot be run.
Status runShellLines(RunContext& context, const std::vector<std::string>& commandLines);

// A request of an archive: handed over in its parts to an interpreter that takes them
// (CommandInterpreter::takesRequests), after the console is flushed as for a line;
// otherwise its line goes through runShell.
Status runRequest(RunContext& context, const RemovalRequest& request);
Status runRequest(RunContext& context, const ExtractionRequest& request);
// The extraction will be asked for soon: announced in its parts, or as its line.
void announceRequest(RunContext& context, const ExtractionRequest& request);

}  // namespace korvane

#endif  // KORVANE_SHELL_RUN_SHELL_H_
