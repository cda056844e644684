// The command tail is the one text the program reads its command line from, rebuilt
// from the separate arguments the host hands over. It cannot fail; an empty argument
// list gives the empty text.
#ifndef KORVANE_PLATFORM_TERMINAL_COMMAND_TAIL_H_
#define KORVANE_PLATFORM_TERMINAL_COMMAND_TAIL_H_

#include <string>

namespace korvane {

// argv[1..argc-1] joined with one blank, without its leading blanks, cut before the
// first CR or NUL, with a-z turned into A-Z. An argument that holds a blank therefore
// splits, as it would have on a DOS command line.
std::string commandTailFromArguments(int argc, char** argv);

}  // namespace korvane

#endif  // KORVANE_PLATFORM_TERMINAL_COMMAND_TAIL_H_
