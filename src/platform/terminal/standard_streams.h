// The standard streams as the program finds them at start. A descriptor 0, 1 or 2 that
// is closed would be taken by the next file the program opens, which would then
// receive the console text or be read for keys. One that /dev/null cannot be opened
// on stays closed; nothing is reported.
#ifndef KORVANE_PLATFORM_TERMINAL_STANDARD_STREAMS_H_
#define KORVANE_PLATFORM_TERMINAL_STANDARD_STREAMS_H_

namespace korvane {

// Opens /dev/null on each of descriptors 0, 1 and 2 that is closed, so that no file
// the program opens later becomes its standard input or output. Call it before
// anything else opens a descriptor.
void openMissingStandardStreams();

}  // namespace korvane

#endif  // KORVANE_PLATFORM_TERMINAL_STANDARD_STREAMS_H_
