/*
 * Checks the pseudo-terminal helper against the system itself. The descriptors and the path must
 * lead to one terminal and close with the object, and the mode checks must follow changes made
 * through changeMode(). Where ok() is false the tests skip.
 */
#include "support/pseudo_terminal.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <string>

namespace korvane {
namespace {

bool isOpen(int fd) { return fcntl(fd, F_GETFD) != -1; }

TEST(PseudoTerminalTest, OpensAPairAndClosesBothEnds) {
  int master = -1;
  int slave = -1;
  {
    PseudoTerminal terminal;
    if (!terminal.ok()) GTEST_SKIP() << "no pseudo-terminal";
    master = terminal.master();
    slave = terminal.slave();
    EXPECT_TRUE(isatty(slave));
    struct stat opened, named;
    ASSERT_EQ(fstat(slave, &opened), 0);
    ASSERT_EQ(stat(terminal.name().c_str(), &named), 0) << terminal.name();
    // st_rdev is the device a special file stands for, so equal values mean descriptor and path
    // reach the same terminal.
    EXPECT_EQ(opened.st_rdev, named.st_rdev) << "the name is the slave's";
    // The newline is needed: the slave starts in canonical mode, where read() waits for a whole
    // line.
    ASSERT_EQ(write(master, "k\n", 2), 2);
    char typed[2];
    ASSERT_EQ(read(slave, typed, sizeof typed), 2) << "typed on the master";
    EXPECT_EQ(std::string(typed, 2), "k\n");
  }
  EXPECT_FALSE(isOpen(master));
  EXPECT_FALSE(isOpen(slave));
}

TEST(PseudoTerminalTest, TellsTheModeFromTheOneItOpenedIn) {
  PseudoTerminal terminal;
  if (!terminal.ok()) GTEST_SKIP() << "no pseudo-terminal";
  EXPECT_TRUE(terminal.inOriginalMode());
  EXPECT_TRUE(sameMode(terminal.mode(), terminal.original()));
  EXPECT_FALSE(terminal.inKeyMode()) << "opened canonical, with echo";

  struct Case {
    const char* what;
    tcflag_t cleared;
    bool keyMode;
  };
  const Case cases[] = {
      {"no echo", ECHO, false},
      {"not canonical", ICANON, false},
      {"neither", ICANON | ECHO, true},
  };
  // Each case starts again from this copy; otherwise ECHO would still be clear in the second case
  // and inKeyMode() true.
  const termios original = terminal.original();
  for (const Case& c : cases) {
    ASSERT_TRUE(terminal.changeMode([&](termios* mode) {
      *mode = original;
      mode->c_lflag &= ~c.cleared;
    })) << c.what;
    EXPECT_FALSE(terminal.inOriginalMode()) << c.what;
    EXPECT_EQ(terminal.inKeyMode(), c.keyMode) << c.what;
  }
  ASSERT_TRUE(terminal.changeMode([&](termios* mode) {
    *mode = original;
    // One more always differs from the stored value: 1 becomes 2, and 255 wraps to 0.
    mode->c_cc[VMIN] = static_cast<cc_t>(original.c_cc[VMIN] + 1);
  }));
  EXPECT_FALSE(terminal.inOriginalMode()) << "a control character counts";
  ASSERT_TRUE(terminal.changeMode([&](termios* mode) { *mode = original; }));
  EXPECT_TRUE(terminal.inOriginalMode());
}

}  // namespace
}  // namespace korvane
