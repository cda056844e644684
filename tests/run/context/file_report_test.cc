/*
 * Checks the report of a run: one JSON record for a file's outcome, then a summary with the
 * counts. FileReport writes to a fake that keeps the lines, and the tests compare them as text, or
 * by pattern where times occur. A report is opened before outcomes are recorded and is finished
 * once, at the end. Outcomes are counted even when no report was asked for, so the summary in
 * words is still available.
 */
#include "run/context/file_report.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "support/fake_platform.h"

namespace korvane {
namespace {

class FileReportTest : public ::testing::Test {
 protected:
  // A report that was asked for, opened for the run on DIR20 and DL20.
  FileReport& opened(RunOptions options = {}) {
    // Without this request, open succeeds but opens nothing.
    fake_.report.request();
    // The fixture owns the report, so the returned reference holds until the test ends or opened
    // is called again, which replaces it.
    report_ = std::make_unique<FileReport>(fake_.report, options);
    // ASSERT_TRUE cannot stand here, because it returns without a value and this function must
    // return a reference.
    EXPECT_TRUE(report_->open("C:\\DIR20", "D:\\DL20").ok());
    return *report_;
  }
  const std::vector<std::string>& lines() const { return fake_.report.lines(); }

  FakePlatform fake_;
  std::unique_ptr<FileReport> report_;
};

TEST_F(FileReportTest, EachOutcomeHasItsRecord) {
  FileReport& report = opened();
  // The entry is in code page 437 with CR LF line ends. Its record holds UTF-8, so the byte 0x82
  // becomes the two bytes of é, and each line end becomes a single line feed, written as \n in
  // JSON.
  ASSERT_TRUE(report
                  .added("GAME.ZIP", "FILE_ID.DIZ", 2,
                         "GAME.ZIP  12 01-05-96  A \x82 game\r\n      | more\r\n")
                  .ok());
  ASSERT_TRUE(
      report.skipped("BAD.ZIP", skipReasonOf(ExtractionReason::kDamaged), "CRC error")
          .ok());
  // Without a detail the record leaves that field out instead of giving an empty one.
  ASSERT_TRUE(
      report.skipped("NONE.ARJ", skipReasonOf(ExtractionReason::kNoDescription)).ok());
  ASSERT_TRUE(report.ignored("README.TXT", IgnoreReason::kNotAnArchive).ok());
  // This call succeeds but adds no record, so five outcomes give four lines.
  ASSERT_TRUE(report.listed("OLD.ZIP").ok());
  EXPECT_EQ(
      lines(),
      (std::vector<std::string>{
          R"({"file": "GAME.ZIP", "outcome": "added", "source": "FILE_ID.DIZ", )"
          R"("lines": 2, "entry": "GAME.ZIP  12 01-05-96  A )"
          "\xc3\xa9"
          R"( game\n      | more\n"})",
          R"({"file": "BAD.ZIP", "outcome": "skipped", "reason": "damaged", )"
          R"("detail": "CRC error"})",
          R"({"file": "NONE.ARJ", "outcome": "skipped", "reason": "no-description"})",
          R"({"file": "README.TXT", "outcome": "ignored", "reason": "not-an-archive"})",
      }));
}

TEST_F(FileReportTest, ListedFilesHaveRecordsOnlyWhenAskedFor) {
  FileReport& report = opened({.reportListed = true});
  ASSERT_TRUE(report.listed("OLD.ZIP").ok());
  EXPECT_EQ(lines(),
            (std::vector<std::string>{R"({"file": "OLD.ZIP", "outcome": "listed"})"}));
}

// The name is shown converted, and file_bytes holds its original bytes in hex, 82 74 82 2e 54 58
// 54, so the file can still be identified exactly. Names that are plain ASCII have no such field
// in the other tests.
TEST_F(FileReportTest, ANameThatIsNotUtf8IsTakenAsCodePage437WithItsBytes) {
  FileReport& report = opened();
  ASSERT_TRUE(report.ignored("\x82t\x82.TXT", IgnoreReason::kNotADosName).ok());
  EXPECT_EQ(lines().at(0),
            "{\"file\": \"\xc3\xa9t\xc3\xa9.TXT\", \"file_bytes\": "
            "\"8274822e545854\", \"outcome\": \"ignored\", \"reason\": "
            "\"not-a-dos-name\"}");
}

// The counts are grouped by outcome and then by source or reason. The sources come in order of
// name, not of arrival: DESC.SDI stands first although FILE_ID.DIZ was added before it.
TEST_F(FileReportTest, TheSummaryCountsEveryOutcomeByReasonAndComesOnce) {
  FileReport& report = opened({.dryRun = true});
  ASSERT_TRUE(report.added("A.ZIP", "FILE_ID.DIZ", 1, "A\r\n").ok());
  ASSERT_TRUE(report.added("B.ZIP", "DESC.SDI", 1, "B\r\n").ok());
  ASSERT_TRUE(report.skipped("C.ZIP", skipReasonOf(ExtractionReason::kEncrypted)).ok());
  ASSERT_TRUE(report.skipped("D.ZIP", skipReasonOf(ExtractionReason::kEncrypted)).ok());
  ASSERT_TRUE(report.listed("E.ZIP").ok());
  ASSERT_TRUE(report.finish(0, ExitKind::kOk, "the run is done", false).ok());
  // The second finish succeeds without writing, even with another status and message.
  ASSERT_TRUE(report.finish(2, ExitKind::kFatal, "again", false).ok());
  // Two added, two skipped and one summary make five lines. E.ZIP has no record of its own but is
  // counted under "listed".
  ASSERT_EQ(lines().size(), 5u);
  EXPECT_TRUE(std::regex_match(
      lines().back(),
      std::regex(
          R"(\{"summary": \{"schema": 1, "listing": "/host/C:\\\\DIR20", )"
          R"("directory": "/host/D:\\\\DL20", "dry_run": true, )"
          R"("listing_changed": false, "entries_added": 2, "counts": \{)"
          R"("added": \{"DESC.SDI": 1, "FILE_ID.DIZ": 1\}, )"
          R"("listed": \{"in-listing": 1\}, "skipped": \{"encrypted": 2\}\}, )"
          R"("exit_status": 0, "exit_reason": \{"kind": "ok", )"
          R"("message": "the run is done"\}, "started": "[^"]+", "ended": "[^"]+", )"
          R"("seconds": \d+\.\d{3}\}\})")))
      << lines().back();
  // The words leave out the file already listed and name the outcome "ignored" even at zero.
  EXPECT_EQ(report.summaryInWords(), "2 added, 2 skipped (2 encrypted), 0 ignored");
}

// The record for an interrupt is prepared at the open, with placeholders for the status and the
// signal that are known only when it happens. It has a start time but no end time and no counts.
TEST_F(FileReportTest, AnInterruptsRecordIsReadyFromTheOpenUntilTheSummary) {
  FileReport& report = opened();
  EXPECT_TRUE(std::regex_match(
      fake_.report.interruptRecord(),
      std::regex(
          R"(\{"summary": \{"schema": 1, "listing": "[^"]+", "directory": "[^"]+", )"
          R"("dry_run": false, "exit_status": <STATUS>, "exit_reason": )"
          R"(\{"kind": "signal", "message": "ended by signal <SIGNAL>"\}, )"
          R"("started": "[^"]+"\}\})")))
      << fake_.report.interruptRecord();
  ASSERT_TRUE(report.finish(0, ExitKind::kOk, "", false).ok());
  // After the summary the text around the placeholders is empty, so an interrupt that comes late
  // has no second summary to write.
  EXPECT_EQ(fake_.report.interruptRecord(), "<STATUS><SIGNAL>");
}

// No request is made on the fake here, so the number of opens stays at zero while the ignored file
// is still counted.
TEST_F(FileReportTest, WithoutAReportNothingIsOpenedButTheCountsAreKept) {
  FileReport report(fake_.report, {});
  ASSERT_TRUE(report.open("C:\\DIR20", "D:\\DL20").ok());
  ASSERT_TRUE(report.ignored("X.ZIP", IgnoreReason::kNotARegularFile).ok());
  ASSERT_TRUE(report.finish(0, ExitKind::kOk, "", false).ok());
  EXPECT_EQ(fake_.report.opens(), 0);
  EXPECT_TRUE(lines().empty());
  EXPECT_EQ(report.summaryInWords(),
            "0 added, 0 skipped, 1 ignored (1 not-a-regular-file)");
}

TEST_F(FileReportTest, FailuresToOpenOrWriteComeBack) {
  fake_.report.request(Status::Failure("opening the report /r: Is a directory"));
  FileReport failing(fake_.report, {});
  EXPECT_EQ(failing.open("C:\\DIR20", "D:\\DL20").message(),
            "opening the report /r: Is a directory");

  // opened makes a new request without a failure, so this report opens and the write is what
  // fails.
  FileReport& report = opened();
  fake_.report.failWrites(
      Status::Failure("writing the report /r: No space left on device"));
  // The failed write comes back from the call that made the record, with its message unchanged.
  EXPECT_EQ(report.skipped("A.ZIP", skipReasonOf(ExtractionReason::kDamaged)).message(),
            "writing the report /r: No space left on device");
}

}  // namespace
}  // namespace korvane
