/*
 * Checks both directions of the listing format: listingNameOf takes a name out of the first 13
 * columns of a line, and the two format functions lay out entry and continuation lines. The
 * round-trip test ties them together, since an entry has to read back as its own name and a
 * continuation line as no name at all. The tests are tables of input and expected result, and a
 * failure prints the row concerned.
 */
#include "listing/listing_line.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace korvane {
namespace {

// An empty optional means that the line names no file. Ordinary prose still gives a name:
// "Utilities for file area one" yields its first 13 characters, upper-cased.
struct NameCase {
  std::string_view line;
  std::optional<std::string> name;
};

// Takes a pointer range so that tables of different lengths can share it.
void expectNames(const NameCase* begin, const NameCase* end) {
  for (const NameCase* c = begin; c != end; ++c) {
    EXPECT_EQ(listingNameOf(c->line), c->name) << '[' << c->line << ']';
  }
}

TEST(ListingNameOfTest, ReadsTheExampleListing) {
  // Leading blanks stay part of the name, so the padded PAD.ZIP line gives a name that differs
  // from plain PAD.ZIP.
  const NameCase cases[] = {
      {"%TOPFILES", std::nullopt},
      {"Utilities for file area one", "UTILITIES FOR"},
      {"FOO.ZIP        123456  01-05-96  Sample archive of utilities", "FOO.ZIP"},
      {"                               | for the example listing", std::nullopt},
      {"bar.arj           870  12-31-95  Name typed in lower case", "BAR.ARJ"},
      {"D:\\FILES\\AREA1", std::nullopt},
      {"  PAD.ZIP         512  01-02-96  Line that begins with blanks", "  PAD.ZIP"},
  };
  expectNames(std::begin(cases), std::end(cases));
}

TEST(ListingNameOfTest, JudgesTheFirstThirteenColumnsOnly) {
  // The line is cut to 13 columns before it is judged. A bar in column 13 therefore rules the line
  // out, while one in column 14 is already gone and FOO.ZIP remains once the trailing blanks are
  // trimmed.
  const NameCase cases[] = {
      {"", std::nullopt},
      {"             ", std::nullopt},
      {"                    ", std::nullopt},
      {"%", std::nullopt},
      {"%FOO.ZIP      100", std::nullopt},
      {"FOO%.ZIP", "FOO%.ZIP"},    // "%" counts only as the first character
      {" %FOO.ZIP", " %FOO.ZIP"},  // the first character is the blank
      {"FOO\\BAR.ZIP", std::nullopt},
      {"FOO|BAR.ZIP", std::nullopt},
      {"            |", std::nullopt},  // column 13
      {"FOO.ZIP      |", "FOO.ZIP"},    // column 14
      {"FOO.ZIP       D:\\FILES", "FOO.ZIP"},
      {"foo.zip", "FOO.ZIP"},
      {"foo.zip   ", "FOO.ZIP"},
      {"ABCDEFGHIJKLMNOP", "ABCDEFGHIJKLM"},
      {"FOO.ZIP     1234567  01-05-96", "FOO.ZIP     1"},  // size reaches column 13
      {"FOO\tZIP", "FOO\tZIP"},
      {"FOO.ZIP\t       100", "FOO.ZIP\t"},  // only blanks are trimmed
      {"\201ber.zip", "\201BER.ZIP"},        // code page 437 letters stay
  };
  expectNames(std::begin(cases), std::end(cases));
}

TEST(FormatEntryLineTest, LaysOutTheColumns) {
  struct Case {
    std::string_view fileName, sizeField, dateField, text;
    std::string_view line;
  };
  // The name is padded to 13 columns, then come size, two blanks, date, two blanks and text. With
  // full fields that is 13 + 8 + 2 + 8 + 2 = 33 characters before the text; with size and date
  // empty it is 17.
  const Case cases[] = {
      {"FOO.ZIP", "  123456", "01-05-96", "Sample archive of utilities",
       "FOO.ZIP        123456  01-05-96  Sample archive of utilities"},
      {"LONGNAME.ARJ", " 1234567", "12-31-95", "Twelve-character name",
       "LONGNAME.ARJ  1234567  12-31-95  Twelve-character name"},
      {"A.ZIP", "     512", "01-02-96", "x", "A.ZIP             512  01-02-96  x"},
      // Short fields are written as they are and move the rest left.
      {"FOO.ZIP", "123", "1-05", "text", "FOO.ZIP      123  1-05  text"},
      {"FOO.ZIP", "", "", "text", "FOO.ZIP          text"},
      // Never produced by the directory scan; the name keeps one blank after it.
      {"ABCDEFGHI.ZIP", "  123456", "01-05-96", "t",
       "ABCDEFGHI.ZIP   123456  01-05-96  t"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(formatEntryLine(c.fileName, c.sizeField, c.dateField, c.text), c.line)
        << c.fileName << '|' << c.sizeField << '|' << c.dateField << '|' << c.text;
  }
}

TEST(FormatEntryLineTest, StartsSizeInColumn14AndTextInColumn34) {
  const std::string text45(45, 'd');
  struct Case {
    std::string_view fileName;
    std::string_view text;
    std::size_t length;
  };
  // The text follows 33 characters, so one character gives a length of 34 and 45 give 78, whatever
  // the length of the name.
  const Case cases[] = {
      {"A.ZIP", "x", 34},
      {"A.ZIP", text45, 78},
      {"ABCDEFGH.ZIP", text45, 78},
  };
  for (const Case& c : cases) {
    const std::string line = formatEntryLine(c.fileName, "  123456", "01-05-96", c.text);
    EXPECT_EQ(line.size(), c.length) << line;
    // The gap up to column 13 must be all blanks: eight of them after A.ZIP, one after
    // ABCDEFGH.ZIP.
    EXPECT_EQ(line.substr(c.fileName.size(), 13 - c.fileName.size()),
              std::string(13 - c.fileName.size(), ' '))
        << line;
    EXPECT_EQ(line.substr(13, 8), "  123456") << line;
    EXPECT_EQ(line.substr(33), c.text) << line;
  }
}

TEST(FormatContinuationLineTest, PutsTextInColumn34) {
  const std::string text45(45, 'd');
  struct Case {
    std::string_view text;
    std::string line;
  };
  const Case cases[] = {
      {"for the example listing",
       "                               | for the example listing"},
      {"x", std::string(31, ' ') + "| x"},
      {text45, std::string(31, ' ') + "| " + text45},
      {"  indented", std::string(31, ' ') + "|   indented"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(formatContinuationLine(c.text), c.line) << c.text;
  }
  // 31 blanks, the bar and one blank make 33, so a continuation line with 45 characters of text is
  // as long as an entry line with the same text.
  EXPECT_EQ(formatContinuationLine(text45).size(), 78u);
}

TEST(ListingLineRoundTripTest, EntryLinesReadBackAsTheirName) {
  const std::string_view names[] = {"A.ZIP", "FOO.ZIP",      "AB_1-2.LZH",
                                    "X.ZOO", "LONGNAME.ARJ", "12345678.HYP"};
  for (std::string_view name : names) {
    const std::string entry = formatEntryLine(name, "  123456", "01-05-96", "text");
    EXPECT_EQ(listingNameOf(entry), std::string(name)) << entry;
    // Even a one-character size stays out of the name, because the padding puts it in column 14.
    const std::string shortFields = formatEntryLine(name, "1", "", "t");
    EXPECT_EQ(listingNameOf(shortFields), std::string(name)) << shortFields;
  }
  // Texts that would matter at the start of a line do no harm here: the first 13 columns of a
  // continuation line are blank, so no name is found.
  const std::string_view texts[] = {"x", "| bar |", "\\PATH", "%not a code"};
  for (std::string_view text : texts) {
    const std::string line = formatContinuationLine(text);
    EXPECT_EQ(listingNameOf(line), std::nullopt) << line;
  }
}

}  // namespace
}  // namespace korvane
