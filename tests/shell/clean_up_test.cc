/*
 * Drives cleanUp against a fake platform and checks what it leaves behind. The fixture opens three
 * channels on scratch files, the call closes them, prints one message and hands the shell the
 * lines of kRemovals in order. Closing has to come first: a failure there ends the call before the
 * message or any command, and a command that cannot run ends the series.
 */
#include "shell/clean_up.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/command_interpreter.h"
#include "run/context/run_context.h"
#include "support/fake_platform.h"
#include "support/phase_test.h"

namespace korvane {
namespace {

// The order counts for the last two files: DOS DEL does not remove hidden or read-only files, so
// ATTRIB clears those attributes first.
const std::vector<std::string> kRemovals = {
    "IF EXIST C:\\PCB\\MAIN\\DIR20.TMP DEL C:\\PCB\\MAIN\\DIR20.TMP >NUL",
    "IF EXIST FILELIST.TMP DEL FILELIST.TMP >NUL",
    "IF EXIST FILE_ID.DIZ ATTRIB -H -R -S FILE_ID.DIZ >NUL",
    "IF EXIST FILE_ID.DIZ DEL FILE_ID.DIZ >NUL",
    "IF EXIST DESC.SDI ATTRIB -H -R -S DESC.SDI >NUL",
    "IF EXIST DESC.SDI DEL DESC.SDI >NUL",
};

class CleanUpTest : public PhaseTest {
 protected:
  // The state an ESC during an import leaves: all three channels open.
  void abortedDuringImport() {
    files()["FILELIST.TMP"] = "DEMO     ZIP       123456  01-05-96  10:15p\r\n";
    files()["FILE_ID.DIZ"] = "DEMO TOOL\r\n";
    ASSERT_TRUE(context_.channel1.open(fake_.files, "FILELIST.TMP").ok());
    ASSERT_TRUE(context_.channel2.open(fake_.files, kTemp).ok());
    ASSERT_TRUE(context_.channel2.writeLine("OLD.ARJ        54321  01-04-96  X").ok());
    ASSERT_TRUE(context_.channel3.open(fake_.files, "FILE_ID.DIZ").ok());
  }
};

TEST_F(CleanUpTest, ClosesTheChannelsThenRemovesEveryScratchFile) {
  abortedDuringImport();
  std::string scratchAtFirstCommand = "-";
  onLine(kRemovals[0], [&] {
    // Copied while the first line runs, since channel 2's text must already be in the file by
    // then.
    scratchAtFirstCommand = files()[kTemp];
    EXPECT_FALSE(context_.channel1.isOpen());
    EXPECT_FALSE(context_.channel2.isOpen());
    EXPECT_FALSE(context_.channel3.isOpen());
  });
  ASSERT_TRUE(cleanUp(context_).ok());
  EXPECT_EQ(fake_.console.text(), "\r\nCleaning house...\r\n");
  EXPECT_EQ(commands(), kRemovals);
  // Channel 2 was completed before its file was removed.
  EXPECT_EQ(scratchAtFirstCommand, "OLD.ARJ        54321  01-04-96  X\r\n");
}

TEST_F(CleanUpTest, SameLinesInEveryDialect) {
  for (ShellDialect dialect :
       {ShellDialect{.isWindows95 = true}, ShellDialect{.is4Dos = true},
        ShellDialect{.isWindows95 = true, .is4Dos = true}}) {
    FakePlatform fake;
    RunContext context(fake.platform);
    context.tempPath = kTemp;
    context.dialect = dialect;
    ASSERT_TRUE(cleanUp(context).ok());
    EXPECT_EQ(fake.interpreter.lines(), kRemovals);
  }
}

TEST_F(CleanUpTest, ScratchOutputThatCannotBeCompletedIsReturnedBeforeAnythingRuns) {
  abortedDuringImport();
  // The empty console below shows that the channels are closed before the message is printed, and
  // channel 3 is closed although channel 2 failed.
  fake_.files.failOn(FileOperation::kClose, kTemp,
                     "closing C:\\PCB\\MAIN\\DIR20.TMP: Input/output error");
  Status s = cleanUp(context_);
  EXPECT_EQ(s.message(), "closing C:\\PCB\\MAIN\\DIR20.TMP: Input/output error");
  EXPECT_TRUE(commands().empty());
  EXPECT_EQ(fake_.console.text(), "");
  EXPECT_FALSE(context_.channel3.isOpen());
}

TEST_F(CleanUpTest, StopsAtTheFirstLineThatCannotRun) {
  onLine(kRemovals[2], [] { return Status::Failure("out of memory", kOutOfMemory); });
  Status s = cleanUp(context_);
  EXPECT_EQ(s.message(), "out of memory");
  EXPECT_EQ(s.code(), kOutOfMemory);
  // The refused line is itself recorded, so a failure at index 2 leaves three lines: 0, 1 and 2.
  EXPECT_EQ(commands(),
            (std::vector<std::string>(kRemovals.begin(), kRemovals.begin() + 3)));
}

}  // namespace
}  // namespace korvane
