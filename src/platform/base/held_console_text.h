// When standard output is not a terminal, the console holds its text back across the
// commands the run issues, and writes it in large pieces. Whatever can wait (an outside
// interpreter or archiver, the merge of the listing, a lock) or writes to standard
// output by a way of its own calls releaseHeldConsoleText first, so that a sysop who
// watches the output sees everything the run printed before it, in order. The console
// registers how to write its text out; with none registered the call does nothing.
#ifndef KORVANE_PLATFORM_BASE_HELD_CONSOLE_TEXT_H_
#define KORVANE_PLATFORM_BASE_HELD_CONSOLE_TEXT_H_

namespace korvane {

using HeldConsoleTextRelease = void (*)();

// Registers `release` (nullptr: none); the last registration counts.
void setHeldConsoleTextRelease(HeldConsoleTextRelease release);

// Writes out what the console holds, if anything.
void releaseHeldConsoleText();

}  // namespace korvane

#endif  // KORVANE_PLATFORM_BASE_HELD_CONSOLE_TEXT_H_
