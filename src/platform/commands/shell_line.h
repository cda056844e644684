// The shape of one line for the built-in command layer: the words of the command and
// the target of its output redirection. Words are separated by blanks and no other
// character is special, so a line never means more than its words say.
#ifndef KORVANE_PLATFORM_COMMANDS_SHELL_LINE_H_
#define KORVANE_PLATFORM_COMMANDS_SHELL_LINE_H_

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

struct ShellLine {
  std::vector<std::string> words;
  // The DOS path after ">", "NUL" included; the blank before ">" is optional.
  std::optional<std::string> redirection;
};

// Takes `line` apart. False when it holds no words, a NUL, or a ">" that is not
// followed by exactly one word that ends the line (">>", "> A B" and a second ">"
// included).
bool parseShellLine(std::string_view line, ShellLine* parsed);

// The blank-separated words of `text`; runs of blanks count as one.
std::vector<std::string> splitWords(std::string_view text);

}  // namespace korvane

#endif  // KORVANE_PLATFORM_COMMANDS_SHELL_LINE_H_
