/*
 * Keeps the drives given as settings under their variable names and answers lookups from them
 * before it asks the environment function. childVariables copies the settings alone.
 */
#include "areas/drive_map.h"

#include <cstdlib>

#include "areas/config/config_text.h"
#include "platform/files/dos_path_resolver.h"

namespace korvane {

DriveMap::DriveMap() : DriveMap([](const char* name) { return std::getenv(name); }) {}

DriveMap::DriveMap(Environment environment) : environment_(std::move(environment)) {}

Status DriveMap::set(std::string_view setting) {
  const bool letter = !setting.empty() && ((setting[0] >= 'A' && setting[0] <= 'Z') ||
                                           (setting[0] >= 'a' && setting[0] <= 'z'));
  // The length is tested before the characters after the letter are read; "D=/" is the shortest
  // setting that passes.
  if (!letter || setting.size() < 3 || setting[1] != '=' || setting[2] != '/') {
    return Status::Failure("--drive " + printable(setting) +
                           ": not a drive letter, \"=\" and an absolute directory "
                           "(--drive D=/srv/bbs/files)");
  }
  // The slash stays: "D=/srv" stores "/srv". A later setting of the same variable replaces the
  // earlier one.
  drives_[driveVariable(setting[0])] = std::string(setting.substr(2));
  return Status::Ok();
}

const char* DriveMap::lookup(const char* name) const {
  auto found = drives_.find(name);
  // The pointer holds until this drive is set again or the map is destroyed.
  if (found != drives_.end()) return found->second.c_str();
  return environment_(name);
}

std::vector<std::pair<std::string, std::string>> DriveMap::childVariables() const {
  return {drives_.begin(), drives_.end()};
}

}  // namespace korvane
