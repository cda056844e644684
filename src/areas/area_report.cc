/*
 * Prints the area list as text and tells whether it holds a failure. printAreaList makes one pass
 * in list order, taking its wording from pathLine and stateWord and counting states as it goes,
 * then adds the list's problems and the totals. The list is only read, so its areas must be
 * settled beforehand for arguments and host paths to appear.
 */
#include "areas/area_report.h"

#include <cstddef>
#include <string>

#include "areas/config/config_text.h"

namespace korvane {
namespace {

// "C:\PCB\MAIN\DIR1 -> /srv/pcb/MAIN/DIR1", or the one path when they are the same.
std::string pathLine(const std::string& configured, const std::string& argument,
                     const std::string& host) {
  // Each further form appears only if it differs from the one before: "MAIN/DIR1" joined to
  // "/srv/pcb" prints "MAIN/DIR1 = /srv/pcb/MAIN/DIR1", with no arrow when the host path equals
  // the argument.
  std::string line = printable(configured.empty() ? "(none)" : configured);
  if (!argument.empty() && argument != configured) line += " = " + printable(argument);
  if (!host.empty() && host != argument) line += " -> " + printable(host);
  return line;
}

const char* stateWord(const Area& area) {
  switch (area.state) {
    case AreaState::kRuns:
      return "runs";
    case AreaState::kLeftOut:
      return "left out";
    case AreaState::kFails:
      return "FAILS";
  }
  return "";
}

}  // namespace

bool anyFailure(const AreaList& list) {
  if (!list.problems.empty()) return true;
  for (const Area& area : list.areas) {
    if (area.state == AreaState::kFails) return true;
  }
  return false;
}

void printAreaList(const AreaList& list, std::ostream& out) {
  // Each area adds to exactly one counter, so the three sum to the number of areas; `fails` takes
  // whatever is neither kRuns nor kLeftOut.
  std::size_t runs = 0, leftOut = 0, fails = 0;
  for (const Area& area : list.areas) {
    out << area.label << ": " << stateWord(area);
    if (area.state == AreaState::kFails) out << " (" << area.outcome << ")";
    out << "\n";
    // With both paths empty the lines are dropped; with one empty, that one shows as "(none)".
    if (!area.listing.empty() || !area.directory.empty()) {
      out << "  listing    "
          << pathLine(area.listing, area.listingArgument, area.listingHost) << "\n"
          << "  directory  "
          << pathLine(area.directory, area.directoryArgument, area.directoryHost) << "\n";
    }
    if (area.state == AreaState::kRuns) {
      out << "  line limit "
          << (area.maxLines ? std::to_string(*area.maxLines) : std::string("korvane's"))
          << "\n";
    }
    if (!area.source.empty()) out << "  from       " << area.source << "\n";
    if (!area.reason.empty()) out << "  why        " << area.reason << "\n";
    for (const std::string& warning : area.warnings) {
      out << "  warning    " << warning << "\n";
    }
    (area.state == AreaState::kRuns      ? runs
     : area.state == AreaState::kLeftOut ? leftOut
                                         : fails) += 1;
  }
  for (const std::string& problem : list.problems) out << "problem: " << problem << "\n";
  out << list.areas.size() << " areas: " << runs << " would run, " << fails
      << " would fail, " << leftOut << " left out";
  if (!list.problems.empty()) out << "; " << list.problems.size() << " problems";
  out << "\n";
}

}  // namespace korvane
