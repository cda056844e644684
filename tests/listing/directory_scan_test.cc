/*
 * Runs captureDirectory and scanNextLine against a fake platform in which scripted command lines,
 * a map of file contents and scripted keys stand in for shell, disk and keyboard. captureDirectory
 * sends DIR into FILELIST.TMP and opens that file on channel 1 and the scratch output on channel
 * 2. scanNextLine then takes a line per call from channel 1 and, for a new archive, extracts its
 * description and writes the entry to channel 2. Both work on one RunContext, so the tests set its
 * fields first and inspect channels, counters and console afterwards.
 */
#include "listing/directory_scan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "platform/command_interpreter.h"
#include "run/run_context.h"
#include "support/fake_platform.h"
#include "support/phase_test.h"

namespace korvane {
namespace {

const std::string kPlainDir = "DIR D:\\DL20\\ >FILELIST.TMP";
// In 4DOS a leading asterisk bypasses any alias of that name, so a user's own DIR alias cannot
// change the columns that the scan cuts by.
const std::string k4DosDir = "*DIR/E/H/K/M/OA/Z D:\\DL20\\ >FILELIST.TMP";
const std::string kBanner =
    "*** Working ***  Press <ESC> to ABORT processing at any time...\r\n\r\n";

constexpr ShellDialect kPlain{};
constexpr ShellDialect kWindows95{.isWindows95 = true};
constexpr ShellDialect k4Dos{.is4Dos = true};
// Both flags can be set together; the 4DOS form of the command then wins, as the dialect table
// below expects.
constexpr ShellDialect kBoth{.isWindows95 = true, .is4Dos = true};

// captureDirectory

class CaptureDirectoryTest : public PhaseTest {};

TEST_F(CaptureDirectoryTest, RunsDirOpensBothChannelsAndPrintsTheBanner) {
  std::vector<std::string> scratchAtDir;
  onLine(kPlainDir, [&] {
    // Sampled while DIR is running: FILELIST.TMP must be registered before the command starts,
    // whereas the scratch output joins the list only later.
    scratchAtDir = fake_.interrupts.scratchFiles();
    files()["FILELIST.TMP"] = "DEMO     ZIP       123456  01-05-96  10:15p\r\n";
  });
  // Old content makes the last check meaningful: opening channel 2 has to empty the file, not
  // append to it.
  files()[kTemp] = "left from an earlier run\r\n";
  bool opened = false;
  ASSERT_TRUE(captureDirectory(context_, &opened).ok());
  EXPECT_TRUE(opened);
  EXPECT_EQ(fake_.interpreter.lines(), (std::vector<std::string>{kPlainDir}));
  EXPECT_EQ(scratchAtDir, (std::vector<std::string>{"FILELIST.TMP"}));
  EXPECT_EQ(fake_.interrupts.scratchFiles(),
            (std::vector<std::string>{"FILELIST.TMP", kTemp}));
  EXPECT_EQ(fake_.console.text(), kBanner);
  ASSERT_TRUE(context_.channel1.isOpen());
  std::string line;
  ASSERT_TRUE(context_.channel1.readTextLine(&line).ok());
  EXPECT_EQ(line, "DEMO     ZIP       123456  01-05-96  10:15p");
  ASSERT_TRUE(context_.channel2.isOpen());
  ASSERT_TRUE(context_.channel2.close().ok());
  EXPECT_EQ(files()[kTemp], "");  // emptied, though nothing was written
}

TEST_F(CaptureDirectoryTest, DirCommandFollowsTheDialect) {
  struct Case {
    const char* what;
    ShellDialect dialect;
    std::string line;
  } cases[] = {
      {"plain", kPlain, kPlainDir},
      {"Windows 95", kWindows95, kPlainDir},
      {"4DOS", k4Dos, k4DosDir},
      {"both", kBoth, k4DosDir},
  };
  for (const Case& c : cases) {
    // A fresh platform and context per row keep interpreter.lines() down to the one command of
    // that row.
    FakePlatform fake;
    RunContext context(fake.platform);
    context.diskDir = kDiskDir;
    context.tempPath = kTemp;
    context.dialect = c.dialect;
    // No DIR output is scripted here, so the file must exist beforehand; without it the call would
    // end in the listing report and leave opened false.
    fake.files.files["FILELIST.TMP"] = "";
    bool opened = false;
    ASSERT_TRUE(captureDirectory(context, &opened).ok()) << c.what;
    EXPECT_TRUE(opened) << c.what;
    EXPECT_EQ(fake.interpreter.lines(), (std::vector<std::string>{c.line})) << c.what;
  }
}

TEST_F(CaptureDirectoryTest, ListingWithoutFinalLineEndGetsOneBeforeTheNewEntries) {
  files()["FILELIST.TMP"] = "";
  // The old listing stops in mid-line, so the scratch output has to begin with CR LF, or the first
  // new entry would be joined to that last line.
  context_.listingEndsWithoutLineEnd = true;
  bool opened = false;
  ASSERT_TRUE(captureDirectory(context_, &opened).ok());
  ASSERT_TRUE(context_.channel2.close().ok());
  EXPECT_EQ(files()[kTemp], "\r\n");
}

TEST_F(CaptureDirectoryTest, FileListThatCannotBeOpenedGivesTheListingReport) {
  // DIR wrote nothing.
  bool opened = true;
  // A file that cannot be opened is not a failed status: the call returns ok, prints its report
  // and tells the caller through opened alone.
  ASSERT_TRUE(captureDirectory(context_, &opened).ok());
  EXPECT_FALSE(opened);
  EXPECT_EQ(fake_.console.text(),
            "<BEL>\r\n"
            "ERROR! Could not open the PCBoard File Listing you specified...\r\n\r\n"
            "Listing Specified: C:\\PCB\\MAIN\\DIR20\r\n\r\n"
            "Please make sure the path\\filename is correct and run again...\r\n\r\n");
  EXPECT_FALSE(context_.channel1.isOpen());
  EXPECT_FALSE(context_.channel2.isOpen());
  // The file list is opened first, so a failure there leaves the scratch output neither created
  // nor registered for removal.
  EXPECT_FALSE(files().contains(kTemp));
  EXPECT_EQ(fake_.interrupts.scratchFiles(), (std::vector<std::string>{"FILELIST.TMP"}));
}

TEST_F(CaptureDirectoryTest, ScratchOutputThatCannotBeOpenedGivesTheTempReport) {
  files()["FILELIST.TMP"] = "";
  fake_.files.failOn(FileOperation::kOpenForWriting, kTemp,
                     "opening C:\\PCB\\MAIN\\DIR20.TMP: Read-only file system");
  // Starts as true so that the check for false proves the call itself cleared it.
  bool opened = true;
  ASSERT_TRUE(captureDirectory(context_, &opened).ok());
  EXPECT_FALSE(opened);
  EXPECT_EQ(fake_.console.text(),
            "<BEL>\r\n"
            "ERROR! Could not open temporary output file for processing...\r\n\r\n"
            "Temporary File: C:\\PCB\\MAIN\\DIR20.TMP\r\n\r\n"
            "Please try to correct the problem and run again...\r\n\r\n");
  EXPECT_FALSE(context_.channel2.isOpen());
  // DIR has already run when the scratch output fails to open, and its FILELIST.TMP is left on the
  // disk.
  EXPECT_EQ(fake_.interpreter.lines(), (std::vector<std::string>{kPlainDir}));
  EXPECT_TRUE(files().contains("FILELIST.TMP"));
}

TEST_F(CaptureDirectoryTest, DirThatCannotRunIsReturned) {
  onLine(kPlainDir,
         [] { return Status::Failure("no interpreter", kIllegalFunctionCall); });
  // With the file list present, a closed channel 1 can only come from the failed command, not from
  // a missing file.
  files()["FILELIST.TMP"] = "";
  bool opened = true;
  Status s = captureDirectory(context_, &opened);
  EXPECT_EQ(s.message(), "no interpreter");
  EXPECT_FALSE(opened);
  EXPECT_FALSE(context_.channel1.isOpen());
  EXPECT_EQ(fake_.console.text(), "");
}

TEST_F(CaptureDirectoryTest, FailedWriteOfTheLineEndIsReturned) {
  files()["FILELIST.TMP"] = "";
  context_.listingEndsWithoutLineEnd = true;
  // The write fails inside captureDirectory rather than at a later close. The empty console also
  // shows the order of steps: the banner is printed only after the line end has been written.
  fake_.files.failOn(FileOperation::kWrite, kTemp,
                     "writing C:\\PCB\\MAIN\\DIR20.TMP: No space left on device");
  bool opened = false;
  Status s = captureDirectory(context_, &opened);
  EXPECT_EQ(s.message(), "writing C:\\PCB\\MAIN\\DIR20.TMP: No space left on device");
  EXPECT_EQ(fake_.console.text(), "");
}

// scanNextLine

const std::string kDemoLine = "DEMO     ZIP       123456  01-05-96  10:15p";
const std::string kDemoExtract =
    "PKUNZIP -O D:\\DL20\\DEMO.ZIP FILE_ID.DIZ DESC.SDI >NUL";
// Name and dots are padded so that "Searching" starts in column 28: DEMO.ZIP is followed by five
// blanks, the shorter OLD.ARJ by six.
const std::string kProgress = "Working on DEMO.ZIP...     Searching... ";
// These run before an extraction, so that a description left by an earlier archive is not taken
// for this one's, and again after a successful import.
const std::vector<std::string> kRemovals = {"IF EXIST FILE_ID.DIZ DEL FILE_ID.DIZ >NUL",
                                            "IF EXIST DESC.SDI DEL DESC.SDI >NUL"};

class ScanNextLineTest : public PhaseTest {
 protected:
  // The fake shell has no DEL of its own, so the two removal lines are scripted to take the files
  // out of the map.
  ScanNextLineTest() {
    onLineRemove(kRemovals[0], "FILE_ID.DIZ");
    onLineRemove(kRemovals[1], "DESC.SDI");
  }

  // Opens FILELIST.TMP holding `fileList` on channel 1 and the scratch output on 2.
  void start(const std::string& fileList) {
    files()["FILELIST.TMP"] = fileList;
    // ASSERT macros return from the enclosing function without a value, which is why this helper
    // is void.
    ASSERT_TRUE(context_.channel1.open(fake_.files, "FILELIST.TMP").ok());
    ASSERT_TRUE(context_.channel2.open(fake_.files, kTemp).ok());
  }
  // The archive's extraction line writes these description files.
  void archiveHolds(const std::string& extractLine,
                    std::map<std::string, std::string> descriptions) {
    // The descriptions are captured by value because the callback runs during a later pass, after
    // archiveHolds has returned.
    onLine(extractLine, [this, descriptions] {
      for (const auto& [name, text] : descriptions) files()[name] = text;
    });
  }
  PassOutcome pass() {
    PassOutcome outcome = PassOutcome::kNextPass;
    Status s = scanNextLine(context_, &outcome);
    EXPECT_TRUE(s.ok()) << s.message();
    return outcome;
  }
  // The message of a pass that must fail.
  std::string failedPass() {
    PassOutcome outcome = PassOutcome::kNextPass;
    Status s = scanNextLine(context_, &outcome);
    EXPECT_FALSE(s.ok());
    return s.message();
  }
  // Closes channel 2 before comparing, so that everything written has reached the file. Call it
  // last, since a further pass would have no open output.
  std::string scratch() {
    EXPECT_TRUE(context_.channel2.close().ok());
    return files()[kTemp];
  }
};

TEST_F(ScanNextLineTest, EscBeforeTheLineLeavesItUnread) {
  start(kDemoLine + "\r\n");
  // The script holds a single ESC; once it is used up, polls report no key, which lets the second
  // pass go on.
  fake_.keys = ScriptedKeys({27});
  EXPECT_EQ(pass(), PassOutcome::kEscPressed);
  EXPECT_TRUE(fake_.interpreter.lines().empty());
  EXPECT_EQ(fake_.console.text(), "");
  EXPECT_TRUE(context_.channel1.isOpen());
  // The next pass still gets the line.
  EXPECT_EQ(pass(), PassOutcome::kNextPass);
  // Nothing is scripted for the extraction, so it leaves no description file. That counts as a
  // skipped archive and the outcome is still kNextPass.
  EXPECT_EQ(fake_.console.text(), kProgress + "No descriptions found...   SKIPPED\r\n");
}

TEST_F(ScanNextLineTest, EndOfTheFileListEndsTheScanAfterOnePoll) {
  start("");
  EXPECT_EQ(pass(), PassOutcome::kAtEnd);
  // The key is polled before the end test, and just once, even when there is no line to read.
  EXPECT_EQ(fake_.keys.polls(), 1);
  EXPECT_TRUE(fake_.interpreter.lines().empty());
  EXPECT_EQ(fake_.console.text(), "");
}

TEST_F(ScanNextLineTest, EscIsSeenEvenWhenTheFileListIsAtItsEnd) {
  start("");
  // Since the poll comes first, an empty file list gives kEscPressed here and not kAtEnd.
  fake_.keys = ScriptedKeys({27});
  EXPECT_EQ(pass(), PassOutcome::kEscPressed);
}

TEST_F(ScanNextLineTest, RejectedLinesEndThePassSilently) {
  // Makes the otherwise acceptable DEMO.ZIP line a duplicate. The lower-case line is rejected too,
  // so the name must be upper-cased before the exact lookup.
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
  // A rejected line uses up a whole pass instead of being skipped within one: ten lines take ten
  // passes, and the eleventh finds the end.
  for (const std::string& line : lines) EXPECT_EQ(pass(), PassOutcome::kNextPass) << line;
  EXPECT_EQ(pass(), PassOutcome::kAtEnd);
  EXPECT_EQ(fake_.console.text(), "");
  EXPECT_TRUE(fake_.interpreter.lines().empty());
  EXPECT_EQ(scratch(), "");
}

TEST_F(ScanNextLineTest, AcceptedLineGoesThroughExtractionAndImport) {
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
  // The first description line becomes the entry, with size and date copied from the DIR line; the
  // second becomes a continuation whose text starts in the same column, 34.
  EXPECT_EQ(scratch(), "DEMO.ZIP       123456  01-05-96  DEMO TOOL 1.0\r\n" +
                           std::string(31, ' ') + "| Easy to use\r\n");
}

TEST_F(ScanNextLineTest, LineIsCutByTheColumnsOfTheDialect) {
  context_.dialect = k4Dos;
  // Under 4DOS the size ends in column 21 instead of 25 and the date field starts in column 24
  // instead of 28. The blank before 1-05-96 belongs to that field and comes out as a zero, giving
  // 01-05-96.
  start("DEMO     ZIP   123456   1-05-96  10:15p\r\n");
  archiveHolds("*" + kDemoExtract, {{"DESC.SDI", "FROM THE SDI\r\n"}});
  EXPECT_EQ(pass(), PassOutcome::kNextPass);
  EXPECT_EQ(fake_.console.text(),
            kProgress + "DESC.SDI found...          SUCCESSFUL\r\n");
  EXPECT_EQ(scratch(), "DEMO.ZIP       123456  01-05-96  FROM THE SDI\r\n");
}

TEST_F(ScanNextLineTest, SkippedArchiveIsFollowedByTheNext) {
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
  // A skipped archive has no removals after it: the pair behind the OLD.ARJ extraction is the one
  // that precedes DEMO.ZIP.
  EXPECT_EQ(
      fake_.interpreter.lines(),
      (std::vector<std::string>{kRemovals[0], kRemovals[1], oldExtract, kRemovals[0],
                                kRemovals[1], kDemoExtract, kRemovals[0], kRemovals[1]}));
  EXPECT_EQ(context_.entriesAdded, 1);
  EXPECT_EQ(scratch(), "DEMO.ZIP       123456  01-05-96  DEMO TOOL\r\n");
}

TEST_F(ScanNextLineTest, ArchivesAheadAreAnnouncedOnceBeforeTheirTurn) {
  context_.nameIndex.add("DEMO.ZIP");
  const std::string oldLine = "OLD      ARJ        54321  01-04-96  10:15p";
  const std::string oldExtract = "ARJ E D:\\DL20\\OLD.ARJ FILE_ID.DIZ DESC.SDI >NUL";
  const std::string newLine = "NEW      LZH        54321  01-04-96  10:15p";
  const std::string newExtract = "LHA E D:\\DL20\\NEW.LZH FILE_ID.DIZ DESC.SDI >NUL";
  // Listed already, not an archive, a name an outside interpreter would split:
  // none is announced.
  start(kDemoLine + "\r\n" + oldLine + "\r\nREADME   TXT   1,024  01-05-96  10:15p\r\n" +
        "A&B      ZIP        54321  01-04-96  10:15p\r\n" + newLine + "\r\n");
  // This pass only consumes the DEMO.ZIP line, which is already listed, yet it looks through the
  // rest of the file list and announces both usable archives.
  EXPECT_EQ(pass(), PassOutcome::kNextPass);
  EXPECT_EQ(fake_.interpreter.prefetched(),
            (std::vector<std::string>{oldExtract, newExtract}));
  // Announcing a line does not run it; the interpreter sees it as a command only when its own pass
  // comes.
  EXPECT_TRUE(fake_.interpreter.lines().empty());
  while (pass() != PassOutcome::kAtEnd) {
  }
  EXPECT_EQ(fake_.interpreter.prefetched(),
            (std::vector<std::string>{oldExtract, newExtract}));
  // The announced extraction is still run in its turn, and exactly once.
  EXPECT_EQ(std::count(fake_.interpreter.lines().begin(), fake_.interpreter.lines().end(),
                       newExtract),
            1);
}

TEST_F(ScanNextLineTest, EscDuringTheImportStopsWithTheDescriptionOpen) {
  start(kDemoLine + "\r\n");
  archiveHolds(kDemoExtract, {{"FILE_ID.DIZ", "DEMO TOOL\r\n"}});
  fake_.keys = ScriptedKeys({0, 0, 27});  // the pass's poll, the first byte's, then ESC
  EXPECT_EQ(pass(), PassOutcome::kEscPressed);
  // On ESC the pass leaves channel 3 open and the removals unrun, so closing and cleaning up fall
  // to whoever handles that outcome.
  EXPECT_TRUE(context_.channel3.isOpen());
  // The counter goes up only after a finished import. ESC arrives at the second byte, before a
  // full description line has been read, so the scratch output is empty as well.
  EXPECT_EQ(context_.entriesAdded, 0);
  EXPECT_EQ(fake_.console.text(), kProgress + "FILE_ID.DIZ found...       ");
  EXPECT_EQ(fake_.interpreter.lines(),
            (std::vector<std::string>{kRemovals[0], kRemovals[1], kDemoExtract}));
  EXPECT_EQ(scratch(), "");
}

TEST_F(ScanNextLineTest, ReadFailureAtTheEndTestIsReturned) {
  start(kDemoLine + "\r\n");
  fake_.files.failOn(FileOperation::kRead, "FILELIST.TMP",
                     "reading FILELIST.TMP: Input/output error");
  EXPECT_EQ(failedPass(), "reading FILELIST.TMP: Input/output error");
  EXPECT_TRUE(fake_.interpreter.lines().empty());
}

TEST_F(ScanNextLineTest, ReadFailureWithinTheLineIsReturned) {
  start(kDemoLine + "\r\n");
  // The extra argument delays the failure until part of the line has been read, so the end test
  // passes and the error comes from the line read.
  fake_.files.failOn(FileOperation::kRead, "FILELIST.TMP",
                     "reading FILELIST.TMP: Input/output error", 10);
  EXPECT_EQ(failedPass(), "reading FILELIST.TMP: Input/output error");
  EXPECT_TRUE(fake_.interpreter.lines().empty());
  EXPECT_EQ(fake_.console.text(), "");
}

TEST_F(ScanNextLineTest, ExtractionThatCannotRunIsReturned) {
  start(kDemoLine + "\r\n");
  // A command that cannot run ends the pass with its status, unlike an extraction that merely
  // yields no description, which is skipped.
  onLine(kDemoExtract, [] { return Status::Failure("out of memory", kOutOfMemory); });
  EXPECT_EQ(failedPass(), "out of memory");
  EXPECT_FALSE(context_.channel3.isOpen());
}

TEST_F(ScanNextLineTest, ScratchOutputThatCannotBeWrittenIsReturned) {
  start(kDemoLine + "\r\n");
  archiveHolds(kDemoExtract, {{"FILE_ID.DIZ", "DEMO TOOL\r\n"}});
  // The write error surfaces from the pass that wrote the entry, without waiting for channel 2 to
  // be closed.
  fake_.files.failOn(FileOperation::kWrite, kTemp,
                     "writing C:\\PCB\\MAIN\\DIR20.TMP: No space left on device");
  EXPECT_EQ(failedPass(), "writing C:\\PCB\\MAIN\\DIR20.TMP: No space left on device");
}

}  // namespace
}  // namespace korvane
