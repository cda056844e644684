// StdoutConsole is the operator's console on Linux: CP437 text written to a file
// descriptor (standard output unless told otherwise) through its own buffer, as UTF-8
// when the locale's character set is UTF-8. A terminal gets every line as it ends, and
// what stands of a line before each command; anything else gets the text in large
// writes, held across the commands the run issues until something that can wait calls
// releaseHeldConsoleText, the run flushes it at its end, or a signal ends the process
// (the buffer is one the signal handler can write out). Output that cannot be written
// (a closed pipe, a full disk) is dropped: the console has no failure of its own.
#ifndef KORVANE_PLATFORM_TERMINAL_STDOUT_CONSOLE_H_
#define KORVANE_PLATFORM_TERMINAL_STDOUT_CONSOLE_H_

#include <atomic>
#include <cstddef>
#include <string>
#include <string_view>

#include "platform/console_output.h"

namespace korvane {

// Whether the character set of the locale the environment selects (LC_ALL, LC_CTYPE,
// LANG) is UTF-8. The process's own locale is left as it is.
bool localeCharacterSetIsUtf8();

class StdoutConsole : public ConsoleOutput {
 public:
  // Translates to UTF-8 when localeCharacterSetIsUtf8() says so.
  explicit StdoutConsole(int fd = 1);
  // Translates to UTF-8 exactly when `utf8` is true.
  StdoutConsole(int fd, bool utf8);
  // Writes out what is still buffered. The descriptor stays open.
  ~StdoutConsole() override;

  StdoutConsole(const StdoutConsole&) = delete;
  StdoutConsole& operator=(const StdoutConsole&) = delete;

  void write(std::string_view text) override;
  void beep() override;
  void flush() override;
  void flushBeforeCommand() override;

  // Makes this the console whose held text releaseHeldConsoleText (on the thread that
  // calls this) and writeConsoleTextInSignalHandler write out; until its end.
  void holdForWaysOut();

  // Large enough that a listing's worth of progress lines costs a handful of writes.
  static constexpr std::size_t kBufferSize = 64 * 1024;

 private:
  friend void writeConsoleTextInSignalHandler();
  static void releaseHeld();
  void append(std::string_view bytes);

  const int fd_;
  const bool utf8_;
  const bool terminal_;
  // Decided once: whether a write to a closed pipe could raise SIGPIPE at all.
  const bool pipeSignalIgnored_;
  std::string converted_;  // the UTF-8 of one write
  // A signal handler may write out buffer_[0, fill_): the bytes are in place before
  // fill_ covers them, and the main thread's own writes hold the interrupt signals.
  char buffer_[kBufferSize];
  std::atomic<std::size_t> fill_{0};
};

// From a signal handler that ends the process: writes out what the registered console
// holds (async-signal-safe; a write that fails is dropped).
void writeConsoleTextInSignalHandler();

}  // namespace korvane

#endif  // KORVANE_PLATFORM_TERMINAL_STDOUT_CONSOLE_H_
