/*
 * Runs captureDirectory against a fake interpreter, file system and console. The function sends
 * DIR to FILELIST.TMP, opens that file on channel 1 for reading, then opens the temporary output
 * on channel 2, adds a missing line end and finally prints the banner. The tests stop it at each
 * of these steps and check what has and has not happened by then. A file that cannot be opened is
 * reported on the console with an ok status and opened set to false; a failed command or write
 * comes back as the status.
 */
#include "listing/directory_scan.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/command_interpreter.h"
#include "run/context/run_context.h"
#include "support/fake_platform.h"
#include "support/phase_test.h"

namespace korvane {
namespace {

const std::string kPlainDir = "DIR D:\\DL20\\ >FILELIST.TMP";
// Used whenever is4Dos is set, with or without isWindows95.
const std::string k4DosDir = "*DIR/E/H/K/M/OA/Z D:\\DL20\\ >FILELIST.TMP";
// Comes last, after both channels are open, so the failure tests expect a console without it.
const std::string kBanner =
    "*** Working ***  Press <ESC> to ABORT processing at any time...\r\n\r\n";

constexpr ShellDialect kPlain{};
constexpr ShellDialect kWindows95{.isWindows95 = true};
constexpr ShellDialect k4Dos{.is4Dos = true};
constexpr ShellDialect kBoth{.isWindows95 = true, .is4Dos = true};

// captureDirectory

class CaptureDirectoryTest : public PhaseTest {};

TEST_F(CaptureDirectoryTest, RunsDirOpensBothChannelsAndPrintsTheBanner) {
  std::vector<std::string> scratchAtDir;
  // The hook runs while DIR is being executed. It notes the scratch files registered at that
  // moment and writes the file the real command would have produced.
  onLine(kPlainDir, [&] {
    scratchAtDir = fake_.interrupts.scratchFiles();
    files()["FILELIST.TMP"] = "DEMO     ZIP       123456  01-05-96  10:15p\r\n";
  });
  files()[kTemp] = "left from an earlier run\r\n";
  bool opened = false;
  ASSERT_TRUE(captureDirectory(context_, &opened).ok());
  EXPECT_TRUE(opened);
  EXPECT_EQ(fake_.interpreter.lines(), (std::vector<std::string>{kPlainDir}));
  // FILELIST.TMP has to be registered before DIR runs, so that an interrupt during the command
  // already knows of it. The temporary output joins the list later.
  EXPECT_EQ(scratchAtDir, (std::vector<std::string>{"FILELIST.TMP"}));
  EXPECT_EQ(fake_.interrupts.scratchFiles(),
            (std::vector<std::string>{"FILELIST.TMP", kTemp}));
  EXPECT_EQ(fake_.console.text(), kBanner);
  ASSERT_TRUE(context_.channel1.isOpen());
  std::string line;
  ASSERT_TRUE(context_.channel1.readTextLine(&line).ok());
  EXPECT_EQ(line, "DEMO     ZIP       123456  01-05-96  10:15p");
  ASSERT_TRUE(context_.channel2.isOpen());
  // Closed before its content is checked, so that anything still held back by the channel would be
  // in the file.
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
    FakePlatform fake;
    RunContext context(fake.platform);
    context.diskDir = kDiskDir;
    context.tempPath = kTemp;
    context.dialect = c.dialect;
    // No hook is set for the command here, so the file must exist beforehand or the open would
    // fail.
    fake.files.files["FILELIST.TMP"] = "";
    bool opened = false;
    ASSERT_TRUE(captureDirectory(context, &opened).ok()) << c.what;
    EXPECT_TRUE(opened) << c.what;
    EXPECT_EQ(fake.interpreter.lines(), (std::vector<std::string>{c.line})) << c.what;
  }
}

// The new entries are appended after the old listing text. Without this CR LF the first of them
// would run on in the listing's last line.
TEST_F(CaptureDirectoryTest, ListingWithoutFinalLineEndGetsOneBeforeTheNewEntries) {
  files()["FILELIST.TMP"] = "";
  context_.listingEndsWithoutLineEnd = true;
  bool opened = false;
  ASSERT_TRUE(captureDirectory(context_, &opened).ok());
  ASSERT_TRUE(context_.channel2.close().ok());
  EXPECT_EQ(files()[kTemp], "\r\n");
}

TEST_F(CaptureDirectoryTest, FileListThatCannotBeOpenedGivesTheListingReport) {
  // DIR wrote nothing.
  bool opened = true;
  // The status is ok although nothing could be opened: the user has been told on the console, and
  // the caller goes by the opened flag.
  ASSERT_TRUE(captureDirectory(context_, &opened).ok());
  EXPECT_FALSE(opened);
  EXPECT_EQ(fake_.console.text(),
            "<BEL>\r\n"
            "ERROR! Could not open the PCBoard File Listing you specified...\r\n\r\n"
            "Listing Specified: C:\\PCB\\MAIN\\DIR20\r\n\r\n"
            "Please make sure the path\\filename is correct and run again...\r\n\r\n");
  EXPECT_FALSE(context_.channel1.isOpen());
  EXPECT_FALSE(context_.channel2.isOpen());
  // FILELIST.TMP is opened first, so after its failure the temporary output is neither created nor
  // registered as a scratch file.
  EXPECT_FALSE(files().contains(kTemp));
  EXPECT_EQ(fake_.interrupts.scratchFiles(), (std::vector<std::string>{"FILELIST.TMP"}));
}

TEST_F(CaptureDirectoryTest, ScratchOutputThatCannotBeOpenedGivesTheTempReport) {
  files()["FILELIST.TMP"] = "";
  // FILELIST.TMP opens normally here, so the failure hits the second open, whose report names the
  // temporary file and adds the reason.
  fake_.files.failOn(FileOperation::kOpenForWriting, kTemp,
                     "opening C:\\PCB\\MAIN\\DIR20.TMP: Read-only file system");
  bool opened = true;
  ASSERT_TRUE(captureDirectory(context_, &opened).ok());
  EXPECT_FALSE(opened);
  EXPECT_EQ(fake_.console.text(),
            "<BEL>\r\n"
            "ERROR! Could not open temporary output file for processing...\r\n\r\n"
            "Temporary File: C:\\PCB\\MAIN\\DIR20.TMP\r\n"
            "opening C:\\PCB\\MAIN\\DIR20.TMP: Read-only file system\r\n\r\n"
            "Please try to correct the problem and run again...\r\n\r\n");
  EXPECT_FALSE(context_.channel2.isOpen());
  EXPECT_EQ(fake_.interpreter.lines(), (std::vector<std::string>{kPlainDir}));
  // The captured file is still there after the report; captureDirectory does not delete it.
  EXPECT_TRUE(files().contains("FILELIST.TMP"));
}

TEST_F(CaptureDirectoryTest, DirThatCannotRunIsReturned) {
  onLine(kPlainDir,
         [] { return Status::Failure("no interpreter", kIllegalFunctionCall); });
  // The file is there on purpose: channel 1 stays closed because DIR failed, not because there was
  // nothing to open.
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
  // The line end is the only thing written to this file here, so the flag set above is what makes
  // the write, and with it the failure, happen.
  fake_.files.failOn(FileOperation::kWrite, kTemp,
                     "writing C:\\PCB\\MAIN\\DIR20.TMP: No space left on device");
  bool opened = false;
  Status s = captureDirectory(context_, &opened);
  EXPECT_EQ(s.message(), "writing C:\\PCB\\MAIN\\DIR20.TMP: No space left on device");
  // The line end is written before the banner, so a failure there leaves the console empty.
  EXPECT_EQ(fake_.console.text(), "");
}

}  // namespace
}  // namespace korvane
