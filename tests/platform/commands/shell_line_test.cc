/*
 * Feeds command lines to parseShellLine and compares the words and the redirection target it
 * finds. shapeOf turns a parsed line into one string, so that each case is a pair of texts.
 */
#include "platform/commands/shell_line.h"

#include <gtest/gtest.h>

#include <string>

namespace korvane {
namespace {

using namespace std::string_literals;

// Words joined by "|", then "> target" when there is a redirection.
std::string shapeOf(const ShellLine& parsed) {
  std::string shape;
  for (const std::string& word : parsed.words) shape += word + "|";
  if (parsed.redirection) shape += "> " + *parsed.redirection;
  return shape;
}

TEST(BuiltinCommandLineTest, SplitsWordsAndRedirection) {
  // The blank alone separates words: a tab, ';', '|', '<' and '&' stay inside them. '>' ends a
  // word even without a blank before it.
  const struct {
    const char* line;
    const char* shape;
  } cases[] = {
      {"VER >VER.TMP", "VER|> VER.TMP"},
      {"DIR D:\\DL20\\ >FILELIST.TMP", "DIR|D:\\DL20\\|> FILELIST.TMP"},
      {"COPY C:\\A.BAK + C:\\A.TMP C:\\A>NUL", "COPY|C:\\A.BAK|+|C:\\A.TMP|C:\\A|> NUL"},
      {"IF EXIST A DEL A >NUL", "IF|EXIST|A|DEL|A|> NUL"},
      {"  DEL   A  ", "DEL|A|"},
      {"DEL A >  B  ", "DEL|A|> B"},
      {"DEL x;rm", "DEL|x;rm|"},
      {"DEL a|b<c&d", "DEL|a|b<c&d|"},
      {"DEL\tA", "DEL\tA|"},
      {"*DIR/E/H/K/M/OA/Z D:\\ >F", "*DIR/E/H/K/M/OA/Z|D:\\|> F"},
  };
  for (const auto& c : cases) {
    ShellLine parsed;
    ASSERT_TRUE(parseShellLine(c.line, &parsed)) << c.line;
    EXPECT_EQ(c.shape, shapeOf(parsed)) << c.line;
  }
}

TEST(BuiltinCommandLineTest, RefusesMalformedLines) {
  // Refused are lines without a command, without a target or with more than one. The s suffix
  // keeps the NUL bytes, at which a plain C string would end.
  const std::string lines[] = {
      "",           "   ",       ">A",         "  >A",         "DEL A >",   "DEL A >  ",
      "DEL A >B C", "DEL A >>B", "DEL A >B>C", "DEL A > B >C", "DEL A\0B"s, "DEL A >B\0"s,
  };
  for (const std::string& line : lines) {
    ShellLine parsed;
    EXPECT_FALSE(parseShellLine(line, &parsed)) << line;
  }
}

}  // namespace
}  // namespace korvane
