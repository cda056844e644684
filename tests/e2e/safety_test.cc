// What the run does where a step could lose or spoil data: unsafe names from the
// directory, a listing whose last line has no line end, command lines that would be
// too long, a merge whose steps do not take effect, and interrupts.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "e2e/e2e_support.h"
#include "e2e/fake_area.h"
#include "support/process_end.h"

namespace korvane::e2e {
namespace {

using Lines = std::vector<std::string>;

const std::string kOldListing = "FOO.ZIP        123456  01-05-96  Sample archive\r\n";
// What a run makes of the fixture's directory line and description: name and extension joined by a
// dot, size, date without the time, then the text. The tests compare whole files with it, so
// spacing and CR LF count.
const std::string kDemoEntry = "DEMO.ZIP       123456  01-05-96  DEMO TOOL 1.0\r\n";

// The starting point is a run that succeeds: one old entry, one new archive and its description,
// so that the listing becomes kOldListing + kDemoEntry. Each test then changes one condition and
// looks at what differs.
class SafetyTest : public testing::Test {
 protected:
  void SetUp() override {
    area_.writeListing(kOldListing);
    area_.setDirectory({plainDirLine("DEMO", "ZIP", "123456", "01-05-96")});
    area_.addDescription("DEMO.ZIP", "FILE_ID.DIZ", "DEMO TOOL 1.0\r\n");
  }

  bool commandMentions(const std::string& text) const {
    for (const std::string& line : area_.commands()) {
      if (line.find(text) != std::string::npos) return true;
    }
    return false;
  }

  FakeArea area_;
};

TEST_F(SafetyTest, NameWithCharactersSpecialToTheInterpreterIsNeverInACommand) {
  // In 4DOS a caret separates commands and backquotes quote, and %PATH% is expanded even by
  // COMMAND.COM, so a name like B^DEL could run a command of its own. DEMO.ZIP comes last to show
  // that the run goes on after the refusals.
  area_.setDirectory({plainDirLine("A%PATH%", "ZIP", "10", "01-05-96"),
                      plainDirLine("B^DEL", "ZIP", "10", "01-05-96"),
                      plainDirLine("C&X", "ARJ", "10", "01-05-96"),
                      plainDirLine("D`X`", "LZH", "10", "01-05-96"),
                      plainDirLine("DEMO", "ZIP", "123456", "01-05-96")});
  Result result = area_.run({"C:\\PCB\\MAIN\\DIR20", "D:\\DL20"});
  for (const char* name : {"A%PATH%.ZIP", "B^DEL.ZIP", "C&X.ARJ", "D`X`.LZH"}) {
    EXPECT_NE(
        result.console.find(progress(name) + "Unsafe file name...        SKIPPED\r\n"),
        std::string::npos)
        << name << "\n"
        << result.console;
    EXPECT_FALSE(commandMentions(name)) << name;
  }
  // The removals before an extraction run only for the one safe archive.
  int removals = 0;
  for (const std::string& line : area_.commands()) {
    // Adds 1 for an exact match; a removal for any of the four refused archives would push the
    // count above the expected 5.
    removals += line == "IF EXIST DESC.SDI DEL DESC.SDI >NUL";
  }
  EXPECT_EQ(removals, 2 + 1 + 1 + 1);  // before the loop, around DEMO.ZIP, clean-up
  EXPECT_EQ(area_.listing(), kOldListing + kDemoEntry);
}

TEST_F(SafetyTest, ListingWithoutFinalLineEndKeepsItsLastLine) {
  area_.writeListing("FOO.ZIP        123456  01-05-96  Sample archive");
  area_.run({"C:\\PCB\\MAIN\\DIR20", "D:\\DL20"});
  // kOldListing ends in CR LF although the file written above does not: the line end has to be
  // supplied before the append, or DEMO.ZIP would continue the line of FOO.ZIP.
  EXPECT_EQ(area_.listing(), kOldListing + kDemoEntry);
  // The next run finds the new entry's name and has nothing to add.
  Result again = area_.run({"C:\\PCB\\MAIN\\DIR20", "D:\\DL20"});
  EXPECT_NE(again.console.find("No modifications neccesary..."), std::string::npos)
      << again.console;
}

TEST_F(SafetyTest, ListingEndingInCtrlZOrLineEndGetsNoExtraLineEnd) {
  for (const std::string& text :
       {kOldListing, kOldListing + "\x1a", std::string("\x1a")}) {
    area_.writeListing(text);
    area_.run({"C:\\PCB\\MAIN\\DIR20", "D:\\DL20"});
    // Without a Ctrl-Z find gives npos and the whole text is kept. With one, it and what follows
    // are dropped, as COPY does when it joins text files, so the text that is only Ctrl-Z leaves
    // just the new entry.
    std::string before = text.substr(0, text.find('\x1a'));
    EXPECT_EQ(area_.listing(), before + kDemoEntry) << text.size();
  }
}

TEST_F(SafetyTest, CommandLineThatWouldBeTooLongStopsTheRunBeforeAnyWork) {
  // The COPY that rebuilds the listing names it three times. These 41 characters make it 3 * 41 +
  // 21 = 144 long, more than the 127 a DOS command line holds, while C:\PCB\MAIN\DIR20 with its 17
  // needs only 72.
  const std::string listing = "C:\\AREAS\\LISTINGS\\MAINBOARD\\SUBAREA\\DIR20";
  area_.dir().write("c/AREAS/LISTINGS/MAINBOARD/SUBAREA/DIR20", kOldListing);
  Result result = area_.run({listing, "D:\\DL20"});
  const std::string expected =
      std::string(1, kBell) + "\r\nFATAL ERROR: the path " + listing + " is too long";
  EXPECT_NE(result.console.find(expected), std::string::npos) << result.console;
  EXPECT_EQ(result.exitStatus, 2);
  // Only the version query and the removal of its file may have run: no DIR, no extraction, and
  // nothing that touches the listing.
  EXPECT_EQ(area_.commands(),
            (Lines{"VER >VER.TMP", "IF EXIST VER.TMP DEL VER.TMP >NUL"}));
  EXPECT_TRUE(area_.workFiles().empty());
}

TEST_F(SafetyTest, LongDiskDirectoryIsCaughtToo) {
  // The longest archiver command, a 12-character name and the rest make 49 + 76.
  const std::string diskDir = "D:\\" + std::string(72, 'X');
  Result result = area_.run({"C:\\PCB\\MAIN\\DIR20", diskDir});
  EXPECT_NE(result.console.find("FATAL ERROR: the path " + diskDir + "\\ is too long"),
            std::string::npos)
      << result.console;
  EXPECT_EQ(area_.commands().size(), 2u);
}

// The limit the manual gives, 124 characters, through the interpreter: the longest
// archiver line for a 12-character name is handed over whole at 124 characters; one
// character more in the directory is a fatal error before any command but VER.
TEST_F(SafetyTest, ACommandLineOf124CharactersRunsAndOneOf125DoesNot) {
  area_.setDirectory({plainDirLine("ABCDEFGH", "ZIP", "123456", "01-05-96")});
  area_.addDescription("ABCDEFGH.ZIP", "FILE_ID.DIZ", "EIGHT LETTERS\r\n");
  const std::string extraction = "PKUNZIP -O ";
  const std::string members = "ABCDEFGH.ZIP FILE_ID.DIZ DESC.SDI >NUL";
  // 11 + the directory with its final "\" + 38.
  const std::string fits = "D:\\" + std::string(71, 'X');
  const std::string line = extraction + fits + "\\" + members;
  ASSERT_EQ(line.size(), 124u);

  Result result = area_.run({"C:\\PCB\\MAIN\\DIR20", fits});
  EXPECT_EQ(result.exitStatus, 0) << result.console;
  EXPECT_TRUE(commandMentions(line)) << result.console;
  EXPECT_EQ(area_.listing(),
            kOldListing + "ABCDEFGH.ZIP   123456  01-05-96  EIGHT LETTERS\r\n");

  area_.writeListing(kOldListing);
  const std::string over = fits + "X";
  result = area_.run({"C:\\PCB\\MAIN\\DIR20", over});
  EXPECT_EQ(result.exitStatus, 2) << result.console;
  EXPECT_NE(result.console.find("FATAL ERROR: the path " + over +
                                "\\ is too long: it "
                                "makes the command line \"" +
                                extraction + over +
                                "\\NNNNNNNN.EEE FILE_ID.DIZ "
                                "DESC.SDI >NUL\" 125 characters long, and the command "
                                "interpreter takes 124"),
            std::string::npos)
      << result.console;
  EXPECT_EQ(area_.listing(), kOldListing);
}

// Each line the interpreter is handed has a time limit of its own: one that hangs
// (with a child of its own that ignores SIGTERM) is killed with its whole group at the
// limit, and what it wrote meanwhile counts for nothing. A hanging VER leaves the
// version unknown, a hanging extraction skips the archive, a hanging DIR or merge ends
// the run; the listing is whole, and the next run carries on from there.
TEST_F(SafetyTest, AHangingLineIsKilledAtItsTimeLimit) {
  const std::string pidsFile = area_.dir().path() + "/hang.pids";
  const std::string withDemo = kOldListing + kDemoEntry;
  const struct {
    const char* line;
    int status;
    const char* console;  // a part of it
    std::string listing;  // after the run
    bool again;           // a second run, without the hang, adds the entry
  } cases[] = {
      {"VER >VER.TMP", 0, "ERROR! Could not determine version of operating system.",
       withDemo, false},
      {"DIR D:\\DL20\\ >FILELIST.TMP", 2, "FATAL ERROR: the command interpreter",
       kOldListing, true},
      {"PKUNZIP -O D:\\DL20\\DEMO.ZIP FILE_ID.DIZ DESC.SDI >NUL", 0,
       "No descriptions found...   SKIPPED\r\nThe archivers ran out of time: the command "
       "interpreter",
       kOldListing, true},
      {"COPY C:\\PCB\\MAIN\\DIR20.BAK + C:\\PCB\\MAIN\\DIR20.TMP "
       "C:\\PCB\\MAIN\\DIR20>NUL",
       2, "FATAL ERROR: the command interpreter", withDemo, false},
  };
  for (const auto& c : cases) {
    SetUp();
    // What a VER cut short must not tell; the other lines are plain DOS's.
    bool ver = std::string(c.line).rfind("VER ", 0) == 0;
    area_.setVersion(ver ? k4DosVersion : kPlainVersion);
    std::filesystem::remove(pidsFile);
    std::filesystem::remove(area_.dir().path() + "/commands.log");
    auto start = std::chrono::steady_clock::now();
    Result result =
        area_.run({"C:\\PCB\\MAIN\\DIR20", "D:\\DL20", "-V"}, "",
                  {"KORVANE_TOOL_TIME_LIMIT=1", std::string("FAKE_HANG_ON=") + c.line,
                   "FAKE_HANG_PIDS=" + pidsFile});
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20))
        << c.line;
    EXPECT_EQ(result.exitStatus, c.status) << c.line << "\n" << result.console;
    EXPECT_NE(result.console.find(c.console), std::string::npos) << c.line << "\n"
                                                                 << result.console;
    EXPECT_EQ(result.console.find("4DOS Detected"), std::string::npos) << c.line;
    EXPECT_TRUE(commandMentions(c.line)) << c.line;
    std::ifstream pids(pidsFile);
    int count = 0;
    for (int pid; pids >> pid; ++count)
      EXPECT_TRUE(goneSoon(pid)) << c.line << ": " << pid;
    EXPECT_EQ(count, 2) << c.line;
    EXPECT_EQ(area_.listing(), c.listing) << c.line;
    if (c.again) {
      Result next = area_.run({"C:\\PCB\\MAIN\\DIR20", "D:\\DL20"});
      EXPECT_EQ(next.exitStatus, 0) << c.line << "\n" << next.console;
      EXPECT_EQ(area_.listing(), withDemo) << c.line;
    }
  }
}

// An interrupt while the interpreter hangs ends its whole group with the run, also a
// child that ignores SIGTERM.
TEST_F(SafetyTest, AnInterruptEndsTheHangingInterpreterWithAllItStarted) {
  const std::string pidsFile = area_.dir().path() + "/hang.pids";
  Result result = area_.runInterrupted(
      {"C:\\PCB\\MAIN\\DIR20", "D:\\DL20"},
      {"FAKE_HANG_ON=DIR D:\\DL20\\ >FILELIST.TMP", "FAKE_HANG_PIDS=" + pidsFile},
      SIGTERM, pidsFile);
  EXPECT_EQ(result.exitStatus, 128 + SIGTERM) << result.console;
  std::ifstream pids(pidsFile);
  int count = 0;
  for (int pid; pids >> pid; ++count) EXPECT_TRUE(goneSoon(pid)) << pid;
  EXPECT_EQ(count, 2);
  EXPECT_EQ(area_.listing(), kOldListing);
}

TEST_F(SafetyTest, BackupThatCannotBeMadeLeavesTheListingAlone) {
  area_.dir().folder("c/PCB/MAIN/DIR20.BAK");  // neither removed nor replaced by COPY
  Result result = area_.run({"C:\\PCB\\MAIN\\DIR20", "D:\\DL20"});
  EXPECT_NE(
      result.console.find("FATAL ERROR: making the backup C:\\PCB\\MAIN\\DIR20.BAK of "
                          "C:\\PCB\\MAIN\\DIR20"),
      std::string::npos)
      << result.console;
  EXPECT_EQ(result.exitStatus, 2);
  EXPECT_EQ(area_.listing(), kOldListing);
  // The listing was never touched: the run's scratch output goes with it.
  EXPECT_FALSE(area_.dir().exists("c/PCB/MAIN/DIR20.TMP"));
  EXPECT_FALSE(commandMentions("IF EXIST C:\\PCB\\MAIN\\DIR20 DEL"));
}

TEST_F(SafetyTest, RebuildThatDoesNotTakeEffectPutsTheBackupBack) {
  // The double leaves this command out. By then the old listing has been deleted, so the expected
  // content can only come from the backup, which must itself survive the restoring.
  const std::string rebuild =
      "COPY C:\\PCB\\MAIN\\DIR20.BAK + C:\\PCB\\MAIN\\DIR20.TMP C:\\PCB\\MAIN\\DIR20>NUL";
  Result result =
      area_.run({"C:\\PCB\\MAIN\\DIR20", "D:\\DL20"}, "", {"FAKE_SKIP=" + rebuild});
  EXPECT_NE(result.console.find("FATAL ERROR: appending the new entries to "
                                "C:\\PCB\\MAIN\\DIR20 failed; it was restored from "
                                "C:\\PCB\\MAIN\\DIR20.BAK"),
            std::string::npos)
      << result.console;
  EXPECT_EQ(result.exitStatus, 2);
  EXPECT_EQ(area_.listing(), kOldListing);
  EXPECT_EQ(area_.backup(), kOldListing);
  EXPECT_EQ(area_.dir().read("c/PCB/MAIN/DIR20.TMP"), kDemoEntry);
}

TEST_F(SafetyTest, InterruptDuringTheMergeWaitsUntilTheListingIsWhole) {
  // The worst moment for a signal: the listing is being deleted and only the backup holds the old
  // entries. The merge has to finish first, and only then does the program end with 128 + 15,
  // SIGTERM.
  const std::string removeListing =
      "IF EXIST C:\\PCB\\MAIN\\DIR20 DEL C:\\PCB\\MAIN\\DIR20>NUL";
  Result result = area_.run({"C:\\PCB\\MAIN\\DIR20", "D:\\DL20"}, "",
                            {"FAKE_SIGNAL_ON=" + removeListing});
  EXPECT_EQ(result.exitStatus, 128 + 15);
  EXPECT_EQ(area_.listing(), kOldListing + kDemoEntry);
  EXPECT_EQ(area_.backup(), kOldListing);
  EXPECT_FALSE(commandMentions("FILELIST.TMP DEL"));  // the clean-up never ran
  // The scratch files are gone although no clean-up command was given, so an interrupted run
  // removes them without the interpreter.
  EXPECT_TRUE(area_.workFiles().empty());
  EXPECT_FALSE(area_.dir().exists("c/PCB/MAIN/DIR20.TMP"));
}

TEST_F(SafetyTest, InterruptOutsideTheMergeRemovesTheScratchFiles) {
  // Extraction comes before the merge, so here the program may end at once: the listing is
  // unchanged and neither a backup nor a TMP file stands beside it.
  const std::string extract = "PKUNZIP -O D:\\DL20\\DEMO.ZIP FILE_ID.DIZ DESC.SDI >NUL";
  Result result =
      area_.run({"C:\\PCB\\MAIN\\DIR20", "D:\\DL20"}, "", {"FAKE_SIGNAL_ON=" + extract});
  EXPECT_EQ(result.exitStatus, 128 + 15);
  EXPECT_EQ(area_.listing(), kOldListing);
  EXPECT_FALSE(area_.dir().exists("c/PCB/MAIN/DIR20.BAK"));
  EXPECT_FALSE(area_.dir().exists("c/PCB/MAIN/DIR20.TMP"));
  // The double may still be writing FILE_ID.DIZ when the program ends.
  for (const std::string& left : area_.workFiles()) {
    EXPECT_TRUE(left == "FILE_ID.DIZ") << left;
  }
}

// The console does not stop at the last thing the run printed: its last line says the
// run was interrupted, and what became of the listing.
TEST_F(SafetyTest, InterruptSaysWhatBecameOfTheListing) {
  struct Case {
    std::string signalOn;
    std::string lastLine;
  } cases[] = {
      {"PKUNZIP -O D:\\DL20\\DEMO.ZIP FILE_ID.DIZ DESC.SDI >NUL",
       "Interrupted - the listing is unchanged."},
      {"IF EXIST C:\\PCB\\MAIN\\DIR20 DEL C:\\PCB\\MAIN\\DIR20>NUL",
       "Interrupted - the listing is whole."},
  };
  for (const Case& c : cases) {
    Result result = area_.run({"C:\\PCB\\MAIN\\DIR20", "D:\\DL20"}, "",
                              {"FAKE_SIGNAL_ON=" + c.signalOn});
    EXPECT_EQ(result.exitStatus, 128 + 15) << c.signalOn;
    const std::string ending = "\r\n" + c.lastLine + "\r\n";
    EXPECT_TRUE(result.console.ends_with(ending)) << c.signalOn << "\n" << result.console;
  }
}

}  // namespace
}  // namespace korvane::e2e
