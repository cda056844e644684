// ComspecInterpreter runs each command line through the external command interpreter
// named by COMSPEC, as "<program> /C <line>" with the line as one argument, and waits
// for it. Only whether the program could be started comes back: a failure carries
// kOutOfMemory when the system lacked memory or processes, kIllegalFunctionCall
// otherwise.
#ifndef KORVANE_PLATFORM_COMMANDS_COMSPEC_INTERPRETER_H_
#define KORVANE_PLATFORM_COMMANDS_COMSPEC_INTERPRETER_H_

#include <string>
#include <string_view>

#include "platform/base/status.h"
#include "platform/command_interpreter.h"

namespace korvane {

class ComspecInterpreter : public CommandInterpreter {
 public:
  // `program` is a path, or a name looked up in PATH.
  explicit ComspecInterpreter(std::string program) : program_(std::move(program)) {}

  Status run(const std::string& commandLine) override;
  bool isBuiltIn() const override { return false; }
  // The archivers it starts say nothing the program could read.
  ExtractionOutcome lastExtraction() const override { return {}; }

 private:
  std::string program_;
};

// The failure of starting `program` for the system error `err`.
Status interpreterStartFailure(std::string_view program, int err);

}  // namespace korvane

#endif  // KORVANE_PLATFORM_COMMANDS_COMSPEC_INTERPRETER_H_
