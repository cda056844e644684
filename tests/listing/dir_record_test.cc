// A record of the built-in DIR must give the program what the line made from it
// gives: parseDirRecord against parseDirLine, and the fields of an imported file
// against the printf layout they were first written with.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <limits>
#include <string>
#include <vector>

#include "listing/dir_line.h"
#include "platform/base/directory_capture.h"
#include "platform/file_system.h"
#include "platform/vocabulary/extraction_outcome.h"
#include "run/context/name_index.h"
#include "run/context/shell_dialect.h"
#include "support/local_time.h"
#include "support/records_in_memory.h"

namespace korvane {
namespace {

// Both parsers' results go through this one function, so two rejections compare equal just as two
// equal entries do.
std::string described(const std::optional<DirEntry>& entry) {
  if (!entry) return "rejected";
  return entry->fileName + "|" + entry->extension + "|" + entry->sizeField + "|" +
         entry->dateField;
}

// Sizes of every width the columns treat apart, and times whose dates are no dates.
const std::uint64_t kSizes[] = {0,
                                7,
                                99999999,
                                100000000,
                                123456789012,
                                1234567890123,
                                std::numeric_limits<std::uint64_t>::max()};
// The largest value lies in a year that does not fit the int of std::tm, so it cannot be converted
// to a date. 1850 comes before the year 1900 from which tm_year counts, which makes that field
// negative.
const std::int64_t kTimes[] = {localTime(1996, 1, 5, 22, 15),
                               localTime(2099, 12, 31, 0, 0),
                               localTime(1850, 3, 3, 3, 3),
                               0,
                               -1,
                               std::numeric_limits<std::int64_t>::max()};
const ShellDialect kDialects[] = {
    {false, false}, {true, false}, {false, true}, {true, true}};

TEST(ParseDirRecordTest, GivesWhatTheLineOfTheRecordGives) {
  NameIndex index;
  index.add("LISTED.ZIP");
  index.add("listed.arj");  // case counts
  const char* names[] = {
      "FOO.ZIP", "ABCDEFGH.LZH", "A.ZIP",   "LISTED.ZIP",  "LISTED.ARJ",
      "README",  "README.TXT",   "X.Z",     "ODD\x80.PAK", "A-B.HYP",
      "ZOO.ZOO", "NOEXT",        "SUB.ZIP", ".",           ".."};
  // Every combination is recorded: 15 names, file or folder, 7 sizes and 6 times make 1260
  // records, each compared under four dialects. The byte \x80 is in one name because it is
  // negative where char is signed, which upper-casing must cope with.
  RecordsInMemory records;
  for (const char* name : names) {
    for (bool folder : {false, true}) {
      for (std::uint64_t size : kSizes) {
        for (std::int64_t when : kTimes) records.add(name, folder, size, when);
      }
    }
  }
  for (const ShellDialect& dialect : kDialects) {
    for (std::size_t i = 0; i < records.count(); ++i) {
      const std::string line = records.line(i);
      std::optional<DirEntry> fromRecord = parseDirRecord(records, i, dialect, index);
      // parseDirRecord settles the name and leaves size and date empty. takeFieldsOfLine has to
      // fill them in before the entry can equal the one cut from the line.
      if (fromRecord) {
        EXPECT_EQ(fromRecord->sizeField, "") << line;
        EXPECT_EQ(fromRecord->dateField, "") << line;
        takeFieldsOfLine(records.line(i), dialect, &*fromRecord);
      }
      EXPECT_EQ(described(fromRecord), described(parseDirLine(line, dialect, index)))
          << '[' << line << "] W95 " << dialect.isWindows95 << " 4DOS " << dialect.is4Dos;
    }
  }
}

// A record already holds name, size and folder flag, so the plain layout can be decided without
// producing the text line. The 4DOS layout does ask for it, once per record.
TEST(ParseDirRecordTest, MakesNoLineInThePlainLayout) {
  RecordsInMemory records;
  records.add("FOO.ZIP", false, 10, 0);
  records.add("SUB", true, 0, 0);
  records.add("README", false, 10, 0);
  for (std::size_t i = 0; i < records.count(); ++i) {
    (void)parseDirRecord(records, i, {false, false}, NameIndex());
  }
  EXPECT_EQ(records.linesMade, 0);
  (void)parseDirRecord(records, 0, {false, true}, NameIndex());
  // The counter still stood at 0 after the plain calls, so this 1 belongs to the single 4DOS call.
  EXPECT_EQ(records.linesMade, 1);
}

// The fields as they were written with printf, before they were put together by hand.
std::string printfFields(const ArchiveFacts& read) {
  char size[32];
  std::snprintf(size, sizeof size, "%12llu", static_cast<unsigned long long>(read.size));
  // The width of 12 guarantees at least 12 characters, so the subtraction cannot go below zero.
  // The last 8 are kept: 7 gives seven blanks and a 7, and 100000000 gives "00000000".
  std::string sizeField = std::string(size).substr(std::strlen(size) - 8);
  std::time_t modified = static_cast<std::time_t>(read.modified);
  std::tm local{};
  // Stays as it is when localtime_r cannot convert the time.
  char date[48] = "00-00-00";
  if (::localtime_r(&modified, &local) != nullptr) {
    // tm_year counts from 1900 and the remainder keeps its sign: 2099 gives 199 % 100 = 99, 1850
    // gives -50 and so "03-03--50". The buffer is larger than eight characters for such values.
    std::snprintf(date, sizeof date, "%02d-%02d-%02d", local.tm_mon + 1, local.tm_mday,
                  local.tm_year % 100);
  }
  return sizeField + "|" + date;
}

TEST(TakeFieldsOfFileReadTest, GivesWhatThePrintfLayoutGives) {
  std::vector<std::uint64_t> sizes(std::begin(kSizes), std::end(kSizes));
  std::uint64_t digits = 0;
  // Adds 9 and 1, 99 and 11, and so on, to hit each width on both sides of the 8-character cut.
  // The twentieth step overflows and wraps, which is defined for unsigned types and still gives a
  // usable size.
  for (int width = 1; width <= 20; ++width) {
    digits = digits * 10 + 9;
    sizes.push_back(digits);
    sizes.push_back(digits / 9);
  }
  std::vector<std::int64_t> times(std::begin(kTimes), std::end(kTimes));
  times.push_back(localTime(1905, 1, 1, 0, 0));
  times.push_back(localTime(1800, 6, 15, 12, 0));
  times.push_back(localTime(12000, 6, 15, 12, 0));
  // Fails to convert like the largest value, but from the negative end.
  times.push_back(std::numeric_limits<std::int64_t>::min());
  for (std::uint64_t size : sizes) {
    for (std::int64_t when : times) {
      const ArchiveFacts read{size, when};
      // A new entry for each pair, so no field can survive from the pair before.
      DirEntry entry;
      takeFieldsOfFileRead(read, &entry);
      EXPECT_EQ(entry.sizeField + "|" + entry.dateField, printfFields(read))
          << size << " " << when;
    }
  }
}

}  // namespace
}  // namespace korvane
