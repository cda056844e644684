// runProgram performs one whole run: the title, the command line, and the phases that
// follow it, each continuing where the run's table of transitions says. It returns the
// process's exit status, so that a script can tell how the run went.
#ifndef KORVANE_RUN_RUN_PROGRAM_H_
#define KORVANE_RUN_RUN_PROGRAM_H_

#include <string_view>

namespace korvane {

struct Platform;

// A normal run (entries added or none needed), and the usage text.
inline constexpr int kExitDone = 0;
// A failure report: the listing, the scratch output, the disk directory, a listing the
// run may not use.
inline constexpr int kExitFailureReport = 1;
// A fatal error: something failed outside every guard; the listing is intact.
inline constexpr int kExitFatalError = 2;
// The operator pressed ESC; the listing is as it was.
inline constexpr int kExitAborted = 3;

int runProgram(Platform& platform, std::string_view commandTail);

}  // namespace korvane

#endif  // KORVANE_RUN_RUN_PROGRAM_H_
