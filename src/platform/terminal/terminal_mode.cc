#include "platform/terminal/terminal_mode.h"

#include <errno.h>
#include <signal.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

namespace korvane {

namespace {

// Written while `gSaved` is 0 and read only while it is 1 (or while `gApplied` is 1,
// which implies it), so a handler never reads them half written.
int gFd = -1;
termios gOriginal;
termios gKeyMode;
// Between enterKeyMode and restoreTerminal.
volatile sig_atomic_t gSaved = 0;
// This process set key mode and has not put the saved mode back since.
volatile sig_atomic_t gApplied = 0;

// A background job that sets the terminal's mode is stopped by SIGTTOU, and the mode
// belongs to the foreground job anyway. A terminal that is not our controlling
// terminal has no foreground group; it is ours to set.
bool inBackground() {
  pid_t foreground = tcgetpgrp(gFd);
  return foreground != -1 && foreground != getpgrp();
}

void setMode(const termios& mode) {
  while (tcsetattr(gFd, TCSANOW, &mode) != 0 && errno == EINTR) {
  }
}

void restoreAtExit() { restoreTerminal(); }

}  // namespace

bool enterKeyMode(int fd) {
  if (gSaved) {
    resumeKeyMode();
    return true;
  }
  termios original;
  if (tcgetattr(fd, &original) != 0) return false;
  gFd = fd;
  gOriginal = original;
  gKeyMode = original;
  gKeyMode.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
  gKeyMode.c_cc[VMIN] = 0;
  gKeyMode.c_cc[VTIME] = 0;
  gSaved = 1;
  static bool registered = false;
  if (!registered) atexit(restoreAtExit);
  registered = true;
  resumeKeyMode();
  return true;
}

void restoreTerminal() {
  // Cleared first, so that a SIGCONT arriving from here on leaves the terminal alone.
  gSaved = 0;
  suspendKeyMode();
}

void suspendKeyMode() {
  if (!gApplied) return;
  int savedErrno = errno;
  if (!inBackground()) setMode(gOriginal);
  gApplied = 0;
  errno = savedErrno;
}

void resumeKeyMode() {
  if (!gSaved) return;
  int savedErrno = errno;
  if (inBackground()) {
    // The foreground job has set its own mode; ours comes back with the next SIGCONT.
    gApplied = 0;
  } else {
    // Marked first: a signal that lands between the two finds something to restore.
    gApplied = 1;
    setMode(gKeyMode);
  }
  errno = savedErrno;
}

}  // namespace korvane
