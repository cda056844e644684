// What the built-in DIR found of one directory, kept as records, and the text it
// shows: a heading, a line per entry, a summary. The text is made from the records
// only when something must see it (DIR to the console or to a file makes it at once;
// a capture kept in memory when it is read as bytes). The capture keeps the directory
// open, so that the sizes and times DIR did not take are taken in it then. Nothing
// here fails: an entry whose size and time can no longer be taken shows 0 and the
// start of the epoch.
#ifndef KORVANE_PLATFORM_BASE_DIRECTORY_CAPTURE_H_
#define KORVANE_PLATFORM_BASE_DIRECTORY_CAPTURE_H_

#include <dirent.h>

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/vocabulary/directory_record.h"

namespace korvane {

// One entry line, without its line end: the name's stem in columns 1-8, the extension
// in 10-12 ("." and ".." are all stem), "<DIR>" in 14-18 or the size in digits ending
// in column 25, the local date MM-DD-YY in 28-35 and the time ("10:15p") in 38-43.
std::string formatDirLine(std::string_view name, bool isDirectory, std::uint64_t size,
                          std::time_t modified);

// The lines before and after the entry lines, each ending in CR LF. They are worded
// so that a reader taking the columns of an entry line finds no archive name in them.
std::string formatDirHeading(std::string_view dosPath);
std::string formatDirSummary(std::uint64_t files, std::uint64_t bytes,
                             std::uint64_t bytesFree);

struct DirCloser {
  void operator()(DIR* dir) const { ::closedir(dir); }
};
using DirHandle = std::unique_ptr<DIR, DirCloser>;

class DirectoryCapture {
 public:
  // `dosPath` as DIR was given it, for the heading; `directory` is the directory the
  // records come from; `bytesFree` the room its file system had.
  DirectoryCapture(std::string dosPath, DirHandle directory,
                   std::vector<DirectoryRecord> records, std::uint64_t bytesFree);

  std::size_t count() const { return records_.size(); }
  const DirectoryRecord& record(std::size_t index) const { return records_[index]; }
  // The record with its size and time, taken now when they were not.
  const DirectoryRecord& withTimes(std::size_t index);
  // The record's line of the text, without its line end.
  std::string line(std::size_t index);
  // The whole text, made at the first call and kept.
  const std::string& text();

 private:
  std::string dosPath_;
  DirHandle directory_;
  std::vector<DirectoryRecord> records_;
  std::uint64_t bytesFree_;
  std::optional<std::string> text_;
};

}  // namespace korvane

#endif  // KORVANE_PLATFORM_BASE_DIRECTORY_CAPTURE_H_
