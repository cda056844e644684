// ComspecInterpreter runs each command line through the external command interpreter
// named by COMSPEC, as "<program> /C <line>" with the line as one argument, and waits
// for it, each line at most its time limit. The interpreter runs in a process group of
// its own, this program staying in the terminal's foreground; a line past its limit is
// killed with its whole group, and so is the running one when a signal ends the run.
// Whether the program could be started comes back, and whether the line ran out of
// time: a failure carries kOutOfMemory when the system lacked memory or processes,
// kIllegalFunctionCall otherwise, and kLineTimedOut for a line killed at its limit.
#ifndef KORVANE_PLATFORM_COMMANDS_COMSPEC_INTERPRETER_H_
#define KORVANE_PLATFORM_COMMANDS_COMSPEC_INTERPRETER_H_

#include <chrono>
#include <string>
#include <string_view>

#include "platform/base/status.h"
#include "platform/command_interpreter.h"

namespace korvane {

class ComspecInterpreter : public CommandInterpreter {
 public:
  // `program` is a path, or a name looked up in PATH; `lineTimeLimit` is the time
  // each line may take.
  explicit ComspecInterpreter(std::string program,
                              std::chrono::milliseconds lineTimeLimit = kNoLineTimeLimit)
      : program_(std::move(program)), lineTimeLimit_(lineTimeLimit) {}

  Status run(const std::string& commandLine) override;
  bool isBuiltIn() const override { return false; }
  // The archivers it starts say nothing the program could read, with one exception: a
  // line killed at its time limit ran out of time (tool-timed-out).
  ExtractionOutcome lastExtraction() const override { return lastExtraction_; }
  // Each line is left for when it runs.
  bool readsAhead() const override { return false; }

  // As good as none: more than a line could ever need.
  static constexpr std::chrono::milliseconds kNoLineTimeLimit{
      std::chrono::hours(24 * 365)};

 private:
  std::string program_;
  std::chrono::milliseconds lineTimeLimit_;
  ExtractionOutcome lastExtraction_;
};

// The failure of starting `program` for the system error `err`.
Status interpreterStartFailure(std::string_view program, int err);

}  // namespace korvane

#endif  // KORVANE_PLATFORM_COMMANDS_COMSPEC_INTERPRETER_H_
