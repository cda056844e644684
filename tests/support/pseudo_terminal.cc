/*
 * Opens a pseudo-terminal pair and reads, edits and compares the slave's termios settings. The
 * constructor keeps the first settings it reads, and inOriginalMode() holds a fresh reading
 * against them.
 */
#include "support/pseudo_terminal.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace korvane {

PseudoTerminal::PseudoTerminal() {
  master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
  // Returning here leaves slave_ at -1, which makes ok() false; the destructor still closes a
  // master that did open.
  if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) return;
  name_ = ::ptsname(master_);
  slave_ = ::open(name_.c_str(), O_RDWR | O_NOCTTY);
  if (slave_ < 0) {
    ADD_FAILURE() << "cannot open " << name_ << ": " << std::strerror(errno);
    return;
  }
  original_ = mode();
}

PseudoTerminal::~PseudoTerminal() {
  if (slave_ >= 0) ::close(slave_);
  if (master_ >= 0) ::close(master_);
}

termios PseudoTerminal::mode() const {
  termios now{};
  EXPECT_EQ(::tcgetattr(slave_, &now), 0) << name_ << ": " << std::strerror(errno);
  return now;
}

bool PseudoTerminal::changeMode(const std::function<void(termios*)>& change) const {
  termios changed{};
  if (::tcgetattr(slave_, &changed) != 0) return false;
  change(&changed);
  // TCSANOW applies the change at once, without waiting for output or discarding unread input.
  return ::tcsetattr(slave_, TCSANOW, &changed) == 0;
}

bool PseudoTerminal::inOriginalMode() const {
  termios now{};
  return ::tcgetattr(slave_, &now) == 0 && sameMode(now, original_);
}

bool PseudoTerminal::inKeyMode() const {
  termios now{};
  return ::tcgetattr(slave_, &now) == 0 && !(now.c_lflag & (ICANON | ECHO));
}

bool sameMode(const termios& a, const termios& b) {
  // Field by field, since comparing whole structs would take in padding and the speeds.
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

}  // namespace korvane
