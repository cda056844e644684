// collectAreas finds every file area of the sources the sysop named: the conferences of
// PCBOARD.DAT (areas 0, 1 to N from each DIR.LST, and N + 1), one DIR.LST each, and the
// plain areas file; then settles each area's paths (area_paths.h) and runs an area
// reached twice once. A source that cannot be read at all (PCBOARD.DAT, its conference
// file, the areas file) fails the whole collection; everything else fails its areas
// alone, or is a problem of the list.
#ifndef KORVANE_AREAS_AREA_COLLECTION_H_
#define KORVANE_AREAS_AREA_COLLECTION_H_

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "areas/area.h"
#include "areas/drive_map.h"
#include "platform/base/status.h"

namespace korvane {

struct AreaSources {
  std::string pcboard;                // host path of PCBOARD.DAT, or empty
  std::vector<std::string> dirLists;  // host paths of DIR.LST files
  std::string areasFile;              // host path of the plain areas file, or empty
  std::string pcbDir;  // what relative PCBoard paths are relative to, when given
  bool uploadAreas = true;
  std::optional<std::uint32_t> maxLines;
};

Status collectAreas(const AreaSources& sources, const DriveMap& drives, AreaList* list);

}  // namespace korvane

#endif  // KORVANE_AREAS_AREA_COLLECTION_H_
