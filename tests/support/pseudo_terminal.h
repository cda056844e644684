// PseudoTerminal opens a fresh pseudo-terminal pair for a test and closes both ends
// when the object goes; neither end becomes the test's controlling terminal. Where the
// system has no pseudo-terminals ok() is false and the test should skip; a pair that
// opens only halfway fails the test.
#ifndef KORVANE_TESTS_SUPPORT_PSEUDO_TERMINAL_H_
#define KORVANE_TESTS_SUPPORT_PSEUDO_TERMINAL_H_

#include <termios.h>

#include <functional>
#include <string>

namespace korvane {

class PseudoTerminal {
 public:
  PseudoTerminal();
  ~PseudoTerminal();
  PseudoTerminal(const PseudoTerminal&) = delete;
  PseudoTerminal& operator=(const PseudoTerminal&) = delete;

  bool ok() const { return slave_ >= 0; }
  // The test's side: what is written here is typed, what the slave writes is read here.
  int master() const { return master_; }
  // The side the code under test is given.
  int slave() const { return slave_; }
  // The slave's path, for a child that opens it as its controlling terminal.
  const std::string& name() const { return name_; }

  // The slave's mode as it was opened, before anything changed it.
  const termios& original() const { return original_; }
  // The slave's mode now; one that cannot be read fails the test.
  termios mode() const;
  // Reads the slave's mode, lets `change` edit it and sets it; false when it could not.
  bool changeMode(const std::function<void(termios*)>& change) const;

  bool inOriginalMode() const;
  // Neither canonical input nor echo, as the program's key mode leaves it.
  bool inKeyMode() const;

 private:
  int master_ = -1;
  int slave_ = -1;
  std::string name_;
  termios original_{};
};

// Whether two modes agree in their flags and control characters; the speeds, which a
// pseudo-terminal ignores, are left out.
bool sameMode(const termios& a, const termios& b);

}  // namespace korvane

#endif  // KORVANE_TESTS_SUPPORT_PSEUDO_TERMINAL_H_
