/*
 * Runs raw description bytes through cleanDescription and compares the result with the expected
 * text, one table of cases per rule. Together the tables cover three steps: a SAUCE record and its
 * comment block are cut off, escape sequences are dropped or drawn as blanks, and text that is
 * wholly UTF-8 with CP437 equivalents is converted. Both sides of a comparison pass through
 * visible, so a mismatch in control bytes can be read in the failure message.
 */
#include "import/description_text.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace korvane {
namespace {

// A SAUCE record announcing `comments` comment lines. Like real ones it holds NUL
// bytes and a byte above 127, none of which may reach the text.
std::string sauce(int comments) {
  // These are 19 bytes; the resize fills the record with NULs up to its fixed length of 128.
  std::string record = "SAUCE00CoolTool DIZ";
  record.resize(128, '\0');
  record[90] = '\xdb';
  record[104] = static_cast<char>(comments);
  return record;
}

// The comment block that goes before a record: COMNT and 64 bytes per line.
std::string commentBlock(int lines) { return "COMNT" + std::string(64 * lines, 'c'); }

// The bytes with everything outside 32-126 written as \xNN, for failure messages.
std::string visible(const std::string& bytes) {
  std::string out;
  // The bytes must be unsigned: where plain char is signed, 0xdb would turn negative and %x would
  // print it as ffffffdb.
  for (unsigned char byte : bytes) {
    // The backslash is escaped too. Otherwise the byte 0x1a and the four typed characters \x1a
    // would look alike and hide a difference.
    if (byte >= 32 && byte < 127 && byte != '\\') {
      out.push_back(static_cast<char>(byte));
    } else {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
      out += escaped;
    }
  }
  return out;
}

struct Case {
  const char* what;
  std::string bytes;
  std::string text;
};

// N is deduced, so a table can grow without a count to update. EXPECT_EQ lets the remaining cases
// run after a failure.
template <std::size_t N>
void expectCleaned(const Case (&cases)[N]) {
  for (const Case& c : cases) {
    EXPECT_EQ(visible(cleanDescription(c.bytes)), visible(c.text))
        << c.what << ": " << visible(c.bytes);
  }
}

TEST(DescriptionTextTest, SauceRecordIsCutOff) {
  const std::string text = "COOLTOOL v1.0\r\nFreeware, 1996.\r\n";
  // 80 bytes of text before a record that claims one comment line it does not have.
  const std::string longText = std::string(78, 'x') + "\r\n";
  // Without a Ctrl-Z a record is found as the last 128 bytes, so the case with two bytes after the
  // record depends on its Ctrl-Z. In the longText case a comment block would take 5 + 64 = 69
  // bytes, which the 80 bytes of text could supply, so COMNT must be checked before anything more
  // is cut. The last case keeps its first Ctrl-Z because a period follows it, not SAUCE00.
  const Case cases[] = {
      {"after a Ctrl-Z", text + "\x1a" + sauce(0), text},
      {"without a Ctrl-Z", text + sauce(0), text},
      {"comment block after a Ctrl-Z", text + "\x1a" + commentBlock(1) + sauce(1), text},
      {"comment block without a Ctrl-Z", text + commentBlock(2) + sauce(2), text},
      {"bytes after the record", text + "\x1a" + sauce(0) + "\r\n", text},
      {"Ctrl-Z before a comment block cut short", text + "\x1a" + "COMNT" + "abc", text},
      {"count without its comment block", longText + sauce(1), longText},
      {"the first Ctrl-Z before a record counts", "A\x1a.\x1aSAUCE00 x", "A\x1a."},
  };
  expectCleaned(cases);
}

TEST(DescriptionTextTest, TextThatOnlyLooksLikeSauceIsKept) {
  // SAUCE00 and 121 bytes make exactly 128; the z added in the case below moves SAUCE00 one byte
  // ahead of the last 128, where it is plain text.
  const std::string tail = std::string(121, 'y');
  const Case cases[] = {
      {"SAUCE00 in ordinary text", "The SAUCE00 format\r\n", "The SAUCE00 format\r\n"},
      {"SAUCE00 short of the last 128 bytes", "SAUCE00" + tail + "z",
       "SAUCE00" + tail + "z"},
      {"a Ctrl-Z before other text", "ONE\x1aTWO\r\n", "ONE\x1aTWO\r\n"},
      {"a Ctrl-Z before SAUCE in lower case", "ONE\x1asauce00", "ONE\x1asauce00"},
      {"shorter than a record", "SAUCE00", "SAUCE00"},
  };
  expectCleaned(cases);
}

TEST(DescriptionTextTest, EscapeSequencesGoWhole) {
  const std::string esc = "\x1b";  // written apart where a digit or a-f follows
  // After ESC [ come parameters, intermediates and one final byte: in \x1b[3DDEMO the first D is
  // final and the second starts the text. Without the bracket, intermediates may still precede the
  // final byte, so \x1b(BB loses only its first B.
  const Case cases[] = {
      {"colours", "\x1b[1;33mDEMO\x1b[0m tool\r\n", "DEMO tool\r\n"},
      {"no parameters", "\x1b[mDEMO", "DEMO"},
      {"private parameters", "\x1b[?25lDEMO", "DEMO"},
      {"intermediate byte", "\x1b[2 qDEMO", "DEMO"},
      {"cursor moves other than forward", "\x1b[2J\x1b[1;1H\x1b[3DDEMO\x1b[s\x1b[u",
       "DEMO"},
      {"two bytes, 0x40 to 0x5F", "A\x1bMB\x1b_C", "ABC"},
      {"two bytes, digits and small letters", "A" + esc + "7B" + esc + "8C" + esc + "cD",
       "ABCD"},
      {"with an intermediate byte", "A\x1b(BB", "AB"},
      {"one after another", "\x1b[0m\x1b[1m\x1b[33mA", "A"},
      {"control bytes around them stay", "\x1b[0mA\tB\r\n", "A\tB\r\n"},
  };
  expectCleaned(cases);
}

TEST(DescriptionTextTest, OperatingSystemCommandGoesWhole) {
  // Literals are split after \x07 and \x7f because a following B would be read as another hex
  // digit. An ESC without a backslash after it ends the command and opens a sequence of its own,
  // which is dropped too. At a line end the CR goes with the unterminated command and the LF
  // stays.
  const Case cases[] = {
      {"ended by BEL",
       "A\x1b]0;title\x07"
       "B\r\n",
       "AB\r\n"},
      {"ended by ESC \\", "A\x1b]2;a title\x1b\\B\r\n", "AB\r\n"},
      {"empty",
       "A\x1b]\x07"
       "B",
       "AB"},
      {"its text may hold any byte but its ends",
       "A\x1b]8;;x[1m\xdb\x7f\x07"
       "B",
       "AB"},
      {"cancelled by another sequence", "A\x1b]0;t\x1b[1mB", "AB"},
      {"two in a row", "\x1b]0;a\x07\x1b]1;b\x1b\\A", "A"},
      {"unterminated at the end", "A\x1b]0;title", "A"},
      {"unterminated at the line end", "A\x1b]0;title\r\nB\r\n", "A\nB\r\n"},
      {"DEL outside it stays",
       "A\x7f"
       "B",
       "A\x7f"
       "B"},
  };
  expectCleaned(cases);
}

TEST(DescriptionTextTest, CursorForwardDrawsBlanks) {
  // A missing or zero count draws one blank, and larger counts are capped at 80. The long run of
  // nines must reach that cap without overflowing on the way.
  const Case cases[] = {
      {"with a count", "|\x1b[5C|", "|     |"},
      {"without a count", "|\x1b[C|", "| |"},
      {"count of zero", "|\x1b[0C|", "| |"},
      {"leading zeros", "|\x1b[003C|", "|   |"},
      {"to the last column", "|\x1b[80C|", "|" + std::string(80, ' ') + "|"},
      {"one past the last column", "|\x1b[81C|", "|" + std::string(80, ' ') + "|"},
      {"beyond the screen", "|\x1b[99999999999999999999999C|",
       "|" + std::string(80, ' ') + "|"},
      {"other parameters draw nothing", "|\x1b[?5C|\x1b[5;1C|", "|||"},
      {"with an intermediate byte it is another sequence", "|\x1b[5 C|", "||"},
  };
  expectCleaned(cases);
}

TEST(DescriptionTextTest, UnterminatedSequenceTakesTheRestOfItsLine) {
  // The loss runs from the ESC up to the next LF, which stays, or to the end of the text. It is
  // set off by a byte that can not continue the sequence, such as the 1 after the blank in \x1b[
  // 1m.
  const Case cases[] = {
      {"ESC at the very end", "DEMO\x1b", "DEMO"},
      {"ESC [ at the very end", "DEMO\x1b[", "DEMO"},
      {"parameters up to the end", "DEMO\x1b[1;3", "DEMO"},
      {"cut by the line end", "A\x1b[1;33\r\nB\r\n", "A\nB\r\n"},
      {"cut by a byte above 127", "A\x1b[1\xdb more\nB\n", "A\nB\n"},
      {"ESC before a control byte", "A\x1b\tB\nC", "A\nC"},
      {"ESC before a byte above 127", "A\x1b\xc4\xc4\nC", "A\nC"},
      {"parameter after an intermediate", "A\x1b[ 1m rest\nC", "A\nC"},
  };
  expectCleaned(cases);
}

TEST(DescriptionTextTest, Utf8TextComesBackInCp437) {
  // The record made by sauce holds 0xdb followed by a NUL, which is not valid UTF-8, so the last
  // case converts only if the record is cut off before the text is judged.
  const Case cases[] = {
      {"frame and letters", "\xe2\x94\x80\xe2\x94\x80 caf\xc3\xa9\r\n",
       "\xc4\xc4 caf\x82\r\n"},
      {"blocks and shades", "\xe2\x96\x84\xe2\x96\x88\xe2\x96\x80\xe2\x96\x93",
       "\xdc\xdb\xdf\xb2"},
      {"no-break space", "A\xc2\xa0.", "A\xff."},
      {"ASCII only", "DEMO\r\n", "DEMO\r\n"},
      {"after its escape sequences", "\x1b[1;33m\xe2\x96\x84\x1b[0m\r\n", "\xdc\r\n"},
      {"after its SAUCE record", "\xe2\x94\x80\r\n\x1a" + sauce(0), "\xc4\r\n"},
  };
  expectCleaned(cases);
}

TEST(DescriptionTextTest, TextThatIsNotUtf8InCp437IsKept) {
  const std::string line = "\xe2\x94\x80\xe2\x94\x80 ";  // two valid characters first
  // Conversion is all or nothing: after one bad sequence even the two valid characters in front
  // stay as bytes. Two overlong forms would decode to characters CP437 has, \xe0\x83\xa9 to U+00E9
  // and \xf0\x82\x94\x80 to U+2500, so they must be refused for their length, not their value.
  const Case cases[] = {
      {"a character outside CP437", line + "\xc2\xb4", line + "\xc2\xb4"},
      {"a four-byte character", line + "\xf0\x9f\x98\x80", line + "\xf0\x9f\x98\x80"},
      {"C1 control", line + "\xc2\x85", line + "\xc2\x85"},
      {"stray continuation byte", line + "\x80", line + "\x80"},
      {"sequence cut short", line + "\xe2\x94", line + "\xe2\x94"},
      // "@" is 0x40: its low six bits would make the pair a whole "─".
      {"sequence cut by ASCII", line + "\xe2\x94@", line + "\xe2\x94@"},
      {"overlong form", line + "\xc0\xaf", line + "\xc0\xaf"},
      {"overlong form of a CP437 character", line + "\xe0\x83\xa9",
       line + "\xe0\x83\xa9"},
      {"overlong four-byte form", line + "\xf0\x82\x94\x80", line + "\xf0\x82\x94\x80"},
      {"surrogate", line + "\xed\xa0\x80", line + "\xed\xa0\x80"},
      {"past U+10FFFF", line + "\xf4\x90\x80\x80", line + "\xf4\x90\x80\x80"},
      {"not a first byte", line + "\xf8\x88\x80\x80\x80", line + "\xf8\x88\x80\x80\x80"},
      {"CP437 art with one valid pair", "\xc9\xcd\xcd\xbb\r\n\xc2\xb0 \xba\r\n",
       "\xc9\xcd\xcd\xbb\r\n\xc2\xb0 \xba\r\n"},
  };
  expectCleaned(cases);
}

// The rule cannot tell a CP437 text whose only bytes above 127 form one valid UTF-8
// character from UTF-8: "┬░" reads as "°". Real CP437 art has more of them.
TEST(DescriptionTextTest, LonePairIsTakenAsUtf8) {
  EXPECT_EQ(visible(cleanDescription("\xc2\xb0")), visible("\xf8"));
}

}  // namespace
}  // namespace korvane
