// StdoutConsole is the operator's console on Linux: CP437 text written to a file
// descriptor (standard output unless told otherwise) through its own buffer, as UTF-8
// when the locale's character set is UTF-8. A terminal gets every line as it ends;
// anything else gets the text in large writes. Output that cannot be written (a closed
// pipe, a full disk) is dropped: the console has no failure of its own.
#ifndef KORVANE_PLATFORM_TERMINAL_STDOUT_CONSOLE_H_
#define KORVANE_PLATFORM_TERMINAL_STDOUT_CONSOLE_H_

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

 private:
  const int fd_;
  const bool utf8_;
  const bool terminal_;
  // Decided once: whether a write to a closed pipe could raise SIGPIPE at all.
  const bool pipeSignalIgnored_;
  std::string buffer_;
};

}  // namespace korvane

#endif  // KORVANE_PLATFORM_TERMINAL_STDOUT_CONSOLE_H_
