/*
 * Opens a scratch output on channel 2 and a description on channel 3, runs importDescription and
 * checks what is written, shown and deleted. The import reads all bytes first, with a keyboard
 * poll before each, then cleans the text as a whole and writes it as one entry line followed by
 * continuation lines. ESC or a read error during the reading therefore leaves the scratch output
 * empty. A finished import closes channel 3 and removes both description files.
 */
#include "import/import_description.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "listing/dir_line.h"
#include "run/context/run_context.h"
#include "support/fake_platform.h"

namespace korvane {
namespace {

const std::string kProgress = "Working on DEMO.ZIP...     Searching... ";
// Padded to 27 columns; behind the 40 columns of progress text SUCCESSFUL ends at column 77,
// within an 80-column screen.
const std::string kFound = "FILE_ID.DIZ found...       ";
// Character 196 is the horizontal frame line of CP437. A run of 79 leaves the last of 80 columns
// free, so the cursor does not wrap before the CR LF.
const std::string kRule = std::string(79, static_cast<char>(196)) + "\r\n";
const std::string kEntry = "DEMO.ZIP          512  11-23-95  ";
// 31 blanks, the bar and a blank make 33 columns, the width of kEntry, so the text of all lines
// starts in the same column. With 45 characters of text a line reaches column 78.
const std::string kMore = std::string(31, ' ') + "| ";

struct Import {
  std::string scratch;  // what the scratch output holds afterwards
  std::string console;  // what the console shows after the progress text
  int entriesAdded = 0;
  std::vector<std::string> commands;
};

Import importOf(const std::string& bytes, float maxLines = 24, bool verbose = false,
                DescriptionSource source = DescriptionSource::kFileIdDiz) {
  FakePlatform fake;
  RunContext context(fake.platform);
  context.maxLines = maxLines;
  context.verbose = verbose;
  const char* name = source == DescriptionSource::kDescSdi ? "DESC.SDI" : "FILE_ID.DIZ";
  fake.files.files[name] = bytes;
  EXPECT_TRUE(context.channel2.open(fake.files, "DIR20.TMP").ok());
  EXPECT_TRUE(context.channel3.open(fake.files, name).ok());
  // Puts the cursor where the extraction leaves it; the result takes this text off the console
  // output again.
  context.console.printText(kProgress);
  DirEntry entry{"DEMO.ZIP", "ZIP", "     512", "11-23-95"};
  bool esc = false;
  EXPECT_TRUE(importDescription(context, entry, source, &esc).ok());
  EXPECT_FALSE(esc);
  EXPECT_FALSE(context.channel3.isOpen());
  EXPECT_TRUE(context.channel2.close().ok());
  return {fake.files.files["DIR20.TMP"], fake.console.text().substr(kProgress.size()),
          context.entriesAdded, fake.interpreter.lines()};
}

// Imports FILE_ID.DIZ holding `bytes`, with the channels opened as the main loop
// leaves them; the caller looks at the fake and the context afterwards.
void importOpened(FakePlatform& fake, RunContext& context, const std::string& bytes,
                  bool* esc) {
  // The ASSERT macros below return from this helper only, so callers wrap the call in
  // ASSERT_NO_FATAL_FAILURE to stop as well.
  context.maxLines = 24;
  fake.files.files["FILE_ID.DIZ"] = bytes;
  ASSERT_TRUE(context.channel2.open(fake.files, "DIR20.TMP").ok());
  ASSERT_TRUE(context.channel3.open(fake.files, "FILE_ID.DIZ").ok());
  DirEntry entry{"DEMO.ZIP", "ZIP", "     512", "11-23-95"};
  ASSERT_TRUE(importDescription(context, entry, DescriptionSource::kFileIdDiz, esc).ok());
}

TEST(ImportDescriptionTest, BytesBecomeEntryAndContinuationLines) {
  // The first 45 characters end with the blank after "many"; the trim removes it and 44 are left.
  const std::string longLine =
      "Prints labels for disks and tapes, with many fonts and frame styles to choose";
  std::string frameUtf8;  // 50 times "─" in UTF-8, 150 bytes
  // A cut by bytes would leave 45 / 3 = 15 of these characters. Once converted each is one byte,
  // and 45 of the 50 stay.
  for (int i = 0; i < 50; ++i) frameUtf8 += "\xe2\x94\x80";
  struct Case {
    const char* what;
    // The case with a NUL inside passes its length, 11, because a string built from the bare
    // literal would end at that NUL.
    std::string bytes;
    // A limit of 2.5 lets two lines through, as a third would exceed it.
    float maxLines;
    std::string scratch;
  } cases[] = {
      {"three lines", "DEMO TOOL 1.0\r\nConverts text files\r\nEasy to use\r\n", 24,
       kEntry + "DEMO TOOL 1.0\r\n" + kMore + "Converts text files\r\n" + kMore +
           "Easy to use\r\n"},
      {"trailing blank lines and Ctrl-Z", "DEMO TOOL 1.0\r\n\r\n   \r\n\x1a", 24,
       kEntry + "DEMO TOOL 1.0\r\n"},
      {"more lines than the limit", "LINE ONE\r\nLINE TWO\r\nLINE THREE\r\nLINE FOUR\r\n",
       2, kEntry + "LINE ONE\r\n" + kMore + "LINE TWO\r\n"},
      {"limit of one", "LINE ONE\r\nLINE TWO\r\n", 1, kEntry + "LINE ONE\r\n"},
      {"fractional limit", "ONE\nTWO\nTHREE\n", 2.5f,
       kEntry + "ONE\r\n" + kMore + "TWO\r\n"},
      {"no final line end", "DEMO TOOL 1.0\r\nEasy to use", 24,
       kEntry + "DEMO TOOL 1.0\r\n" + kMore + "Easy to use\r\n"},
      {"cut at 45 columns, then trimmed", longLine + "\r\n", 24,
       kEntry + "Prints labels for disks and tapes, with many\r\n"},
      {"tabs dropped", "Name:\tDEMO\tTOOL\r\n", 24, kEntry + "Name:DEMOTOOL\r\n"},
      {"leading blank lines", "\r\n\r\nDEMO TOOL\r\n", 24, kEntry + "DEMO TOOL\r\n"},
      {"leading blanks kept", "   Indented\r\n", 24, kEntry + "   Indented\r\n"},
      {"CR alone ends no line", "ONE\rTWO\r", 24, kEntry + "ONETWO\r\n"},
      {"escape sequences dropped whole", "\x1b[1;33mDEMO\x1b[0m\r\n", 24,
       kEntry + "DEMO\r\n"},
      {"cursor-forward drawn as blanks", "A\x1b[3CB\r\n", 24, kEntry + "A   B\r\n"},
      {"SAUCE record cut off", "DEMO\r\n\x1aSAUCE00" + std::string(121, '\0') + "\r\n",
       24, kEntry + "DEMO\r\n"},
      {"UTF-8 cut at 45 characters, not bytes", frameUtf8 + "\r\n", 24,
       kEntry + std::string(45, '\xc4') + "\r\n"},
      {"UTF-8 with a character outside CP437 kept as bytes", "caf\xc3\xa9 \xc2\xb4\n", 24,
       kEntry + "caf\xc3\xa9 \xc2\xb4\r\n"},
      {"empty file", "", 24, ""},
      {"only control bytes", "\x01\x02\r\n\x1a\x1a", 24, ""},
      {"NUL and Ctrl-Z do not end it", std::string("ONE\x1a\x00TWO\nX\n", 11), 24,
       kEntry + "ONETWO\r\n" + kMore + "X\r\n"},
      {"CP437 frame characters pass", "\xc9\xcd\xbb\n", 24, kEntry + "\xc9\xcd\xbb\r\n"},
  };
  for (const Case& c : cases) {
    Import import = importOf(c.bytes, c.maxLines);
    EXPECT_EQ(import.scratch, c.scratch) << c.what;
    // A description counts as one entry however many lines it takes, and as none when no text is
    // left. The console says SUCCESSFUL in both cases.
    EXPECT_EQ(import.entriesAdded, c.scratch.empty() ? 0 : 1) << c.what;
    EXPECT_EQ(import.console, kFound + "SUCCESSFUL\r\n") << c.what;
    EXPECT_EQ(import.commands,
              (std::vector<std::string>{"IF EXIST FILE_ID.DIZ DEL FILE_ID.DIZ >NUL",
                                        "IF EXIST DESC.SDI DEL DESC.SDI >NUL"}))
        << c.what;
  }
}

// Echo and scratch output differ at the end of the text: trailing blank lines are echoed but not
// written. Lines over the limit appear in neither. In this mode SUCCESSFUL is not printed, and an
// empty file shows the two rules directly after each other.
TEST(ImportDescriptionTest, VerboseEchoesWhatIsWrittenBetweenRules) {
  struct Case {
    const char* what;
    std::string bytes;
    float maxLines;
    std::string console;
  } cases[] = {
      {"three lines", "DEMO TOOL 1.0\r\nConverts text files\r\nEasy to use\r\n", 24,
       kFound + "\r\n" + kRule +
           "DEMO TOOL 1.0\r\nConverts text files\r\nEasy to use\r\n" + kRule},
      {"trailing blank lines", "DEMO TOOL 1.0\r\n\r\n   \r\n\x1a", 24,
       kFound + "\r\n" + kRule + "DEMO TOOL 1.0\r\n\r\n\r\n" + kRule},
      {"over the limit", "LINE ONE\r\nLINE TWO\r\nLINE THREE\r\nLINE FOUR\r\n", 2,
       kFound + "\r\n" + kRule + "LINE ONE\r\nLINE TWO\r\n" + kRule},
      {"no final line end", "DEMO TOOL 1.0\r\nEasy to use", 24,
       kFound + "\r\n" + kRule + "DEMO TOOL 1.0\r\nEasy to use\r\n" + kRule},
      {"empty file", "", 24, kFound + "\r\n" + kRule + kRule},
      {"the cleaned text", "\x1b[1m\xe2\x94\x80\x1b[0m A\x1b[2CB\r\n\x1aSAUCE00", 24,
       kFound + "\r\n" + kRule + "\xc4 A  B\r\n" + kRule},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(importOf(c.bytes, c.maxLines, true).console, c.console) << c.what;
  }
}

TEST(ImportDescriptionTest, DescSdiHasItsOwnFoundMessage) {
  // The shorter name gets 10 blanks where FILE_ID.DIZ gets 7, so SUCCESSFUL starts in the same
  // column for both.
  Import import = importOf("DEMO TOOL\r\n", 24, false, DescriptionSource::kDescSdi);
  EXPECT_EQ(import.console, "DESC.SDI found...          SUCCESSFUL\r\n");
  EXPECT_EQ(import.scratch, kEntry + "DEMO TOOL\r\n");
}

TEST(ImportDescriptionTest, EscStopsBeforeTheNextByte) {
  FakePlatform fake;
  // A 0 stands for no key. Each poll comes before its read: polls 1 to 3 let A, B and the LF
  // through, and poll 4 finds the ESC.
  fake.keys = ScriptedKeys({0, 0, 0, 27});
  RunContext context(fake.platform);
  bool esc = false;
  ASSERT_NO_FATAL_FAILURE(importOpened(fake, context, "AB\nCD\n", &esc));
  EXPECT_TRUE(esc);
  // An import ended by ESC leaves the channel open and issues no removal, so both are left to the
  // caller.
  EXPECT_TRUE(context.channel3.isOpen());
  EXPECT_EQ(fake.keys.polls(), 4);  // three bytes read, then ESC
  EXPECT_TRUE(fake.interpreter.lines().empty());
  ASSERT_TRUE(context.channel2.close().ok());
  // The text is cleaned as a whole, so no line of it is written before all is read.
  EXPECT_EQ(fake.files.files["DIR20.TMP"], "");
}

// The bytes are read in one piece and the polls made together: an ESC typed ahead at
// any poll up to the last one still ends the import there, one typed later is left for
// the next poll, and a read that fails after some bytes had its poll before it.
TEST(ImportDescriptionTest, EscAtAnyPollOfTheDescription) {
  // Besides the six polls for the bytes there is one before the read that finds nothing and one on
  // the pass that notices the end.
  const std::string bytes = "AB\nCD\n";  // six bytes: eight polls
  for (bool failing : {false, true}) {
    // Failing: the read after the third byte fails, so four polls are made.
    const int polls = failing ? 4 : 8;
    // Two positions past the last poll are tried: in one run ESC is the very next key left over,
    // in the other an x still stands before it.
    for (int at = 1; at <= polls + 2; ++at) {
      FakePlatform fake;
      // The at - 1 ordinary keys put ESC at poll number at, and y marks what follows it. With 8
      // polls, ESC at 8 is taken and y is next; at 9 ESC itself is next; at 10 an x is.
      std::vector<int> keys(static_cast<std::size_t>(at - 1), 'x');
      keys.push_back(27);
      keys.push_back('y');
      fake.keys = ScriptedKeys(keys);
      RunContext context(fake.platform);
      context.maxLines = 24;
      fake.files.files["FILE_ID.DIZ"] = bytes;
      if (failing) {
        // The 3 lets A, B and the LF through before the error, so a complete line has been read
        // and must still not be written.
        fake.files.failOn(FileOperation::kRead, "FILE_ID.DIZ",
                          "reading FILE_ID.DIZ: Input/output error", 3);
      }
      ASSERT_TRUE(context.channel2.open(fake.files, "DIR20.TMP").ok());
      ASSERT_TRUE(context.channel3.open(fake.files, "FILE_ID.DIZ").ok());
      DirEntry entry{"DEMO.ZIP", "ZIP", "     512", "11-23-95"};
      bool esc = false;
      Status s = importDescription(context, entry, DescriptionSource::kFileIdDiz, &esc);
      const std::string where = std::string(failing ? "failing read" : "whole read") +
                                ", ESC at poll " + std::to_string(at);
      EXPECT_EQ(esc, at <= polls) << where;
      // An ESC met before the failing read wins: the import returns success with esc set and never
      // reaches the error.
      EXPECT_EQ(s.ok(), at <= polls || !failing) << where;
      EXPECT_EQ(fake.keys.polls(), std::min(at, polls)) << where;
      // What the polls did not take is there for the next one.
      EXPECT_EQ(context.console.pollKey(), at <= polls       ? 'y'
                                           : at == polls + 1 ? 27
                                                             : 'x')
          << where;
      ASSERT_TRUE(context.channel2.close().ok());
      EXPECT_EQ(fake.files.files["DIR20.TMP"],
                at <= polls || failing ? "" : kEntry + "AB\r\n" + kMore + "CD\r\n")
          << where;
    }
  }
}

TEST(ImportDescriptionTest, EveryByteAndTheEndArePolledOnce) {
  FakePlatform fake;
  RunContext context(fake.platform);
  bool esc = false;
  ASSERT_NO_FATAL_FAILURE(importOpened(fake, context, "ABC", &esc));
  // Three bytes, the read that finds nothing, and the pass that notices the end.
  EXPECT_EQ(fake.keys.polls(), 5);
}

TEST(ImportDescriptionTest, ReadsNoMoreThanOneMebibyte) {
  FakePlatform fake;
  RunContext context(fake.platform);
  // The run of x and its LF fill the bound exactly, so BEYOND lies wholly outside. Reading stops
  // at the bound without a read that finds nothing, which makes one poll fewer than for a file
  // that ends by itself.
  const std::size_t limit = std::size_t{1} << 20;
  bool esc = false;
  ASSERT_NO_FATAL_FAILURE(
      importOpened(fake, context, std::string(limit - 1, 'x') + "\nBEYOND\n", &esc));
  // Every byte up to the bound, and the pass that takes the bound as the end.
  EXPECT_EQ(fake.keys.polls(), static_cast<int>(limit) + 1);
  ASSERT_TRUE(context.channel2.close().ok());
  // Had more been read, a continuation line with BEYOND would follow.
  EXPECT_EQ(fake.files.files["DIR20.TMP"], kEntry + std::string(45, 'x') + "\r\n");
}

}  // namespace
}  // namespace korvane
