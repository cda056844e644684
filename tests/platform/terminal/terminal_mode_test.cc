#include "platform/terminal/terminal_mode.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <cstring>
#include <string>

namespace korvane {
namespace {

bool sameMode(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

// A fresh pseudo-terminal; it is not the test's controlling terminal, so the
// foreground rule does not apply to it.
class TerminalModeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) {
      GTEST_SKIP() << "no pseudo-terminal";
    }
    slave_ = open(ptsname(master_), O_RDWR | O_NOCTTY);
    ASSERT_GE(slave_, 0);
    original_ = mode();
  }
  void TearDown() override {
    restoreTerminal();
    if (slave_ >= 0) close(slave_);
    if (master_ >= 0) close(master_);
  }
  termios mode() const {
    termios now{};
    EXPECT_EQ(tcgetattr(slave_, &now), 0);
    return now;
  }
  bool inKeyMode() const {
    termios now = mode();
    return !(now.c_lflag & ICANON) && !(now.c_lflag & ECHO);
  }

  int master_ = -1;
  int slave_ = -1;
  termios original_{};
};

TEST_F(TerminalModeTest, KeyModeChangesOnlyCanonicalEchoAndTimers) {
  ASSERT_TRUE(original_.c_lflag & ICANON);
  ASSERT_TRUE(enterKeyMode(slave_));
  termios keyMode = mode();
  EXPECT_FALSE(keyMode.c_lflag & ICANON);
  EXPECT_FALSE(keyMode.c_lflag & ECHO);
  EXPECT_TRUE(keyMode.c_lflag & ISIG) << "Ctrl-C must still interrupt";
  EXPECT_EQ(keyMode.c_cc[VMIN], 0);
  EXPECT_EQ(keyMode.c_cc[VTIME], 0);
  EXPECT_EQ(keyMode.c_lflag | ICANON | ECHO, original_.c_lflag);
  EXPECT_EQ(keyMode.c_iflag, original_.c_iflag);
  EXPECT_EQ(keyMode.c_oflag, original_.c_oflag);
  EXPECT_EQ(fcntl(slave_, F_GETFL) & O_NONBLOCK, 0);
  restoreTerminal();
  EXPECT_TRUE(sameMode(mode(), original_));
}

TEST_F(TerminalModeTest, SuspendGivesTheTerminalBackUntilResume) {
  ASSERT_TRUE(enterKeyMode(slave_));
  suspendKeyMode();
  EXPECT_TRUE(sameMode(mode(), original_));
  resumeKeyMode();
  EXPECT_TRUE(inKeyMode());
  restoreTerminal();
  EXPECT_TRUE(sameMode(mode(), original_));
  resumeKeyMode();  // a SIGCONT after the end
  EXPECT_TRUE(sameMode(mode(), original_)) << "taken again after the restore";
}

TEST_F(TerminalModeTest, EnteringAgainKeepsTheFirstSavedMode) {
  ASSERT_TRUE(enterKeyMode(slave_));
  ASSERT_TRUE(enterKeyMode(slave_));
  restoreTerminal();
  EXPECT_TRUE(sameMode(mode(), original_));
}

TEST_F(TerminalModeTest, CanEnterAgainAfterARestore) {
  ASSERT_TRUE(enterKeyMode(slave_));
  restoreTerminal();
  ASSERT_TRUE(enterKeyMode(slave_));
  EXPECT_TRUE(inKeyMode());
  restoreTerminal();
  EXPECT_TRUE(sameMode(mode(), original_));
}

TEST(TerminalModeNoTerminalTest, LeavesOtherDescriptorsAlone) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  EXPECT_FALSE(enterKeyMode(fds[0]));
  restoreTerminal();
  resumeKeyMode();
  close(fds[0]);
  close(fds[1]);
}

}  // namespace
}  // namespace korvane
