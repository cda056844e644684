// DriveMap is how korvane-areas and the korvane runs it starts see the DOS drives: the
// drives set on its command line (`--drive X=/path`) before KORVANE_DRIVE_X of its own
// environment, which korvane reads. It owns the texts it hands out.
#ifndef KORVANE_AREAS_DRIVE_MAP_H_
#define KORVANE_AREAS_DRIVE_MAP_H_

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/base/status.h"

namespace korvane {

class DriveMap {
 public:
  // Looks a variable of the environment up; nullptr when it is not set.
  using Environment = std::function<const char*(const char* name)>;

  // The process environment.
  DriveMap();
  explicit DriveMap(Environment environment);

  // Takes "X=/path" (X a letter, the path absolute); the failure says what is wrong.
  Status set(std::string_view setting);

  // The variable `name`: a drive set here, else the environment's.
  const char* lookup(const char* name) const;
  // What korvane's environment must hold besides the inherited one: KORVANE_DRIVE_X for
  // each drive set here.
  std::vector<std::pair<std::string, std::string>> childVariables() const;

 private:
  Environment environment_;
  std::map<std::string, std::string> drives_;  // variable -> host directory
};

}  // namespace korvane

#endif  // KORVANE_AREAS_DRIVE_MAP_H_
