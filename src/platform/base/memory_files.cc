#include "platform/base/memory_files.h"

#include "platform/base/dos_case.h"
#include "platform/vocabulary/scratch_names.h"

namespace korvane {

bool MemoryFiles::keeps(std::string_view dosPath) {
  for (std::string_view name : kScratchNames) {
    if (sameIgnoringCase(dosPath, name)) return true;
  }
  return false;
}

const std::string* MemoryFiles::find(std::string_view dosPath) const {
  auto file = files_.find(dosUpper(dosPath));
  return file == files_.end() ? nullptr : &file->second;
}

void MemoryFiles::put(std::string_view dosPath, std::string bytes) {
  files_[dosUpper(dosPath)] = std::move(bytes);
}

bool MemoryFiles::remove(std::string_view dosPath) {
  return files_.erase(dosUpper(dosPath)) > 0;
}

bool MemoryFiles::knownAbsentFromDisk(std::string_view dosPath) const {
  return absentFromDisk_.contains(dosUpper(dosPath));
}

void MemoryFiles::noteAbsentFromDisk(std::string_view dosPath) {
  absentFromDisk_.insert(dosUpper(dosPath));
}

}  // namespace korvane
