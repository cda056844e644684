/*
 * Writes a small PCBoard installation into a temporary directory and offers its environment as a
 * DriveMap. The constructor works from PCBOARD.DAT through CNAMES.@@@ to the two DIR.LST files,
 * then creates listings and directories. The names in these files have to agree, since each one
 * leads to the next.
 */
#include "areas/pcboard_system.h"

namespace korvane {

PcboardSystem::PcboardSystem() {
  environment_["KORVANE_DRIVE_C"] = root_.folder("c");
  // GAMES names its DIR.LST through this variable, which leads to the same file as MAIN's.
  environment_["PCBHOME"] = "C:\\PCB";
  PcboardDatSpec dat;
  dat.conferenceFile = "C:\\PCB\\CNAMES";
  // Four records are written below, numbered 0 to 3.
  dat.highestConference = "3";
  dat.maxLines = "12";
  // The qualification is needed: inside the class, the member pcboardDat() hides the writer's
  // function.
  root_.write("c/PCB/PCBOARD.DAT", korvane::pcboardDat(dat));
  root_.write(
      "c/PCB/CNAMES.@@@",
      conferenceRecords({
          {"MAIN", "C:\\PCB\\MAIN\\UPLOAD", "C:\\UPLOADS\\PUB\\", "C:\\PCB\\MAIN\\PRIV",
           "C:\\UPLOADS\\PRIV\\", "C:\\PCB\\MAIN\\DIR.LST"},
          {"", "", "", "", "", ""},
          {"GAMES", "", "", "", "", "%PCBHOME%\\MAIN\\DIR.LST"},
          {"SYSOP", "SYSOP\\UPLOAD", "", "", "", "SYSOP\\DIR.LST"},
      }));
  // Area 2 lies on drive D, which the environment does not map; area 3 names a directory that is
  // never created; area 5 repeats the listing of area 1.
  root_.write(
      "c/PCB/MAIN/DIR.LST",
      dirList({
          {"C:\\PCB\\MAIN\\DIR1", "C:\\FILES\\UTIL\\", "Utilities"},
          {"C:\\PCB\\MAIN\\DIR2", "D:\\GAMES\\", "Games on drive D"},
          {"C:\\PCB\\MAIN\\DIR3", "C:\\FILES\\NOSUCH\\", "A directory that is gone"},
          {"", "", "An unused record"},
          {"C:\\PCB\\MAIN\\DIR1", "C:\\FILES\\OTHER\\", "The listing of area 1"},
      }));
  root_.write("c/PCB/SYSOP/DIR.LST",
              dirList({
                  {"SYSOP\\DIR1", "C:\\FILES\\UTIL\\", "The directory of MAIN 1"},
                  {"C:\\PCB\\SYSOP\\DL-VIDEO", "C:\\FILES\\VIDEO\\", "A switch inside"},
                  {"C:\\PCB\\SYSOP\\CAF\x82", "C:\\FILES\\UTIL\\", "CP437"},
                  {"C:\\PCB\\SYSOP\\DIR4", "C:\\FILES\\TWIN\\", "Two spellings"},
              }));
  for (const char* listing :
       {"MAIN/DIR1", "MAIN/DIR2", "MAIN/DIR3", "MAIN/PRIV", "MAIN/UPLOAD", "SYSOP/DIR1",
        "SYSOP/DL-VIDEO", "SYSOP/DIR4", "SYSOP/UPLOAD"}) {
    root_.write(std::string("c/PCB/") + listing, "");
  }
  // TWIN and twin are two directories only where the file system tells case apart.
  for (const char* folder : {"FILES/UTIL", "FILES/OTHER", "FILES/VIDEO", "FILES/TWIN",
                             "FILES/twin", "UPLOADS/PUB", "UPLOADS/PRIV"}) {
    root_.folder(std::string("c/") + folder);
  }
}

DriveMap PcboardSystem::drives() const {
  // The lambda keeps a pointer to the map, not a copy, so it sees later changes made through
  // environment(), and this object must outlive the DriveMap.
  const std::map<std::string, std::string>* environment = &environment_;
  return DriveMap([environment](const char* name) -> const char* {
    auto found = environment->find(name);
    return found == environment->end() ? nullptr : found->second.c_str();
  });
}

}  // namespace korvane
