// Area is one file area as korvane-areas found it: where the configuration names it,
// its listing and directory as written there, what korvane is to be given for them and
// the host paths they lead to, and whether it runs, is left out, or fails (and why).
#ifndef KORVANE_AREAS_AREA_H_
#define KORVANE_AREAS_AREA_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace korvane {

enum class AreaState {
  kRuns,
  kLeftOut,  // not an area to run (an empty field, --no-upload-areas, reached twice)
  kFails,    // an area that cannot run: reported, and the run ends with status 4
};

struct Area {
  std::string label;  // "conference 2 (GAMES) area 3", "areas line 4", ...
  std::optional<std::size_t> conference;
  std::string conferenceName;
  std::string number;   // PCBoard's directory number, or the line or record
  std::string source;   // the field or line that names it
  std::string listing;  // as configured, %NAME% replaced
  std::string directory;
  std::optional<std::uint32_t> maxLines;
  std::string listingArgument;  // korvane's arguments
  std::string directoryArgument;
  std::string listingHost;  // where they lead on this host
  std::string directoryHost;
  AreaState state = AreaState::kRuns;
  // Failed: "unmapped drive", "refused path", "missing directory" or "failed: ...".
  // Left out: "left out".
  std::string outcome;
  std::string reason;  // the whole message
  std::vector<std::string> warnings;
  // An earlier area with the same listing and another directory: this one runs after it.
  std::optional<std::size_t> sameListingAs;
};

struct AreaList {
  std::vector<Area> areas;
  // Failures that belong to no one area (the tail of a conference file, conferences
  // it has no record for): reported, and the run ends with status 4.
  std::vector<std::string> problems;
};

}  // namespace korvane

#endif  // KORVANE_AREAS_AREA_H_
