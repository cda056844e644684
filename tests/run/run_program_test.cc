/*
 * Runs the whole program through runProgram against fake platform parts and checks how it stops:
 * the exit status, the last text on the console, and what had been touched by then. Together the
 * tests fix the order of the start: settings, then the report, then the locks, then the
 * interpreter's version, then whether the listing can be written. Each early stop is recognised by
 * the later steps having left no trace in the fakes.
 */
#include "run/run_program.h"

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/fake_platform.h"

namespace korvane {
namespace {

// Opens every file as one whose reading runs out of memory.
class ExhaustedFileSystem : public MemoryFileSystem {
 public:
  explicit ExhaustedFileSystem(bool lengthError) : lengthError_(lengthError) {}

  Status openForReading(const std::string&, std::unique_ptr<ByteSource>* file) override {
    *file = std::make_unique<Exhausted>(lengthError_);
    return Status::Ok();
  }

 private:
  class Exhausted : public ByteSource {
   public:
    explicit Exhausted(bool lengthError) : lengthError_(lengthError) {}
    Status read(char*, std::size_t, std::size_t*) override {
      // The two exceptions are unrelated types and are reported differently: the text of a
      // length_error appears as the reason, while a bad_alloc, which takes no message, is reported
      // as "out of memory".
      if (lengthError_) throw std::length_error("too many names");
      throw std::bad_alloc();
    }

   private:
    bool lengthError_;
  };

  bool lengthError_;
};

TEST(RunProgramTest, RunningOutOfMemoryIsAFatalError) {
  const struct {
    bool lengthError;
    const char* reason;
  } cases[] = {{false, "out of memory"}, {true, "too many names"}};
  for (const auto& c : cases) {
    FakePlatform fake;
    ExhaustedFileSystem files(c.lengthError);
    // The listing store is built on the same failing files, and the platform is put together by
    // hand because the one inside FakePlatform uses its own file system.
    MemoryListingStore listings(files);
    Platform platform{fake.console,     fake.keys,       files,      listings,
                      fake.interpreter, fake.interrupts, fake.locks, fake.report};
    EXPECT_EQ(runProgram(platform, "DIR20 DL20"), kExitFatalError) << c.reason;
    const std::string& text = fake.console.text();
    std::string report = std::string("<BEL>\r\nFATAL ERROR: ") + c.reason + "\r\n";
    // The sizes are unsigned: if the console held less text than the report, the subtraction below
    // would wrap around and substr would throw. The assertion stops the test first. The same guard
    // precedes the other comparisons of this kind.
    ASSERT_GE(text.size(), report.size()) << text;
    EXPECT_EQ(text.substr(text.size() - report.size()), report) << text;
    EXPECT_EQ(fake.interrupts.events(), "") << c.reason;
  }
}

TEST(RunProgramTest, AListingThatCannotBeWrittenIsReportedAfterTheNameIndex) {
  FakePlatform fake;
  // The listing exists and can be read, so the run gets past reading it and fails at the separate
  // check for writing.
  fake.files.files["DIR20"] = "FOO.ZIP  1  01-01-96  Foo\r\n";
  fake.listings.failOn(ListingOperation::kCheckWritable, "DIR20",
                       "writing DIR20: Read-only file system");
  EXPECT_EQ(runProgram(fake.platform, "DIR20 DL20"), kExitFailureReport);
  const std::string report =
      "<BEL>\r\nERROR! The PCBoard File Listing can not be written...\r\n\r\n"
      "Listing Specified: DIR20\r\nwriting DIR20: Read-only file system\r\n\r\n";
  const std::string& text = fake.console.text();
  ASSERT_GE(text.size(), report.size()) << text;
  EXPECT_EQ(text.substr(text.size() - report.size()), report) << text;
  // Only the version of the interpreter was asked for; nothing of the area was done.
  EXPECT_EQ(
      fake.interpreter.lines(),
      (std::vector<std::string>{"VER >VER.TMP", "IF EXIST VER.TMP DEL VER.TMP >NUL"}));
  EXPECT_EQ(fake.files.files["DIR20"], "FOO.ZIP  1  01-01-96  Foo\r\n");
}

// The locks come before anything else; the current directory's only when an outside
// interpreter writes scratch files there, and each refusal has its report.
TEST(RunProgramTest, TheLocksComeFirstAndTheirRefusalsAreReported) {
  using Outcome = RunLock::Outcome;
  struct Case {
    bool builtIn;
    Outcome outcome;
    // Where this text appears depends on the outcome: after "Held By:" for a listing in use, and
    // on a line of its own for a refused lock. The report for a directory in use names the
    // directory instead.
    std::string why;
    std::string report;
  } cases[] = {
      {true, Outcome::kTaken, "", ""},
      {false, Outcome::kListingInUse,
       "process 7 of user bbs, started 2027-01-01 03:00:00",
       "<BEL>\r\nERROR! Another KORVANE run is using this listing...\r\n\r\n"
       "Listing Specified: DIR20\r\nHeld By: process 7 of user bbs, started "
       "2027-01-01 03:00:00\r\n\r\n"},
      {false, Outcome::kDirectoryInUse, "",
       "<BEL>\r\nERROR! Another KORVANE run is using this directory...\r\n\r\n"
       "Directory: /srv/bbs/work\r\n\r\n"},
      {true, Outcome::kRefused,
       "the lock file /x/.korvane-lock-DIR20 is not to be trusted",
       "<BEL>\r\nERROR! KORVANE can not lock this listing...\r\n\r\n"
       "Listing Specified: DIR20\r\nthe lock file /x/.korvane-lock-DIR20 is not to be "
       "trusted\r\n\r\n"},
  };
  for (const Case& c : cases) {
    FakePlatform fake;
    fake.files.files["DIR20"] = "FOO.ZIP  1  01-01-96  Foo\r\n";
    fake.interpreter.setBuiltIn(c.builtIn);
    fake.locks.setOutcome(c.outcome, c.why);
    int status = runProgram(fake.platform, "DIR20 DL20");
    // The fake records the request even when it refuses it, so this holds for each outcome.
    EXPECT_EQ(fake.locks.taken(), std::vector<std::string>{"DIR20"});
    // A built-in interpreter needs no lock on the current directory, so the two flags must be
    // opposite.
    EXPECT_EQ(fake.locks.currentDirectoryToo(), !c.builtIn);
    // Once the locks are granted the run goes on past the point of interest, so its status and
    // console text aren't compared here.
    if (c.outcome == Outcome::kTaken) continue;
    EXPECT_EQ(status, kExitFailureReport) << c.report;
    const std::string& text = fake.console.text();
    ASSERT_GE(text.size(), c.report.size()) << text;
    EXPECT_EQ(text.substr(text.size() - c.report.size()), c.report) << text;
    // A refused run must not even ask for the interpreter's version, since that command writes
    // VER.TMP.
    EXPECT_TRUE(fake.interpreter.lines().empty()) << c.report;
  }
}

// What the environment asks of the run, and the report, are looked at before any lock
// is taken or command run; a run that only shows the usage text opens no report.
TEST(RunProgramTest, SettingsAndTheReportAreCheckedBeforeAnythingIsDone) {
  struct Case {
    std::string tail;
    // A bad setting is found before the report is opened, which is why its case expects no open at
    // all, while the case with a report failure expects one attempt.
    Status problem;
    Status reportFailure;
    int status;
    std::string report;  // the console's last lines
    int opens;
  } cases[] = {
      {"DIR20 DL20", Status::Failure("KORVANE_DRY_RUN must be 0 or 1, not \"yes\""),
       Status::Ok(), kExitFailureReport,
       "<BEL>\r\nERROR! A setting in the environment can not be used...\r\n\r\n"
       "KORVANE_DRY_RUN must be 0 or 1, not \"yes\"\r\n\r\n",
       0},
      {"DIR20 DL20", Status::Ok(),
       Status::Failure("opening the report /srv/r: Is a directory"), kExitFailureReport,
       "<BEL>\r\nERROR! Could not open the report that KORVANE_REPORT names...\r\n\r\n"
       "opening the report /srv/r: Is a directory\r\n\r\n",
       1},
      {"DIR20", Status::Ok(), Status::Ok(), kExitDone, "", 0},
  };
  for (const Case& c : cases) {
    FakePlatform fake;
    fake.files.files["DIR20"] = "FOO.ZIP  1  01-01-96  Foo\r\n";
    fake.platform.options.problem = c.problem;
    // The report is requested in every case, so a count of 0 means that the program didn't get as
    // far as opening it, and not that nobody asked.
    fake.report.request(c.reportFailure);
    EXPECT_EQ(runProgram(fake.platform, c.tail), c.status) << c.report;
    const std::string& text = fake.console.text();
    // For the usage case the expected text is empty, so these two checks pass with whatever the
    // console shows. The status and the counters below carry that case.
    ASSERT_GE(text.size(), c.report.size()) << text;
    EXPECT_EQ(text.substr(text.size() - c.report.size()), c.report) << text;
    EXPECT_EQ(fake.report.opens(), c.opens) << c.report;
    EXPECT_TRUE(fake.locks.taken().empty()) << c.report;
    EXPECT_TRUE(fake.interpreter.lines().empty()) << c.report;
    EXPECT_TRUE(fake.report.lines().empty()) << c.report;
  }
}

// A dry run leaves a listing that an interrupted merge took away to a real run: it
// restores nothing, says so, and its summary tells why it stopped.
TEST(RunProgramTest, ADryRunLeavesAnInterruptedMergeToARealRun) {
  FakePlatform fake;
  // A backup and a scratch file without the listing itself are the state that an interrupted merge
  // leaves behind.
  fake.files.files["DIR20.BAK"] = "FOO.ZIP  1  01-01-96  Foo\r\n";
  fake.files.files["DIR20.TMP"] = "BAR.ZIP  1  01-01-96  Bar\r\n";
  fake.platform.options.dryRun = true;
  fake.report.request();
  EXPECT_EQ(runProgram(fake.platform, "DIR20 DL20"), kExitFailureReport);
  const std::string report =
      "<BEL>\r\nERROR! An interrupted run left this listing to be restored first...\r\n"
      "\r\nListing Specified: DIR20\r\n\r\nA dry run changes nothing: run KORVANE "
      "without KORVANE_DRY_RUN.\r\n\r\n";
  const std::string& text = fake.console.text();
  ASSERT_GE(text.size(), report.size()) << text;
  EXPECT_EQ(text.substr(text.size() - report.size()), report) << text;
  // count() is used because the index operator would insert an empty DIR20 and hide whether the
  // run had restored it.
  EXPECT_EQ(fake.files.files.count("DIR20"), 0u);
  EXPECT_EQ(fake.files.files["DIR20.TMP"], "BAR.ZIP  1  01-01-96  Bar\r\n");
  // The summary is the single line of the report: the run stopped before it had anything to record
  // about an archive.
  ASSERT_EQ(fake.report.lines().size(), 1u);
  // The pieces join into one string that ties the status to its reason, so a summary with the
  // right number but another reason fails.
  EXPECT_NE(fake.report.lines()[0].find(R"("exit_status": 1, "exit_reason": {"kind": )"
                                        R"("recovery-pending")"),
            std::string::npos)
      << fake.report.lines()[0];
}

}  // namespace
}  // namespace korvane
