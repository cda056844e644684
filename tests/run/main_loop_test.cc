#include "run/main_loop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "platform/command_interpreter.h"
#include "run/context/run_context.h"
#include "support/fake_platform.h"
#include "support/phase_test.h"

namespace korvane {
namespace {

constexpr ShellDialect k4Dos{.is4Dos = true};

const std::string kDemoLine = "DEMO     ZIP       123456  01-05-96  10:15p";
const std::string kDemoExtract =
    "PKUNZIP -O D:\\DL20\\DEMO.ZIP FILE_ID.DIZ DESC.SDI >NUL";
const std::string kProgress = "Working on DEMO.ZIP...     Searching... ";
const std::vector<std::string> kRemovals = {"IF EXIST FILE_ID.DIZ DEL FILE_ID.DIZ >NUL",
                                            "IF EXIST DESC.SDI DEL DESC.SDI >NUL"};

class LoopPassTest : public PhaseTest {
 protected:
  LoopPassTest() {
    onLineRemove(kRemovals[0], "FILE_ID.DIZ");
    onLineRemove(kRemovals[1], "DESC.SDI");
  }

  // Opens FILELIST.TMP holding `fileList` on channel 1 and the scratch output on 2.
  void start(const std::string& fileList) {
    files()["FILELIST.TMP"] = fileList;
    ASSERT_TRUE(context_.channel1.open(fake_.files, "FILELIST.TMP").ok());
    ASSERT_TRUE(context_.channel2.open(fake_.files, kTemp).ok());
  }
  // The archive's extraction line writes these description files.
  void archiveHolds(const std::string& extractLine,
                    std::map<std::string, std::string> descriptions) {
    onLine(extractLine, [this, descriptions] {
      for (const auto& [name, text] : descriptions) files()[name] = text;
    });
  }
  PassOutcome pass() {
    PassOutcome outcome = PassOutcome::kNextPass;
    Status s = runLoopPass(context_, &outcome);
    EXPECT_TRUE(s.ok()) << s.message();
    return outcome;
  }
  // The message of a pass that must fail.
  std::string failedPass() {
    PassOutcome outcome = PassOutcome::kNextPass;
    Status s = runLoopPass(context_, &outcome);
    EXPECT_FALSE(s.ok());
    return s.message();
  }
  std::string scratch() {
    EXPECT_TRUE(context_.channel2.close().ok());
    return files()[kTemp];
  }
};

TEST_F(LoopPassTest, EscBeforeTheLineLeavesItUnread) {
  start(kDemoLine + "\r\n");
  fake_.keys = ScriptedKeys({27});
  EXPECT_EQ(pass(), PassOutcome::kEscPressed);
  EXPECT_TRUE(fake_.interpreter.lines().empty());
  EXPECT_EQ(fake_.console.text(), "");
  EXPECT_TRUE(context_.channel1.isOpen());
  // The next pass still gets the line.
  EXPECT_EQ(pass(), PassOutcome::kNextPass);
  EXPECT_EQ(fake_.console.text(), kProgress + "No descriptions found...   SKIPPED\r\n");
}

TEST_F(LoopPassTest, EndOfTheFileListEndsTheScanAfterOnePoll) {
  start("");
  EXPECT_EQ(pass(), PassOutcome::kAtEnd);
  EXPECT_EQ(fake_.keys.polls(), 1);
  EXPECT_TRUE(fake_.interpreter.lines().empty());
  EXPECT_EQ(fake_.console.text(), "");
}

TEST_F(LoopPassTest, EscIsSeenEvenWhenTheFileListIsAtItsEnd) {
  start("");
  fake_.keys = ScriptedKeys({27});
  EXPECT_EQ(pass(), PassOutcome::kEscPressed);
}

TEST_F(LoopPassTest, RejectedLinesEndThePassSilently) {
  context_.nameIndex.add("DEMO.ZIP");
  const std::string lines[] = {
      " Volume in drive D is FILES",
      " Directory of D:\\DL20",
      "",
      ".            <DIR>        01-05-96  10:15p",
      "ARCHIVE  ZIP <DIR>        01-05-96  10:15p",
      "README   TXT        1,024  01-05-96  10:15p",
      "NOTES               1,024  01-05-96  10:15p",
      kDemoLine,  // already listed
      "demo     zip       123456  01-05-96  10:15p",
      "        4 file(s)        214,919 bytes",
  };
  std::string fileList;
  for (const std::string& line : lines) fileList += line + "\r\n";
  start(fileList);
  for (const std::string& line : lines) EXPECT_EQ(pass(), PassOutcome::kNextPass) << line;
  EXPECT_EQ(pass(), PassOutcome::kAtEnd);
  EXPECT_EQ(fake_.console.text(), "");
  EXPECT_TRUE(fake_.interpreter.lines().empty());
  EXPECT_EQ(scratch(), "");
}

TEST_F(LoopPassTest, AcceptedLineGoesThroughExtractionAndImport) {
  start(kDemoLine + "\r\n");
  archiveHolds(kDemoExtract, {{"FILE_ID.DIZ", "DEMO TOOL 1.0\r\nEasy to use\r\n"}});
  EXPECT_EQ(pass(), PassOutcome::kNextPass);
  EXPECT_EQ(fake_.console.text(),
            kProgress + "FILE_ID.DIZ found...       SUCCESSFUL\r\n");
  EXPECT_EQ(fake_.interpreter.lines(),
            (std::vector<std::string>{kRemovals[0], kRemovals[1], kDemoExtract,
                                      kRemovals[0], kRemovals[1]}));
  EXPECT_EQ(context_.entriesAdded, 1);
  EXPECT_FALSE(context_.channel3.isOpen());
  EXPECT_FALSE(files().contains("FILE_ID.DIZ"));
  EXPECT_EQ(pass(), PassOutcome::kAtEnd);
  EXPECT_EQ(scratch(), "DEMO.ZIP       123456  01-05-96  DEMO TOOL 1.0\r\n" +
                           std::string(31, ' ') + "| Easy to use\r\n");
}

TEST_F(LoopPassTest, LineIsCutByTheColumnsOfTheDialect) {
  context_.dialect = k4Dos;
  start("DEMO     ZIP   123456   1-05-96  10:15p\r\n");
  archiveHolds("*" + kDemoExtract, {{"DESC.SDI", "FROM THE SDI\r\n"}});
  EXPECT_EQ(pass(), PassOutcome::kNextPass);
  EXPECT_EQ(fake_.console.text(),
            kProgress + "DESC.SDI found...          SUCCESSFUL\r\n");
  EXPECT_EQ(scratch(), "DEMO.ZIP       123456  01-05-96  FROM THE SDI\r\n");
}

TEST_F(LoopPassTest, SkippedArchiveIsFollowedByTheNext) {
  const std::string oldLine = "OLD      ARJ        54321  01-04-96  10:15p";
  const std::string oldExtract = "ARJ E D:\\DL20\\OLD.ARJ FILE_ID.DIZ DESC.SDI >NUL";
  start(oldLine + "\r\n" + kDemoLine + "\r\n");
  archiveHolds(kDemoExtract, {{"FILE_ID.DIZ", "DEMO TOOL\r\n"}});
  EXPECT_EQ(pass(), PassOutcome::kNextPass);
  EXPECT_EQ(pass(), PassOutcome::kNextPass);
  EXPECT_EQ(pass(), PassOutcome::kAtEnd);
  EXPECT_EQ(
      fake_.console.text(),
      "Working on OLD.ARJ...      Searching... No descriptions found...   SKIPPED\r\n" +
          kProgress + "FILE_ID.DIZ found...       SUCCESSFUL\r\n");
  EXPECT_EQ(
      fake_.interpreter.lines(),
      (std::vector<std::string>{kRemovals[0], kRemovals[1], oldExtract, kRemovals[0],
                                kRemovals[1], kDemoExtract, kRemovals[0], kRemovals[1]}));
  EXPECT_EQ(context_.entriesAdded, 1);
  EXPECT_EQ(scratch(), "DEMO.ZIP       123456  01-05-96  DEMO TOOL\r\n");
}

TEST_F(LoopPassTest, ArchivesAheadAreAnnouncedOnceBeforeTheirTurn) {
  context_.nameIndex.add("DEMO.ZIP");
  const std::string oldLine = "OLD      ARJ        54321  01-04-96  10:15p";
  const std::string oldExtract = "ARJ E D:\\DL20\\OLD.ARJ FILE_ID.DIZ DESC.SDI >NUL";
  const std::string newLine = "NEW      LZH        54321  01-04-96  10:15p";
  const std::string newExtract = "LHA E D:\\DL20\\NEW.LZH FILE_ID.DIZ DESC.SDI >NUL";
  // Listed already, not an archive, a name an outside interpreter would split:
  // none is announced.
  start(kDemoLine + "\r\n" + oldLine + "\r\nREADME   TXT   1,024  01-05-96  10:15p\r\n" +
        "A&B      ZIP        54321  01-04-96  10:15p\r\n" + newLine + "\r\n");
  EXPECT_EQ(pass(), PassOutcome::kNextPass);
  EXPECT_EQ(fake_.interpreter.prefetched(),
            (std::vector<std::string>{oldExtract, newExtract}));
  EXPECT_TRUE(fake_.interpreter.lines().empty());
  while (pass() != PassOutcome::kAtEnd) {
  }
  EXPECT_EQ(fake_.interpreter.prefetched(),
            (std::vector<std::string>{oldExtract, newExtract}));
  EXPECT_EQ(std::count(fake_.interpreter.lines().begin(), fake_.interpreter.lines().end(),
                       newExtract),
            1);
}

// An interpreter that reads nothing ahead is told of nothing ahead, and runs the same
// lines in the same order.
TEST_F(LoopPassTest, NothingIsAnnouncedToAnInterpreterThatReadsNothingAhead) {
  context_.nameIndex.add("DEMO.ZIP");
  const std::string oldExtract = "ARJ E D:\\DL20\\OLD.ARJ FILE_ID.DIZ DESC.SDI >NUL";
  const std::string newExtract = "LHA E D:\\DL20\\NEW.LZH FILE_ID.DIZ DESC.SDI >NUL";
  fake_.interpreter.setReadsAhead(false);
  start(kDemoLine + "\r\nOLD      ARJ        54321  01-04-96  10:15p\r\n" +
        "NEW      LZH        54321  01-04-96  10:15p\r\n");
  while (pass() != PassOutcome::kAtEnd) {
  }
  EXPECT_TRUE(fake_.interpreter.prefetched().empty());
  EXPECT_EQ(fake_.interpreter.lines(),
            (std::vector<std::string>{kRemovals[0], kRemovals[1], oldExtract,
                                      kRemovals[0], kRemovals[1], newExtract}));
}

TEST_F(LoopPassTest, EscDuringTheImportStopsWithTheDescriptionOpen) {
  start(kDemoLine + "\r\n");
  archiveHolds(kDemoExtract, {{"FILE_ID.DIZ", "DEMO TOOL\r\n"}});
  fake_.keys = ScriptedKeys({0, 0, 27});  // the pass's poll, the first byte's, then ESC
  EXPECT_EQ(pass(), PassOutcome::kEscPressed);
  EXPECT_TRUE(context_.channel3.isOpen());
  EXPECT_EQ(context_.entriesAdded, 0);
  EXPECT_EQ(fake_.console.text(), kProgress + "FILE_ID.DIZ found...       ");
  EXPECT_EQ(fake_.interpreter.lines(),
            (std::vector<std::string>{kRemovals[0], kRemovals[1], kDemoExtract}));
  EXPECT_EQ(scratch(), "");
}

TEST_F(LoopPassTest, ReadFailureAtTheEndTestIsReturned) {
  start(kDemoLine + "\r\n");
  fake_.files.failOn(FileOperation::kRead, "FILELIST.TMP",
                     "reading FILELIST.TMP: Input/output error");
  EXPECT_EQ(failedPass(), "reading FILELIST.TMP: Input/output error");
  EXPECT_TRUE(fake_.interpreter.lines().empty());
}

TEST_F(LoopPassTest, ReadFailureWithinTheLineIsReturned) {
  start(kDemoLine + "\r\n");
  fake_.files.failOn(FileOperation::kRead, "FILELIST.TMP",
                     "reading FILELIST.TMP: Input/output error", 10);
  EXPECT_EQ(failedPass(), "reading FILELIST.TMP: Input/output error");
  EXPECT_TRUE(fake_.interpreter.lines().empty());
  EXPECT_EQ(fake_.console.text(), "");
}

TEST_F(LoopPassTest, ExtractionThatCannotRunIsReturned) {
  start(kDemoLine + "\r\n");
  onLine(kDemoExtract, [] { return Status::Failure("out of memory", kOutOfMemory); });
  EXPECT_EQ(failedPass(), "out of memory");
  EXPECT_FALSE(context_.channel3.isOpen());
}

TEST_F(LoopPassTest, ScratchOutputThatCannotBeWrittenIsReturned) {
  start(kDemoLine + "\r\n");
  archiveHolds(kDemoExtract, {{"FILE_ID.DIZ", "DEMO TOOL\r\n"}});
  fake_.files.failOn(FileOperation::kWrite, kTemp,
                     "writing C:\\PCB\\MAIN\\DIR20.TMP: No space left on device");
  EXPECT_EQ(failedPass(), "writing C:\\PCB\\MAIN\\DIR20.TMP: No space left on device");
}

}  // namespace
}  // namespace korvane
