// CommandInterpreter runs one command line to its end. Only whether it could be run
// comes back: no exit status and no output, which each command line redirects itself.
#ifndef KORVANE_PLATFORM_COMMAND_INTERPRETER_H_
#define KORVANE_PLATFORM_COMMAND_INTERPRETER_H_

#include <string>

#include "platform/base/status.h"

namespace korvane {

// DOS error codes of a command interpreter that cannot be started.
inline constexpr int kIllegalFunctionCall = 5;
inline constexpr int kOutOfMemory = 7;

class CommandInterpreter {
 public:
  virtual ~CommandInterpreter() = default;
  // Runs `commandLine` and waits for it. A failure carries kIllegalFunctionCall or
  // kOutOfMemory as its code.
  virtual Status run(const std::string& commandLine) = 0;
};

}  // namespace korvane

#endif  // KORVANE_PLATFORM_COMMAND_INTERPRETER_H_
