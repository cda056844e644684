/*
 * Maps an upper-cased name to either plain bytes or a shared capture, and a non-null capture tells
 * which. Lookups, insertions and removals in both containers fold the name first, so they agree on
 * the key. The names noted as absent from disk are a separate set, which storing or removing a
 * file leaves alone.
 */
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
  if (file == files_.end()) return nullptr;
  if (file->second.capture != nullptr) return &file->second.capture->text();
  // The pointer leads into the map entry, so it must not be used after this name is put again or
  // removed.
  return &file->second.bytes;
}

bool MemoryFiles::holds(std::string_view dosPath) const {
  return files_.contains(dosUpper(dosPath));
}

std::shared_ptr<DirectoryCapture> MemoryFiles::capture(std::string_view dosPath) const {
  auto file = files_.find(dosUpper(dosPath));
  return file == files_.end() ? nullptr : file->second.capture;
}

void MemoryFiles::put(std::string_view dosPath, std::string bytes) {
  files_[dosUpper(dosPath)] = {std::move(bytes), nullptr};
}

void MemoryFiles::put(std::string_view dosPath,
                      std::shared_ptr<DirectoryCapture> capture) {
  files_[dosUpper(dosPath)] = {{}, std::move(capture)};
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
