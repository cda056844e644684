/*
 * Lays out text for an 80-column screen by tracking the column itself. printLine and printText
 * first call fit, which may break the line, then put, which writes and advances the column; the
 * beep and flush calls go straight to the output.
 */
#include "run/context/console.h"

#include <string>

#include "platform/console_output.h"

namespace korvane {

Console::Console(ConsoleOutput& output, KeySource& keys) : output_(output), keys_(keys) {}

// At column 70 a text of 10 still fits and one of 11 starts a new line. At column 0 even an
// overlong text is not moved. put keeps the column at 80 or less, so the subtraction cannot wrap.
void Console::fit(std::size_t length) {
  if (column_ != 0 && length > kConsoleWidth - column_) endLine();
}

void Console::put(std::string_view text) {
  output_.write(text);
  column_ += text.size();
  // A text longer than the line runs on over the following screen lines.
  while (column_ > kConsoleWidth) column_ -= kConsoleWidth;
}

void Console::endLine() {
  output_.write("\r\n");
  column_ = 0;
}

void Console::printLine(std::string_view text) {
  fit(text.size());
  put(text);
  endLine();
}

void Console::printText(std::string_view text) {
  fit(text.size());
  put(text);
}

void Console::printNumber(long number) {
  // to_string already gives a negative number its "-".
  std::string text = number < 0 ? "" : " ";
  text += std::to_string(number);
  text += ' ';
  printText(text);
}

void Console::printRule(std::size_t width) {
  printLine(std::string(width, static_cast<char>(kRuleCharacter)));
}

void Console::beep() { output_.beep(); }

void Console::flush() { output_.flush(); }

void Console::flushBeforeCommand() { output_.flushBeforeCommand(); }

}  // namespace korvane
