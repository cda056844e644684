/*
 * Tests how a listing's text is read into entries and how these are compared with the files a
 * directory holds. listingEntries yields the line, name and size of each entry, readAreaFiles the
 * files, and checkListing takes both and returns a finding for each entry that does not fit. Names
 * meet in upper case: entries are upper-cased when read, and a file carries its upper-cased name
 * beside the real one.
 */
#include "areas/area_files.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/temp_directory.h"

namespace korvane {
namespace {

std::string entriesOf(std::string_view text) {
  std::string out;
  for (const ListingEntry& e : listingEntries(text)) {
    out += std::to_string(e.line) + ":" + e.name + "=" + std::to_string(e.size) + "\n";
  }
  return out;
}

TEST(ListingEntriesTest, TakesTheLinesThatAreEntries) {
  struct Case {
    std::string_view text;
    // The literal is split after \x1a because a hex escape takes in all hex digits that follow,
    // and the B of B.ZIP is one.
    std::string_view expected;
  } cases[] = {
      // ....:....1....:....2....:....3....:....4
      {"FOO.ZIP        123456  01-05-96  A tool\r\n", "1:FOO.ZIP=123456\n"},
      {"foo.zip           201  12-01-96  Lower case\r\n", "1:FOO.ZIP=201\n"},
      {"BIG.ZIP      123456789  01-05-96  A wide size\r\n", "1:BIG.ZIP=123456789\n"},
      // A blank inside the name field: no entry.
      {"BIG.ZIP     123456789  01-05-96  Too wide\r\n", ""},
      {"-------------------------------------------\r\n"
       "  KORVANE sample file area: utilities\r\n"
       "LISTED.ZIP        201  12-01-96  Already listed\r\n"
       "                               | a continuation\r\n"
       "%HEADER.TXT\r\n"
       "NODATE.ZIP        201  yesterday\r\n"
       "NOSIZE.ZIP        big  12-01-96  x\r\n"
       "B.ZIP               7  07-04-95\r\n",
       "3:LISTED.ZIP=201\n8:B.ZIP=7\n"},
      {"A.ZIP               1  01-01-90\r\n\x1a"
       "B.ZIP               2  01-01-90\r\n",
       "1:A.ZIP=1\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(entriesOf(c.text), c.expected) << c.text;
}

TEST(CheckListingTest, FindsEntriesWithoutTheirFileOrWithAnotherSize) {
  TempDirectory area;
  area.write("FOO.ZIP", std::string(10, 'f'));
  area.write("bar.zip", std::string(20, 'b'));
  area.write("NEW.ZIP", "not listed yet");
  area.folder("DIR.ZIP");
  std::vector<AreaFile> files;
  ASSERT_TRUE(readAreaFiles(area.path(), &files).ok());
  std::string names;
  for (const AreaFile& f : files) names += f.name + "=" + f.upper + " ";
  // The order is by real name in byte order, where capitals sort before small letters, so bar.zip
  // comes last. DIR.ZIP is missing because folders are not taken.
  EXPECT_EQ(names, "FOO.ZIP=FOO.ZIP NEW.ZIP=NEW.ZIP bar.zip=BAR.ZIP ");
  const std::string listing =
      "FOO.ZIP            10  01-05-96  Right\r\n"
      "BAR.ZIP            21  01-05-96  One byte off\r\n"
      "GONE.ZIP          100  01-05-96  No longer there\r\n"
      "DIR.ZIP           100  01-05-96  A folder is no file\r\n";
  std::string findings;
  // NEW.ZIP is on disk but not listed and gives no finding: the check runs from the listing to the
  // files only.
  for (const std::string& f : checkListing(listingEntries(listing), files)) {
    findings += f + "\n";
  }
  EXPECT_EQ(
      findings,
      "BAR.ZIP (line 2 of the listing): the listing gives 21 bytes, the file has 20\n"
      "GONE.ZIP (line 3 of the listing): listed, but the directory holds no such file\n"
      "DIR.ZIP (line 4 of the listing): listed, but the directory holds no such file\n");
  EXPECT_EQ(readAreaFiles(area.file("none"), &files).message(),
            "reading " + area.file("none") + ": No such file or directory");
}

}  // namespace
}  // namespace korvane
