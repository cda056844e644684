// Key mode is how the program holds a terminal on standard input for the whole run:
// non-canonical, without echo, a read that never waits (VMIN 0, VTIME 0), and the
// signal keys still on. The mode found at entry lives in static storage, so that a
// signal handler can put it back. enterKeyMode is for the main thread; the functions
// that put the mode back or take it again are async-signal-safe, for the handlers.
// Nothing here fails: a descriptor that is not a terminal is left alone, and a
// terminal that refuses a mode keeps the one it has.
#ifndef KORVANE_PLATFORM_TERMINAL_TERMINAL_MODE_H_
#define KORVANE_PLATFORM_TERMINAL_TERMINAL_MODE_H_

namespace korvane {

// Saves the mode of the terminal on `fd` and puts it into key mode; true when `fd` is a
// terminal. The saved mode is put back by restoreTerminal(), which also runs at
// process exit. Calling it again before restoreTerminal() only takes the terminal
// again. Install the signal handlers first, so that no signal can find the terminal
// changed and nothing there to put it back.
bool enterKeyMode(int fd = 0);

// Puts back the saved mode for good: a later SIGCONT no longer takes the terminal.
// Async-signal-safe.
void restoreTerminal();

// Puts back the saved mode until resumeKeyMode(), for a stop (SIGTSTP) or for a
// program that shares the terminal. Async-signal-safe.
void suspendKeyMode();

// Takes the terminal again after a stop. Async-signal-safe; does nothing before
// enterKeyMode, after restoreTerminal, or while the process is in the background.
void resumeKeyMode();

}  // namespace korvane

#endif  // KORVANE_PLATFORM_TERMINAL_TERMINAL_MODE_H_
