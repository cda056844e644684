// MemoryFiles are the scratch files of the current directory that the built-in command
// layer keeps in memory instead of writing them there: the descriptions it extracts,
// and the version text and the directory capture it redirects. They are known by
// their bare DOS names, which match without regard to letter case, and are served as
// if they were files of the current directory. Nothing here fails.
#ifndef KORVANE_PLATFORM_BASE_MEMORY_FILES_H_
#define KORVANE_PLATFORM_BASE_MEMORY_FILES_H_

#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>

#include "platform/base/directory_capture.h"

namespace korvane {

class MemoryFiles {
 public:
  // Whether `dosPath` is a name of the current directory that is kept in memory:
  // a bare name (no drive, no directory) of one of the scratch files.
  static bool keeps(std::string_view dosPath);

  // The bytes of the file `dosPath`, or null when memory holds no such file. For a
  // capture kept as records, its text.
  const std::string* find(std::string_view dosPath) const;
  // Whether memory holds the file, without making the text of a capture.
  bool holds(std::string_view dosPath) const;
  // The capture kept as records at `dosPath`, or null (no such file, or bytes).
  std::shared_ptr<DirectoryCapture> capture(std::string_view dosPath) const;
  void put(std::string_view dosPath, std::string bytes);
  void put(std::string_view dosPath, std::shared_ptr<DirectoryCapture> capture);
  // True when there was such a file.
  bool remove(std::string_view dosPath);

  // Whether the disk is known to hold no file of this name in the current directory:
  // a stale one was removed, or none was found. Nothing the run does puts one there
  // again, so the disk need not be asked after that.
  bool knownAbsentFromDisk(std::string_view dosPath) const;
  void noteAbsentFromDisk(std::string_view dosPath);

 private:
  struct File {
    std::string bytes;
    std::shared_ptr<DirectoryCapture> capture;  // when kept as records
  };
  std::map<std::string, File, std::less<>> files_;  // by upper-cased name
  std::set<std::string, std::less<>> absentFromDisk_;
};

}  // namespace korvane

#endif  // KORVANE_PLATFORM_BASE_MEMORY_FILES_H_
