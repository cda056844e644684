// Console is the operator's 80-column console: the print operations with the fit rule
// (a text that does not fit on the rest of a line starts the next one), the beep, and
// the key poll. It keeps only the column; the platform behind it owns the terminal.
#ifndef KORVANE_RUN_CONTEXT_CONSOLE_H_
#define KORVANE_RUN_CONTEXT_CONSOLE_H_

#include <cstddef>
#include <string_view>

#include "platform/key_source.h"

namespace korvane {

class ConsoleOutput;

inline constexpr int kEscKey = 27;
inline constexpr unsigned char kRuleCharacter = 196;
inline constexpr std::size_t kConsoleWidth = 80;

class Console {
 public:
  // Both must outlive the console.
  Console(ConsoleOutput& output, KeySource& keys);

  void printLine(std::string_view text);
  void printText(std::string_view text);
  // A sign position (blank or "-"), the digits and one trailing blank.
  void printNumber(long number);
  // `width` copies of character 196, then a line end.
  void printRule(std::size_t width);
  void beep();
  // 0 when no key is waiting or for an extended key; otherwise the key's code. Called
  // for every byte of a description, so it costs no call of its own.
  int pollKey() { return keys_.pollKey(); }
  // `polls` polls in a row, stopping at the first ESC: kEscKey when one took it.
  int pollKeys(std::size_t polls) { return keys_.pollKeys(polls); }
  // Everything printed so far reaches the screen.
  void flush();
  // A command is about to run: what was printed stands before what it shows.
  void flushBeforeCommand();

  std::size_t column() const { return column_; }

 private:
  // Starts a new line first when `length` characters do not fit on the rest of this one.
  void fit(std::size_t length);
  void put(std::string_view text);
  void endLine();

  ConsoleOutput& output_;
  KeySource& keys_;
  std::size_t column_ = 0;
};

}  // namespace korvane

#endif  // KORVANE_RUN_CONTEXT_CONSOLE_H_
