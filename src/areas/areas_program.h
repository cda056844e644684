// korvane-areas from its arguments to its exit status: the options read, the areas
// collected, then --list-areas or --check. What it prints goes to `out`, its messages
// to `err`; a failure to write `out` is a fatal error of its own (status 2).
#ifndef KORVANE_AREAS_AREAS_PROGRAM_H_
#define KORVANE_AREAS_AREAS_PROGRAM_H_

#include <ostream>

namespace korvane {

inline constexpr int kAreasOk = 0;
inline constexpr int kAreasUsage = 1;
inline constexpr int kAreasFatal = 2;
inline constexpr int kAreasFailed = 4;

// `outputIsTerminal`: what the runs print goes to a terminal, where one progress line
// is redrawn in place of a line per area.
int runAreasProgram(int argc, const char* const* argv, std::ostream& out,
                    std::ostream& err, bool outputIsTerminal = false);

}  // namespace korvane

#endif  // KORVANE_AREAS_AREAS_PROGRAM_H_
