/*
 * Checks readDirList, which splits a DIR.LST into records of 96 bytes without any header. The
 * helper read turns the records, or the failure's message, into one string to compare. A record
 * spelled out in hex fixes the place of each field and is set against the writer that supplies the
 * other input. The remaining tests cover how a field ends and what a size that is no multiple of
 * 96 leads to.
 */
#include "areas/config/dir_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "areas/config/hex_dump.h"
#include "support/pcboard_writer.h"

namespace korvane {
namespace {

// "number:listing|directory|description|sort" a record, or the failure's message.
std::string read(const std::string& bytes) {
  std::vector<DirListRecord> records;
  Status s = readDirList(bytes, "DIR.LST", &records);
  if (!s.ok()) return s.message();
  std::string out;
  for (const DirListRecord& r : records) {
    // The number counts from 1, unlike the conference numbers, which start at 0.
    out += std::to_string(r.number) + ":" + r.listing + "|" + r.directory + "|" +
           r.description + "|" + std::to_string(r.sortType) + "\n";
  }
  return out;
}

// A record spelled out byte by byte: DirPath "C:\PCB\GEN\DIR1" padded with blanks to
// its 30 bytes, DskPath "C:\FILES\UTIL\" at byte 30 padded with NULs, DirDesc
// "Utilities" at byte 60 padded with blanks, SortType 2 (date ascending) at byte 95.
TEST(DirListTest, ReadsARecordSpelledOutInHex) {
  const std::string bytes = fromHexDump({
      "0000: 43 3a 5c 50 43 42 5c 47 45 4e 5c 44 49 52 31 20",
      "0010: 20 20 20 20 20 20 20 20 20 20 20 20 20 20 43 3a",
      "0020: 5c 46 49 4c 45 53 5c 55 54 49 4c 5c 00 00 00 00",
      "0030: 00 00 00 00 00 00 00 00 00 00 00 00 55 74 69 6c",
      "0040: 69 74 69 65 73 20 20 20 20 20 20 20 20 20 20 20",
      "0050: 20 20 20 20 20 20 20 20 20 20 20 20 20 20 20 02",
  });
  ASSERT_EQ(bytes.size(), 96u);
  // Neither kind of padding may reach the text: the blanks after DIR1 and the NULs after the
  // directory are both gone.
  EXPECT_EQ(read(bytes), "1:C:\\PCB\\GEN\\DIR1|C:\\FILES\\UTIL\\|Utilities|2\n");
  EXPECT_EQ(read(dirList({{"C:\\PCB\\GEN\\DIR1", "C:\\FILES\\UTIL\\", "Utilities", 2}})),
            read(bytes));
}

TEST(DirListTest, ReadsFieldsWithOrWithoutTerminator) {
  // Thirty letters fill each path field to its last byte, so the reader has to stop at the field's
  // size; running on would join the A's to the B's.
  std::string full = dirList({{std::string(30, 'A'), std::string(30, 'B'), "x", 0}});
  std::string nulInside = dirList({{"C:\\L1", "C:\\D1\\", "", 4}});
  // Byte 2 is the backslash of "C:\L1", so "C:" is left and the "L1" behind the NUL is ignored.
  nulInside[2] = '\0';  // cut at the first NUL, whatever follows
  // An empty file is a valid list of no records. An unused record in the middle is still given, so
  // the one after it keeps its number 3.
  struct Case {
    std::string bytes;
    std::string expected;
  } cases[] = {
      {"", ""},
      {full, "1:" + std::string(30, 'A') + "|" + std::string(30, 'B') + "|x|0\n"},
      {nulInside, "1:C:|C:\\D1\\||4\n"},
      {dirList({{"A", "B", "", 1}, {"", "", "", 0}, {"C", "D", "third", 3}}),
       "1:A|B||1\n2:|||0\n3:C|D|third|3\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(read(c.bytes), c.expected) << c.expected;
}

TEST(DirListTest, TakesASizeThatIsNoWholeNumberOfRecordsAsMissing) {
  std::string two = dirList({{"A", "B", "", 1}, {"C", "D", "", 1}});
  // The message names the record where the surplus starts: 193 = 2 * 96 + 1 puts it in record 3 at
  // offset 192, and 191 = 96 + 95 in record 2 at offset 96. The whole records before it do not
  // save the file.
  struct Case {
    std::string bytes;
    std::string expected;
  } cases[] = {
      {"x",
       "DIR.LST: record 1 (byte offset 0): 1 bytes are not a whole number of "
       "96-byte records (1 bytes too many): treated as missing, as PCBoard does"},
      {two + "\x1a",
       "DIR.LST: record 3 (byte offset 192): 193 bytes are not a whole "
       "number of 96-byte records (1 bytes too many): treated as missing, "
       "as PCBoard does"},
      {two.substr(0, 191),
       "DIR.LST: record 2 (byte offset 96): 191 bytes are not a whole "
       "number of 96-byte records (95 bytes too many): treated as "
       "missing, as PCBoard does"},
  };
  for (const Case& c : cases) EXPECT_EQ(read(c.bytes), c.expected) << c.bytes.size();
}

}  // namespace
}  // namespace korvane
