// FileSystem opens the files the program reads and writes by their DOS paths, and
// answers the few questions about files that the run asks itself. Failures come back as
// a Status that names the operation, the path and the system's reason.
#ifndef KORVANE_PLATFORM_FILE_SYSTEM_H_
#define KORVANE_PLATFORM_FILE_SYSTEM_H_

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/status.h"
#include "platform/vocabulary/directory_record.h"

namespace korvane {

// The entries of a directory capture that the built-in command layer keeps as records:
// its DIR into a scratch file kept in memory. The file's text shows the same entries,
// one line each in this order, between a heading and a summary; a reader may take the
// records instead and ask for the line of one only where it must see it.
class DirectoryRecords {
 public:
  virtual ~DirectoryRecords() = default;
  virtual std::size_t count() const = 0;
  // The record as DIR found it: its name and kind; its size and time may not be taken.
  virtual const DirectoryRecord& record(std::size_t index) const = 0;
  // The text's line of the record, without its line end; its size and time are taken
  // now when DIR had not taken them.
  virtual std::string line(std::size_t index) = 0;
};

// The bytes of one file opened for reading, in order.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Reads up to `capacity` bytes; `*got` is 0 at the end of the file.
  virtual Status read(char* buffer, std::size_t capacity, std::size_t* got) = 0;
  // The records behind the text when the file is a directory capture kept as records;
  // they stay valid as long as the source. Null for every other file.
  virtual DirectoryRecords* directoryRecords() { return nullptr; }
};

// One file opened for writing from its start.
class ByteSink {
 public:
  virtual ~ByteSink() = default;
  virtual Status write(std::string_view bytes) = 0;
  // Completes the file on disk; a write failure that was deferred shows up here.
  virtual Status close() = 0;
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;
  // Opens an existing regular file read-only, shared with other programs. Never
  // creates it; a directory or device fails like a missing file.
  virtual Status openForReading(const std::string& dosPath,
                                std::unique_ptr<ByteSource>* file) = 0;
  // Creates the file, or empties it when it exists.
  virtual Status openForWriting(const std::string& dosPath,
                                std::unique_ptr<ByteSink>* file) = 0;
  // The size of an existing regular file.
  virtual Status fileSize(const std::string& dosPath, std::uint64_t* size) = 0;
  // Ok when the DOS path names an existing directory (a link to one counts); NotFound
  // when nothing, or no directory, stands there; otherwise why it cannot be told.
  virtual Status checkDirectory(const std::string& dosPath) = 0;
  // Whether anything at all stands at the DOS path (a link counts, wherever it points).
  virtual bool exists(const std::string& dosPath) = 0;
  // The files that match one name of `dosPath` in letter case, when more than one
  // does: the last name's, or with `everyComponent` any of them, the first that has
  // twins (their host paths, sorted). Empty when every name is matched by one file at
  // most.
  virtual std::vector<std::string> caseTwins(const std::string& dosPath,
                                             bool everyComponent) = 0;
  // The names of the regular files in the folder that holds `dosPath`'s last name,
  // each given to `take` as it is read (in no particular order): a folder may hold a
  // hundred thousand.
  virtual void forEachNameBeside(const std::string& dosPath,
                                 const std::function<void(std::string_view)>& take) = 0;
  // The same names, sorted.
  std::vector<std::string> namesBeside(const std::string& dosPath) {
    std::vector<std::string> names;
    forEachNameBeside(dosPath, [&](std::string_view name) { names.emplace_back(name); });
    std::sort(names.begin(), names.end());
    return names;
  }
  // Whether the two DOS paths name the same file, however they are spelled.
  virtual bool sameFile(const std::string& dosPathA, const std::string& dosPathB) = 0;
  // Makes `to` a copy of `from`, never seen half written.
  virtual Status copyFile(const std::string& from, const std::string& to) = 0;
};

}  // namespace korvane

#endif  // KORVANE_PLATFORM_FILE_SYSTEM_H_
