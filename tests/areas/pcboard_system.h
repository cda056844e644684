// A small PCBoard system on disk for the tests of korvane-areas, written with the
// writer of support/pcboard_writer.h: drive C is the folder c/ of a TempDirectory,
// PCBoard lives in C:\PCB with PCBOARD.DAT and CNAMES.@@@, and the file areas are
// spread over four conferences (conference 1 unused), two of which share a DIR.LST.
// Every area's listing is an empty file, every directory that should exist does.
#ifndef KORVANE_TESTS_AREAS_PCBOARD_SYSTEM_H_
#define KORVANE_TESTS_AREAS_PCBOARD_SYSTEM_H_

#include <map>
#include <string>

#include "areas/drive_map.h"
#include "support/pcboard_writer.h"
#include "support/temp_directory.h"

namespace korvane {

class PcboardSystem {
 public:
  PcboardSystem();

  const TempDirectory& root() const { return root_; }
  // The host path of a path below drive C.
  std::string onC(const std::string& relative) const {
    return root_.file("c/" + relative);
  }
  std::string pcboardDat() const { return onC("PCB/PCBOARD.DAT"); }

  // The environment the collection sees: drive C mapped, PCBHOME set.
  std::map<std::string, std::string>& environment() { return environment_; }
  DriveMap drives() const;

 private:
  TempDirectory root_;
  std::map<std::string, std::string> environment_;
};

}  // namespace korvane

#endif  // KORVANE_TESTS_AREAS_PCBOARD_SYSTEM_H_
