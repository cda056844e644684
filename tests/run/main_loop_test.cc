/*
 * Drives runLoopPass over an in-memory FILELIST.TMP and checks what single passes, and then whole
 * loops of passes, do. A test opens the channels with start(), registers what an extraction line
 * writes with archiveHolds(), and calls pass() or failedPass() for one step of the list at a time.
 * Channel 1 supplies the lines, channel 3 the extracted description, and channel 2 takes the
 * entries that scratch() reads back, so scratch() comes after the last pass. The second half runs
 * one area twice, as text and through records, and compares the two results.
 */
#include "run/main_loop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/command_interpreter.h"
#include "run/context/run_context.h"
#include "support/fake_platform.h"
#include "support/local_time.h"
#include "support/phase_test.h"
#include "support/records_in_memory.h"

namespace korvane {
namespace {

constexpr ShellDialect k4Dos{.is4Dos = true};

// The columns matter: the name starts in column 1, the extension in 10, the size ends in 25 and
// the date starts in 28. The default dialect cuts the line at these places.
const std::string kDemoLine = "DEMO     ZIP       123456  01-05-96  10:15p";
const std::string kDemoExtract =
    "PKUNZIP -O D:\\DL20\\DEMO.ZIP FILE_ID.DIZ DESC.SDI >NUL";
// Each part of the progress line is padded to 27 columns: "Working on DEMO.ZIP..." has 22
// characters and gets 5 blanks, while "Working on OLD.ARJ..." has 21 and gets 6. The "found..."
// texts below follow the same width.
const std::string kProgress = "Working on DEMO.ZIP...     Searching... ";
// A pass runs both lines before an extraction, so that a leftover description can't be taken for
// this archive's, and again after a successful import. A skipped archive or an ESC leaves out the
// second pair.
const std::vector<std::string> kRemovals = {"IF EXIST FILE_ID.DIZ DEL FILE_ID.DIZ >NUL",
                                            "IF EXIST DESC.SDI DEL DESC.SDI >NUL"};

class LoopPassTest : public PhaseTest {
 protected:
  // The fake interpreter has to be told what a line does. With these two hooks the removal lines
  // really take the description files out of files(), so one archive's text doesn't reach the
  // next.
  LoopPassTest() {
    onLineRemove(kRemovals[0], "FILE_ID.DIZ");
    onLineRemove(kRemovals[1], "DESC.SDI");
  }

  // Opens FILELIST.TMP holding `fileList` on channel 1 and the scratch output on 2.
  void start(const std::string& fileList) {
    // The list has to be in files() before channel 1 opens it.
    files()["FILELIST.TMP"] = fileList;
    ASSERT_TRUE(context_.channel1.open(fake_.files, "FILELIST.TMP").ok());
    ASSERT_TRUE(context_.channel2.open(fake_.files, kTemp).ok());
  }
  // The archive's extraction line writes these description files.
  void archiveHolds(const std::string& extractLine,
                    std::map<std::string, std::string> descriptions) {
    // The map is captured by value because the hook runs later, inside pass(), when the argument
    // of archiveHolds() is gone.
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
    // The outcome is dropped here, since a failed pass is judged by its message alone.
    PassOutcome outcome = PassOutcome::kNextPass;
    Status s = runLoopPass(context_, &outcome);
    EXPECT_FALSE(s.ok());
    return s.message();
  }
  std::string scratch() {
    // Channel 2 is closed before its file is looked at, so a test can't write further entries
    // after calling this.
    EXPECT_TRUE(context_.channel2.close().ok());
    return files()[kTemp];
  }
};

TEST_F(LoopPassTest, EscBeforeTheLineLeavesItUnread) {
  start(kDemoLine + "\r\n");
  // 27 is the code of ESC. The script holds just this one key, so the poll of the second pass
  // finds none and the line that was left unread is processed.
  fake_.keys = ScriptedKeys({27});
  EXPECT_EQ(pass(), PassOutcome::kEscPressed);
  EXPECT_TRUE(fake_.interpreter.lines().empty());
  EXPECT_EQ(fake_.console.text(), "");
  EXPECT_TRUE(context_.channel1.isOpen());
  // The next pass still gets the line.
  EXPECT_EQ(pass(), PassOutcome::kNextPass);
  // No hook was set for the extraction line, so it writes no description file and the archive ends
  // as SKIPPED rather than as a failure.
  EXPECT_EQ(fake_.console.text(), kProgress + "No descriptions found...   SKIPPED\r\n");
}

TEST_F(LoopPassTest, EndOfTheFileListEndsTheScanAfterOnePoll) {
  start("");
  EXPECT_EQ(pass(), PassOutcome::kAtEnd);
  // One poll shows the order within a pass: the keyboard is asked first, then the end of the list
  // is tested, and nothing is polled after that.
  EXPECT_EQ(fake_.keys.polls(), 1);
  EXPECT_TRUE(fake_.interpreter.lines().empty());
  EXPECT_EQ(fake_.console.text(), "");
}

TEST_F(LoopPassTest, EscIsSeenEvenWhenTheFileListIsAtItsEnd) {
  // The list is empty, so both outcomes would apply; ESC wins because its poll comes before the
  // end test.
  start("");
  fake_.keys = ScriptedKeys({27});
  EXPECT_EQ(pass(), PassOutcome::kEscPressed);
}

TEST_F(LoopPassTest, RejectedLinesEndThePassSilently) {
  context_.nameIndex.add("DEMO.ZIP");
  // Each line fails for its own reason: headings, an empty line, folders (one with an archive's
  // extension), files that are no archive, a name already in the index in upper and in lower case,
  // and the totals line.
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
  // A rejected line uses up a whole pass, the empty one included, so ten lines take ten passes and
  // the eleventh reports the end. An empty line must not be mistaken for the end of the list.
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
  // The order is the contract: clear old descriptions, extract, import, clear again. The second
  // removal has to wait until channel 3 is closed, as the file is still being read before that.
  EXPECT_EQ(fake_.interpreter.lines(),
            (std::vector<std::string>{kRemovals[0], kRemovals[1], kDemoExtract,
                                      kRemovals[0], kRemovals[1]}));
  EXPECT_EQ(context_.entriesAdded, 1);
  EXPECT_FALSE(context_.channel3.isOpen());
  EXPECT_FALSE(files().contains("FILE_ID.DIZ"));
  EXPECT_EQ(pass(), PassOutcome::kAtEnd);
  // The fields before the text take 33 columns: 21 up to the end of the size, 2 blanks, 8 for the
  // date and 2 blanks. A continuation line reaches the same column with 31 blanks and "| ".
  EXPECT_EQ(scratch(), "DEMO.ZIP       123456  01-05-96  DEMO TOOL 1.0\r\n" +
                           std::string(31, ' ') + "| Easy to use\r\n");
}

TEST_F(LoopPassTest, LineIsCutByTheColumnsOfTheDialect) {
  context_.dialect = k4Dos;
  // Here the size ends in column 21 and the date field starts in 24, four columns to the left of
  // the default layout. Its leading blank becomes a zero, so " 1-05-96" is written as 01-05-96.
  start("DEMO     ZIP   123456   1-05-96  10:15p\r\n");
  // Under 4DOS a leading "*" keeps an alias from replacing the command, so the expected line
  // differs from the default one by that character. This case also covers DESC.SDI as the source
  // of the text.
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
  // The removals that follow the extraction of OLD.ARJ belong to the pass for DEMO.ZIP. The last
  // pair is the cleanup after the successful import.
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
  // This pass rejects DEMO.ZIP, yet it already announces the archives further down. Looking ahead
  // therefore doesn't depend on the current line being accepted.
  EXPECT_EQ(pass(), PassOutcome::kNextPass);
  EXPECT_EQ(fake_.interpreter.prefetched(),
            (std::vector<std::string>{oldExtract, newExtract}));
  // An announcement is not an execution: the extraction lines are known to the interpreter, but
  // none has been run yet.
  EXPECT_TRUE(fake_.interpreter.lines().empty());
  while (pass() != PassOutcome::kAtEnd) {
  }
  // Later passes see the same lines again while looking ahead, and must not announce them a second
  // time.
  EXPECT_EQ(fake_.interpreter.prefetched(),
            (std::vector<std::string>{oldExtract, newExtract}));
  // The announced extraction still runs in its own turn, exactly once.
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
  // Neither archive has a description, so each contributes its two removals and its extraction,
  // with no cleanup afterwards.
  EXPECT_EQ(fake_.interpreter.lines(),
            (std::vector<std::string>{kRemovals[0], kRemovals[1], oldExtract,
                                      kRemovals[0], kRemovals[1], newExtract}));
}

TEST_F(LoopPassTest, EscDuringTheImportStopsWithTheDescriptionOpen) {
  start(kDemoLine + "\r\n");
  archiveHolds(kDemoExtract, {{"FILE_ID.DIZ", "DEMO TOOL\r\n"}});
  // A 0 stands for a poll without a key. The third poll happens while the description is being
  // read, which puts the ESC in the middle of the import.
  fake_.keys = ScriptedKeys({0, 0, 27});  // the pass's poll, the first byte's, then ESC
  EXPECT_EQ(pass(), PassOutcome::kEscPressed);
  // The stop leaves channel 3 open and skips the cleanup, so the description file stays. The entry
  // is neither counted nor written, and the progress line lacks its final word.
  EXPECT_TRUE(context_.channel3.isOpen());
  EXPECT_EQ(context_.entriesAdded, 0);
  EXPECT_EQ(fake_.console.text(), kProgress + "FILE_ID.DIZ found...       ");
  EXPECT_EQ(fake_.interpreter.lines(),
            (std::vector<std::string>{kRemovals[0], kRemovals[1], kDemoExtract}));
  EXPECT_EQ(scratch(), "");
}

TEST_F(LoopPassTest, ReadFailureAtTheEndTestIsReturned) {
  start(kDemoLine + "\r\n");
  // The first read already fails, before a line exists. The test for the end of the list must pass
  // the error on instead of taking it for an end.
  fake_.files.failOn(FileOperation::kRead, "FILELIST.TMP",
                     "reading FILELIST.TMP: Input/output error");
  EXPECT_EQ(failedPass(), "reading FILELIST.TMP: Input/output error");
  EXPECT_TRUE(fake_.interpreter.lines().empty());
}

TEST_F(LoopPassTest, ReadFailureWithinTheLineIsReturned) {
  start(kDemoLine + "\r\n");
  // The 10 moves the failure into the 43-character line. What was read up to there must not be
  // treated as a shorter line, so nothing is shown and no command runs.
  fake_.files.failOn(FileOperation::kRead, "FILELIST.TMP",
                     "reading FILELIST.TMP: Input/output error", 10);
  EXPECT_EQ(failedPass(), "reading FILELIST.TMP: Input/output error");
  EXPECT_TRUE(fake_.interpreter.lines().empty());
  EXPECT_EQ(fake_.console.text(), "");
}

TEST_F(LoopPassTest, ExtractionThatCannotRunIsReturned) {
  start(kDemoLine + "\r\n");
  // A command that can't be run is an error of the pass, unlike an extraction that runs and writes
  // no description, which only skips the archive.
  onLine(kDemoExtract, [] { return Status::Failure("out of memory", kOutOfMemory); });
  EXPECT_EQ(failedPass(), "out of memory");
  EXPECT_FALSE(context_.channel3.isOpen());
}

TEST_F(LoopPassTest, ScratchOutputThatCannotBeWrittenIsReturned) {
  start(kDemoLine + "\r\n");
  archiveHolds(kDemoExtract, {{"FILE_ID.DIZ", "DEMO TOOL\r\n"}});
  // Reading and extraction succeed here, so the error comes from writing the entry and has to
  // travel back through the import to the caller of the pass.
  fake_.files.failOn(FileOperation::kWrite, kTemp,
                     "writing C:\\PCB\\MAIN\\DIR20.TMP: No space left on device");
  EXPECT_EQ(failedPass(), "writing C:\\PCB\\MAIN\\DIR20.TMP: No space left on device");
}

// What the whole loop over one FILELIST.TMP did.
struct WholeLoop {
  std::string console;
  std::vector<std::string> lines;
  std::vector<std::string> prefetched;
  std::vector<std::string> report;
  std::string scratch;
  int entriesAdded = 0;

  // The defaulted comparison covers each field, so a difference in the commands, their order or
  // the announcements fails the test even when the console text agrees.
  bool operator==(const WholeLoop&) const = default;
};

// gtest uses this operator to print both sides of a failed comparison.
std::ostream& operator<<(std::ostream& out, const WholeLoop& loop) {
  out << loop.console << "\n";
  for (const std::string& line : loop.report) out << line << "\n";
  return out << loop.scratch;
}

// FILELIST.TMP as the built-in DIR keeps it, read as text or through its records.
class LoopOverRecords : public LoopPassTest {
 public:
  // gtest declares TestBody() pure virtual. The empty override lets a test construct the fixture
  // itself, once for each run, so that two loops in one test share no context.
  void TestBody() override {}

  WholeLoop run(RecordsInMemory& records, bool asRecords, bool reported,
                bool readsAhead) {
    fake_.interpreter.setReadsAhead(readsAhead);
    context_.nameIndex.add("DEMO.ZIP");
    context_.verbose = reported;
    if (reported) {
      // The report has to be requested and opened before the first pass, or the lines of the early
      // passes would be missing from it.
      fake_.report.request();
      EXPECT_TRUE(context_.report.open(kListing, kDiskDir).ok());
    }
    for (std::size_t i = 0; i < records.count(); ++i) {
      // The index counts every record, folders included. The archives with a description are thus
      // the 20 NEW files at even places, OLD.ARJ at 46 and ZZZ.ZIP at 50, 22 in total.
      const std::string name(records.record(i).dosName());
      // Every other archive holds a description.
      if (i % 2 == 1) continue;
      const std::string command = name.ends_with(".ARJ") ? "ARJ E " : "PKUNZIP -O ";
      archiveHolds(command + kDiskDir + name + " FILE_ID.DIZ DESC.SDI >NUL",
                   {{"FILE_ID.DIZ", "About " + name + "\r\n"}});
    }
    // This is registered before start() opens the file. Without it the same list is read as plain
    // text.
    if (asRecords) fake_.files.recordsOf["FILELIST.TMP"] = &records;
    start(records.text());
    for (int passes = 0; pass() != PassOutcome::kAtEnd; ++passes) {
      // The area has 51 records, so a loop still going after 1000 passes will not end; stopping
      // here turns a hang into a failure.
      if (passes > 1000) {
        ADD_FAILURE() << "no end";
        break;
      }
    }
    WholeLoop loop{fake_.console.text(),
                   fake_.interpreter.lines(),
                   fake_.interpreter.prefetched(),
                   fake_.report.lines(),
                   scratch(),
                   context_.entriesAdded};
    return loop;
  }
};

// Folders, a listed archive, files that are no archive, archives with and without a
// description past the look-ahead's window, sizes of 9 and 13 digits (whose line has
// its date out of the date columns) and a date before 1900 (which is no date).
RecordsInMemory areaOfEveryKind() {
  RecordsInMemory records;
  const std::time_t day = localTime(1996, 1, 5);
  records.add(".", true, 0, day);
  records.add("..", true, 0, day);
  records.add("ARC.ZIP", true, 0, day);
  records.add("BIG.ZIP", false, 123456789, day);
  records.add("DEMO.ZIP", false, 10, day);
  for (int i = 0; i < 40; ++i) {
    // Sizes and dates differ from file to file, so an entry that took its fields from a
    // neighbouring record would show up in the comparison.
    records.add("NEW" + std::to_string(10 + i) + ".ZIP", false, 100 + i, day + i * 86400);
  }
  records.add("NOEXT", false, 5, day);
  records.add("OLD.ARJ", false, 54321, localTime(1850, 3, 3));
  records.add("README.TXT", false, 1024, day);
  records.add("SUB", true, 0, day);
  records.add("ZZ.ZIP", false, 1234567890123, day);
  records.add("ZZZ.ZIP", false, 7, localTime(1850, 3, 3));
  return records;
}

// The records give the program what their text gives; no line of a record is made
// but where it is looked at: the fields of an entry whose file was not read, and with
// a report, the lines that are no archive to import.
TEST(LoopOverRecordsTest, RecordsGiveWhatTheirTextGives) {
  for (auto [reported, readsAhead] :
       {std::pair{false, true}, std::pair{true, true}, std::pair{false, false}}) {
    // Each run gets its own copy, because linesMade counts up while a loop uses the records.
    RecordsInMemory records = areaOfEveryKind();
    RecordsInMemory text = areaOfEveryKind();
    const WholeLoop fromRecords =
        LoopOverRecords().run(records, true, reported, readsAhead);
    const WholeLoop fromText = LoopOverRecords().run(text, false, reported, readsAhead);
    EXPECT_EQ(fromRecords, fromText) << "reported " << reported;
    EXPECT_EQ(fromRecords.prefetched.empty(), !readsAhead);
    // Building the complete text with text() isn't counted, so a loop that reads plain text leaves
    // the counter at zero.
    EXPECT_EQ(text.linesMade, 0);
    EXPECT_GT(fromRecords.entriesAdded, 20);
    // ., .., ARC.ZIP, DEMO.ZIP, NOEXT, README.TXT, SUB
    const int rejected = 7;
    // With 22 entries added this allows 22 lines without a report and 29 with one. A higher count
    // means that a line was built for a record that didn't need it.
    EXPECT_EQ(records.linesMade, fromRecords.entriesAdded + (reported ? rejected : 0))
        << "reported " << reported;
    EXPECT_EQ(fromRecords.report.empty(), !reported);
  }
}

}  // namespace
}  // namespace korvane
