// ConsoleOutput is where the operator's console text goes: CP437 bytes, written in
// order. It knows nothing of columns; the fit rule is kept by the caller. Nothing comes
// back from a write: text that cannot be written is lost, never reported.
#ifndef KORVANE_PLATFORM_CONSOLE_OUTPUT_H_
#define KORVANE_PLATFORM_CONSOLE_OUTPUT_H_

#include <string_view>

namespace korvane {

class ConsoleOutput {
 public:
  virtual ~ConsoleOutput() = default;
  // Writes CP437 text; line ends are written by the caller as CR LF.
  virtual void write(std::string_view text) = 0;
  // Sounds the bell (character 7) in order with the text; it takes no column.
  virtual void beep() = 0;
  // Pushes everything written so far out, before the process ends.
  virtual void flush() = 0;
  // A command is about to run. Text written so far must stand before whatever the
  // command shows; a console may hold it back for as long as the command can neither
  // wait nor show anything of its own (see releaseHeldConsoleText). By default,
  // flush.
  virtual void flushBeforeCommand() { flush(); }
};

}  // namespace korvane

#endif  // KORVANE_PLATFORM_CONSOLE_OUTPUT_H_
