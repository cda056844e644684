// Whether korvane reads a path the way korvane-areas hands it over. korvane rebuilds one
// command tail from its arguments, upper-cases it, takes the first "-V" in it as its
// switch, splits it at blanks and drops the characters outside 33 to 111; a path that
// any of that changes would name another file, or none.
#ifndef KORVANE_AREAS_TAIL_CHECK_H_
#define KORVANE_AREAS_TAIL_CHECK_H_

#include <string>
#include <string_view>

namespace korvane {

// Why korvane would read `path` as something else, or empty when it reads it as it
// stands (in capitals).
std::string commandTailProblem(std::string_view path);

// `path` as korvane's command line hands it on: upper-cased, as it reads a path that
// has no problem.
std::string asKorvaneReadsIt(std::string_view path);

}  // namespace korvane

#endif  // KORVANE_AREAS_TAIL_CHECK_H_
