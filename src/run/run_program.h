// runProgram performs one whole run: the title, the command line, and the phases that
// follow it, each continuing where the run's table of transitions says. It returns the
// process's exit status: 0 on every path the program's own steps take, 2 after a
// fatal error.
#ifndef KORVANE_RUN_RUN_PROGRAM_H_
#define KORVANE_RUN_RUN_PROGRAM_H_

#include <string_view>

namespace korvane {

struct Platform;

inline constexpr int kExitFatalError = 2;

int runProgram(Platform& platform, std::string_view commandTail);

}  // namespace korvane

#endif  // KORVANE_RUN_RUN_PROGRAM_H_
