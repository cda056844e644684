/*
 * Runs readAreasFile on small texts and compares either the areas it gives or the message it fails
 * with. The helper read puts both into one string, so input that is wrongly accepted or refused
 * shows up as a plain mismatch. One test covers the layouts that are taken, the other the line and
 * byte offset named for those that are not.
 */
#include "areas/config/areas_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace korvane {
namespace {

// "line:listing|directory|limit" an area, or the failure's message.
std::string read(std::string_view bytes) {
  std::vector<AreaLine> areas;
  // The name "areas" is what each failure message starts with.
  Status s = readAreasFile(bytes, "areas", &areas);
  if (!s.ok()) return s.message();
  std::string out;
  for (const AreaLine& a : areas) {
    out += std::to_string(a.line) + ":" + a.listing + "|" + a.directory + "|" +
           (a.maxLines ? std::to_string(*a.maxLines) : "-") + "\n";
  }
  return out;
}

TEST(AreasFileTest, ReadsOneAreaALine) {
  struct Case {
    std::string_view bytes;
    std::string_view expected;
  } cases[] = {
      {"", ""},
      {"/srv/bbs/dir1 /srv/files/one\n", "1:/srv/bbs/dir1|/srv/files/one|-\n"},
      {"C:\\PCB\\DIR20 D:\\DL20 10\r\n", "1:C:\\PCB\\DIR20|D:\\DL20|10\n"},
      {"  a\tb  \t 96  \n", "1:a|b|96\n"},
      {"a b 1", "1:a|b|1\n"},
      {"# the areas\n\n   \na b # the first\n#c d\nc d 5 #x\n", "4:a|b|-\n6:c|d|5\n"},
      {"a b\r\n\x1a"
       "c d\r\n",
       "1:a|b|-\n"},
      {"dir#1 files#1\n", "1:dir#1|files#1|-\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(read(c.bytes), c.expected) << c.bytes;
}

TEST(AreasFileTest, NamesTheLineOfWhatItCannotUse) {
  struct Case {
    std::string_view bytes;
    std::string_view expected;
  } cases[] = {
      {"a b\nlonely\n",
       "areas: line 2 (byte offset 4): 1 word, not LISTING DIRECTORY "
       "[MAX-LINES]"},
      {"a b 1 2\n",
       "areas: line 1 (byte offset 0): 4 words, not LISTING DIRECTORY "
       "[MAX-LINES]"},
      {"# x\r\na b ten\r\n",
       "areas: line 2 (byte offset 5): the line limit \"ten\" is not "
       "a whole number from 1 to 96"},
      {"a b 5#x\n",
       "areas: line 1 (byte offset 0): the line limit \"5#x\" is not a "
       "whole number from 1 to 96"},
      {"a b 0\n",
       "areas: line 1 (byte offset 0): the line limit \"0\" is not a whole "
       "number from 1 to 96"},
      {"a b 97\n",
       "areas: line 1 (byte offset 0): the line limit \"97\" is not a whole "
       "number from 1 to 96"},
      {"a b \xe9\n",
       "areas: line 1 (byte offset 0): the line limit \"\\xE9\" is not a "
       "whole number from 1 to 96"},
  };
  for (const Case& c : cases) EXPECT_EQ(read(c.bytes), c.expected) << c.bytes;
}

}  // namespace
}  // namespace korvane
