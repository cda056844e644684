// The line parser of the built-in command layer. What it accepts must be words without
// blanks or ">", and at most one redirection target of one word; writing the parsed
// line out again and parsing that must give the same words and target.
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "platform/commands/shell_line.h"

namespace korvane {
namespace {

bool isWord(const std::string& word) {
  return !word.empty() && word.find_first_of(std::string(" >\0", 3)) == std::string::npos;
}

std::string rewritten(const ShellLine& line) {
  std::string text;
  for (const std::string& word : line.words) text += word + " ";
  if (line.redirection) text += ">" + *line.redirection;
  return text;
}

}  // namespace
}  // namespace korvane

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace korvane;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  for (const std::string& word : splitWords(text)) {
    FUZZ_CHECK(!word.empty() && word.find(' ') == std::string::npos);
  }
  ShellLine line;
  if (!parseShellLine(text, &line)) return 0;
  FUZZ_CHECK(!line.words.empty());
  for (const std::string& word : line.words) FUZZ_CHECK(isWord(word));
  if (line.redirection) FUZZ_CHECK(isWord(*line.redirection));

  ShellLine again;
  FUZZ_CHECK(parseShellLine(rewritten(line), &again));
  FUZZ_CHECK(again.words == line.words && again.redirection == line.redirection);
  return 0;
}
