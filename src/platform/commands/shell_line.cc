#include "platform/commands/shell_line.h"

namespace korvane {

std::vector<std::string> splitWords(std::string_view text) {
  std::vector<std::string> words;
  // The program's lines hold a handful of words: room for them at once.
  words.reserve(8);
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t start = text.find_first_not_of(' ', pos);
    if (start == std::string_view::npos) break;
    std::size_t end = text.find(' ', start);
    if (end == std::string_view::npos) end = text.size();
    words.emplace_back(text.substr(start, end - start));
    pos = end;
  }
  return words;
}

bool parseShellLine(std::string_view line, ShellLine* parsed) {
  parsed->words.clear();
  parsed->redirection.reset();
  // A path is cut at a NUL on its way to the system, so it would name another file.
  if (line.find('\0') != std::string_view::npos) return false;
  std::size_t arrow = line.find('>');
  if (arrow != std::string_view::npos) {
    std::vector<std::string> target = splitWords(line.substr(arrow + 1));
    if (target.size() != 1 || target[0].find('>') != std::string::npos) return false;
    parsed->redirection = target[0];
    line = line.substr(0, arrow);
  }
  parsed->words = splitWords(line);
  return !parsed->words.empty();
}

}  // namespace korvane
