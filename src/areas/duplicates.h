// The files that two or more areas share: the same DOS name in the directories of
// different areas, and the same content under different names. Only files whose size
// another file has are read: they are hashed (XXH3-128), and files of equal hashes are
// compared byte for byte before they count as the same. A file that cannot be read is
// named in `unreadable` and compared with nothing. Nothing is changed.
#ifndef KORVANE_AREAS_DUPLICATES_H_
#define KORVANE_AREAS_DUPLICATES_H_

#include <string>
#include <vector>

#include "areas/area_files.h"

namespace korvane {

struct AreaDirectory {
  std::string label;  // the area's
  std::string host;   // its directory
  std::vector<AreaFile> files;
};

struct DuplicateReport {
  std::vector<std::string> sameName;
  std::vector<std::string> sameContent;
  std::vector<std::string> unreadable;
  std::size_t filesHashed = 0;
};

// `directories` holds each directory once.
DuplicateReport findDuplicates(const std::vector<AreaDirectory>& directories);

}  // namespace korvane

#endif  // KORVANE_AREAS_DUPLICATES_H_
