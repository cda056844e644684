// What --list-areas prints: each area found, in the order it would run, with its
// conference and number, its listing and directory as configured and the host paths
// they lead to, its line limit, and why it would be left out or fail; then the problems
// of the list as a whole and a count. Nothing here fails; the stream keeps its errors.
#ifndef KORVANE_AREAS_AREA_REPORT_H_
#define KORVANE_AREAS_AREA_REPORT_H_

#include <ostream>

#include "areas/area.h"

namespace korvane {

// True when an area would fail or the list has a problem (the run would end with 4).
bool anyFailure(const AreaList& list);

void printAreaList(const AreaList& list, std::ostream& out);

}  // namespace korvane

#endif  // KORVANE_AREAS_AREA_REPORT_H_
