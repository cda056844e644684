/*
 * Takes a pseudo-terminal in and out of key mode and compares its termios settings with those it
 * started with. The functions under test receive a descriptor only on entry, so the saved mode
 * lives outside the fixture and must be given back before the next test. The tests cover the plain
 * round trip, suspend and resume, entering twice, entering after a restore, and a descriptor that
 * is no terminal.
 */
#include "platform/terminal/terminal_mode.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <termios.h>
#include <unistd.h>

#include <string>

#include "support/pseudo_terminal.h"

namespace korvane {
namespace {

// A fresh pseudo-terminal; it is not the test's controlling terminal, so the
// foreground rule does not apply to it.
class TerminalModeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!terminal_.ok()) GTEST_SKIP() << "no pseudo-terminal";
    slave_ = terminal_.slave();
    original_ = terminal_.original();
  }
  // Also runs after a failed assertion or a skip, so restoring must be harmless when nothing was
  // entered. `terminal_` is destroyed later and is still open here.
  void TearDown() override { restoreTerminal(); }
  termios mode() const { return terminal_.mode(); }
  bool inKeyMode() const { return terminal_.inKeyMode(); }

  PseudoTerminal terminal_;
  int slave_ = -1;
  termios original_{};
};

TEST_F(TerminalModeTest, KeyModeChangesOnlyCanonicalEchoAndTimers) {
  // If the terminal did not start in canonical mode, the checks below could pass without any
  // change having been made.
  ASSERT_TRUE(original_.c_lflag & ICANON);
  ASSERT_TRUE(enterKeyMode(slave_));
  termios keyMode = mode();
  EXPECT_FALSE(keyMode.c_lflag & ICANON);
  EXPECT_FALSE(keyMode.c_lflag & ECHO);
  EXPECT_TRUE(keyMode.c_lflag & ISIG) << "Ctrl-C must still interrupt";
  // VMIN and VTIME both 0 make a read return at once with whatever is there, even nothing.
  EXPECT_EQ(keyMode.c_cc[VMIN], 0);
  EXPECT_EQ(keyMode.c_cc[VTIME], 0);
  // Putting the two cleared bits back must give the original flags exactly, which proves that no
  // other local flag changed.
  EXPECT_EQ(keyMode.c_lflag | ICANON | ECHO, original_.c_lflag);
  EXPECT_EQ(keyMode.c_iflag, original_.c_iflag);
  EXPECT_EQ(keyMode.c_oflag, original_.c_oflag);
  // O_NONBLOCK belongs to the open file description, which other processes can share, so key mode
  // must do without it.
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
  // The terminal is already in key mode here. Saving the mode again would make the restore below
  // return to key mode.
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
  // A pipe has no terminal settings, so entering is refused, and the two calls after it find no
  // saved mode to act on.
  EXPECT_FALSE(enterKeyMode(fds[0]));
  restoreTerminal();
  resumeKeyMode();
  close(fds[0]);
  close(fds[1]);
}

}  // namespace
}  // namespace korvane
