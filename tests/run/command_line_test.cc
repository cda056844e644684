/*
 * Checks how the arguments, typed as one string, become the settings of a run. The first tests
 * take the steps singly: splitting at blanks, dropping characters and taking out the -V switch.
 * The later ones pass a whole string to parseCommandLine and look at the outcome it returns and at
 * the RunContext it fills, with a new context for each string so that no setting is carried over.
 * The last test reads the usage text back from the fake console.
 */
#include "run/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/platform.h"
#include "run/context/run_context.h"
#include "support/fake_platform.h"

namespace korvane {
namespace {

// What the program keeps of each argument as typed, each in brackets.
std::string joinKept(const std::vector<std::string>& typed) {
  std::string text;
  for (const std::string& a : typed) text += "[" + keptCharacters(a) + "]";
  return text;
}

// Splitting and dropping are separate steps, so a piece that loses all its characters still counts
// as an argument: "DIR20 ~ D:\DL20" gives three, the middle one empty. A tab is dropped without
// separating anything, which makes "A\tB C" into [AB][C]. A blank at the end opens an empty last
// argument, while a blank at the start adds none.
TEST(SplitArgumentsTest, KeepsCharacters33To111AndSplitsAtBlankRuns) {
  struct Case {
    const char* tail;
    const char* arguments;
  } cases[] = {
      {"", ""},
      {"DIR20", "[DIR20]"},
      {"DIR20 D:\\DL20", "[DIR20][D:\\DL20]"},
      {"DIR20 D:\\DL20 ", "[DIR20][D:\\DL20][]"},
      {"DIR20 D:\\DL20   5", "[DIR20][D:\\DL20][5]"},
      {"C:\\PROGRA~1\\DIR20 D:\\DL20", "[C:\\PROGRA1\\DIR20][D:\\DL20]"},
      {"DIR20 ~ D:\\DL20", "[DIR20][][D:\\DL20]"},
      {"A\tB C", "[AB][C]"},
      {"A{|}\x7f\x80\xff"
       "B C",
       "[AB][C]"},
      {" DIR20 D:\\DL20", "[DIR20][D:\\DL20]"},  // what removing a leading -V leaves
      {"C:\\PCB\\MAIN\\DIR20 D:\\DL20 10 ", "[C:\\PCB\\MAIN\\DIR20][D:\\DL20][10][]"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(joinKept(splitTypedArguments(c.tail)), c.arguments) << '"' << c.tail << '"';
  }
}

// The switch is found as plain text, even inside a path: "D:\DL-VIDEO" turns into "D:\DLIDEO" and
// the run is verbose. The blanks around the switch stay, so "-V 5" in the middle leaves two blanks
// before the 5, which splitting takes as one run. A second -V remains in the text.
TEST(TakeVerboseSwitchTest, RemovesOnlyTheFirstOccurrence) {
  struct Case {
    const char* tail;
    bool verbose;
    const char* rest;
  } cases[] = {
      {"C:\\PCB\\MAIN\\DIR20 D:\\DL20 10 -V", true, "C:\\PCB\\MAIN\\DIR20 D:\\DL20 10 "},
      {"DIR20 D:\\DL20 -V 5", true, "DIR20 D:\\DL20  5"},
      {"DIR20 D:\\DL-VIDEO", true, "DIR20 D:\\DLIDEO"},
      {"DIR20 D:\\DL20 -V -V", true, "DIR20 D:\\DL20  -V"},
      {"-V DIR20 D:\\DL20", true, " DIR20 D:\\DL20"},
      {"DIR20 D:\\DL20", false, "DIR20 D:\\DL20"},
  };
  for (const Case& c : cases) {
    std::string tail = c.tail;
    EXPECT_EQ(takeVerboseSwitch(&tail), c.verbose) << c.tail;
    EXPECT_EQ(tail, c.rest) << c.tail;
  }
}

class ParseCommandLineTest : public testing::Test {
 protected:
  FakePlatform fake_;
};

// The fields parseCommandLine sets, as one line of text.
std::string fieldsOf(const RunContext& c) {
  // std::to_string writes six decimals, which is why a limit of 24 appears as 24.000000 in the
  // expected texts.
  return c.listingPath + " | " + c.backupPath + " | " + c.tempPath + " | " + c.diskDir +
         " | " + std::to_string(c.maxLines) + (c.verbose ? " | V" : "");
}

// The backup and temporary paths replace an extension of up to three characters, so DIR1.LST gives
// DIR1.BAK; the longer one of DIR20.HTML is kept and gives DIR20.HTML.BAK. The disk folder gets a
// closing backslash unless it has one: "D:" becomes "D:\", "X\" stays. A third argument that is
// absent, empty or a leftover second -V gives the limit 24.
TEST_F(ParseCommandLineTest, DerivesPathsAndLineLimit) {
  struct Case {
    const char* tail;
    const char* fields;
  } cases[] = {
      {"C:\\PCB\\MAIN\\DIR20 D:\\DL20 10 -V",
       "C:\\PCB\\MAIN\\DIR20 | C:\\PCB\\MAIN\\DIR20.BAK | C:\\PCB\\MAIN\\DIR20.TMP | "
       "D:\\DL20\\ | 10.000000 | V"},
      {"DIR1.LST D:", "DIR1.LST | DIR1.BAK | DIR1.TMP | D:\\ | 24.000000"},
      {"DIR20.L X\\", "DIR20.L | DIR20.BAK | DIR20.TMP | X\\ | 24.000000"},
      {"C:\\PCB.DIR\\DIR20 X",
       "C:\\PCB.DIR\\DIR20 | C:\\PCB.DIR\\DIR20.BAK | C:\\PCB.DIR\\DIR20.TMP | X\\ | "
       "24.000000"},
      {"A.B X", "A.B | A.BAK | A.TMP | X\\ | 24.000000"},
      {"DIR20.HTML X", "DIR20.HTML | DIR20.HTML.BAK | DIR20.HTML.TMP | X\\ | 24.000000"},
      {"DIR20 D:\\DL20 ", "DIR20 | DIR20.BAK | DIR20.TMP | D:\\DL20\\ | 24.000000"},
      {"DIR20 D:\\DL20 -V 5",
       "DIR20 | DIR20.BAK | DIR20.TMP | D:\\DL20\\ | 5.000000 | V"},
      {"DIR20 D:\\DL20 -V -V",
       "DIR20 | DIR20.BAK | DIR20.TMP | D:\\DL20\\ | 24.000000 | V"},
      {"DIR20 D:\\DL-VIDEO",
       "DIR20 | DIR20.BAK | DIR20.TMP | D:\\DLIDEO\\ | 24.000000 | V"},
      {"-V DIR20 D:\\DL20", "DIR20 | DIR20.BAK | DIR20.TMP | D:\\DL20\\ | 24.000000 | V"},
      // A dot in a folder's name is no extension of the listing's.
      {"..\\L X", "..\\L | ..\\L.BAK | ..\\L.TMP | X\\ | 24.000000"},
      {".\\L X", ".\\L | .\\L.BAK | .\\L.TMP | X\\ | 24.000000"},
      {"../L X", "../L | ../L.BAK | ../L.TMP | X\\ | 24.000000"},
      {"SUB.D/L X", "SUB.D/L | SUB.D/L.BAK | SUB.D/L.TMP | X\\ | 24.000000"},
      {"A.B\\D X", "A.B\\D | A.B\\D.BAK | A.B\\D.TMP | X\\ | 24.000000"},
      {"A.B\\D.L X", "A.B\\D.L | A.B\\D.BAK | A.B\\D.TMP | X\\ | 24.000000"},
      {"..\\DIR1.LST X", "..\\DIR1.LST | ..\\DIR1.BAK | ..\\DIR1.TMP | X\\ | 24.000000"},
  };
  for (const Case& c : cases) {
    RunContext context(fake_.platform);
    EXPECT_EQ(parseCommandLine(context, c.tail), CommandLineOutcome::kRun) << c.tail;
    EXPECT_EQ(fieldsOf(context), c.fields) << c.tail;
  }
}

// The characters the command line drops would make a path name another file.
TEST_F(ParseCommandLineTest, PathsThatWouldLoseCharactersAreRefused) {
  struct Case {
    const char* tail;
    const char* refused;
  } cases[] = {
      {"DIR20 ~ D:\\DL20", "~"},
      {"/SRV/BBS/CAF\xc3\xa9/DIR20 D:\\DL20", "/SRV/BBS/CAF\xc3\xa9/DIR20"},
      {"DIR{20} D:\\DL20", "DIR{20}"},
      {"DIR20 D:\\A|B", "D:\\A|B"},
      {"DIR20 D:\\DL\x7f"
       "20",
       "D:\\DL\x7f"
       "20"},
  };
  for (const Case& c : cases) {
    RunContext context(fake_.platform);
    std::string refused;
    EXPECT_EQ(parseCommandLine(context, c.tail, &refused),
              CommandLineOutcome::kPathRefused)
        << c.tail;
    // The path comes back as typed, with the characters that would have been dropped. In the first
    // case "~" is the second argument and so stands for the disk folder, although a usable path
    // follows it.
    EXPECT_EQ(refused, c.refused) << c.tail;
  }
  // The line limit is no path: what it loses changes no file.
  RunContext context(fake_.platform);
  // Without its "~" the limit reads as 10, and the run goes ahead.
  EXPECT_EQ(parseCommandLine(context, "DIR20 D:\\DL20 1~0"), CommandLineOutcome::kRun);
  EXPECT_EQ(context.maxLines, 10);
}

// Zero and text without a number give the default of 24; other values are held between 1 and 96,
// with fractions kept inside that range. So "-3" and "0.5" become 1, "2.5" stays 2.5 and "200"
// becomes 96. The exponents of 400 go beyond what a double can hold and must still end at the
// nearer bound.
TEST_F(ParseCommandLineTest, LineLimit) {
  struct Case {
    const char* argument;
    float maxLines;
  } cases[] = {
      {"0", 24},   {"ABC", 24},  {"-3", 1},  {"0.5", 1},  {"2.5", 2.5f}, {"10X", 10},
      {"1E1", 10}, {"&H10", 16}, {"96", 96}, {"200", 96}, {"1D400", 96}, {"-1E400", 1},
  };
  for (const Case& c : cases) {
    RunContext context(fake_.platform);
    std::string tail = std::string("DIR20 D:\\DL20 ") + c.argument;
    // A refused command line would leave no limit worth comparing, so the test stops here if the
    // outcome is wrong.
    ASSERT_EQ(parseCommandLine(context, tail), CommandLineOutcome::kRun) << tail;
    EXPECT_EQ(context.maxLines, c.maxLines) << tail;
  }
}

// The switch does not count as an argument: "-V DIR20" has one left and gives the usage, with the
// listing path still empty.
TEST_F(ParseCommandLineTest, FewerThanTwoArgumentsGiveTheUsage) {
  for (const char* tail : {"", "DIR20", "-V DIR20", "-V"}) {
    RunContext context(fake_.platform);
    EXPECT_EQ(parseCommandLine(context, tail), CommandLineOutcome::kUsage) << tail;
    EXPECT_EQ(context.listingPath, "") << tail;
  }
}

TEST_F(ParseCommandLineTest, UsageLinesPutTheEqualsSignInColumn17) {
  RunContext context(fake_.platform);
  printUsage(context.console);
  const std::string& text = fake_.console.text();
  EXPECT_NE(
      text.find(
          "  Maximum Lines = MAXIMUM # OF LINES for descriptions (Default = 24 )\r\n"),
      std::string::npos);
  for (const char* label : {"Where: FileList =", "        DiskDir =", "  Maximum Lines =",
                            "             -V ="}) {
    // Each label ends with its equals sign, so a length of 17 puts the sign in column 17.
    EXPECT_EQ(std::string(label).size(), 17u) << label;
    // The line feed in front ties the label to the start of a line; without it, a label further
    // along a line would also match.
    EXPECT_NE(text.find(std::string("\n") + label), std::string::npos) << label;
  }
}

}  // namespace
}  // namespace korvane
