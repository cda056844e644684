// AreaPaths turns the paths of an area into what korvane is given and where that leads,
// and checks that korvane will read them so: through korvane's own DOS path resolver
// (drives, letter case) and its check of names that differ only in letter case, with
// the drives korvane will have, and against its command tail's rules.
#ifndef KORVANE_AREAS_AREA_PATHS_H_
#define KORVANE_AREAS_AREA_PATHS_H_

#include <string>
#include <vector>

#include "areas/area.h"
#include "areas/drive_map.h"
#include "platform/base/status.h"
#include "platform/files/dos_path_resolver.h"
#include "platform/files/host_file_system.h"

namespace korvane {

class AreaPaths {
 public:
  // `drives` must outlive this object.
  explicit AreaPaths(const DriveMap& drives);

  // The argument korvane gets for `path` of a configuration whose relative paths are
  // relative to the host directory `base`: `path` itself when it names a drive or
  // starts at a root, else the two joined.
  static std::string argumentFor(const std::string& path, const std::string& base);

  // The host path of a DOS or host path, as korvane resolves it; fails for a drive
  // that is not mapped, naming the drive and the variable.
  Status hostPath(const std::string& path, std::string* host);

  // Fills the area's arguments and host paths from its listing and directory, made
  // relative to `base`, and fails the area when korvane would read either otherwise
  // or it cannot run there (a missing directory, a listing that is not a file).
  void settle(Area& area, const std::string& base);

 private:
  // Why korvane would read `argument` (resolved to `host`) otherwise, or empty.
  std::string letterCaseProblem(const std::string& argument, const std::string& host,
                                bool everyComponent);

  const DriveMap& drives_;
  DosPathResolver resolver_;
  HostFileSystem files_;
};

// Reads a whole file by its host path.
Status readWholeFile(const std::string& hostPath, std::string* bytes);

}  // namespace korvane

#endif  // KORVANE_AREAS_AREA_PATHS_H_
