// RecordsInMemory is a directory capture kept as records for the program's tests: the
// records are given with their sizes and times, and each line is made from its record
// as the built-in DIR makes it. It counts the lines it was asked for, and gives the
// whole text DIR would give for them.
#ifndef KORVANE_TESTS_SUPPORT_RECORDS_IN_MEMORY_H_
#define KORVANE_TESTS_SUPPORT_RECORDS_IN_MEMORY_H_

#include <cstdint>
#include <cstring>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/directory_capture.h"
#include "platform/file_system.h"

namespace korvane {

class RecordsInMemory final : public DirectoryRecords {
 public:
  void add(std::string_view name, bool folder, std::uint64_t size,
           std::int64_t modified) {
    DirectoryRecord record;
    std::memcpy(record.name, name.data(), name.size());
    record.length = static_cast<std::uint8_t>(name.size());
    record.flags = DirectoryRecord::kTimesTaken;
    if (folder) record.flags |= DirectoryRecord::kFolder;
    record.size = size;
    record.modified = modified;
    records_.push_back(record);
  }
  std::size_t count() const override { return records_.size(); }
  const DirectoryRecord& record(std::size_t index) const override {
    return records_[index];
  }
  std::string line(std::size_t index) override {
    ++linesMade;
    return lineOf(records_[index]);
  }
  // The text the built-in DIR gives for these records.
  std::string text() const {
    std::string text = formatDirHeading("D:\\DL20\\");
    std::uint64_t files = 0, bytes = 0;
    for (const DirectoryRecord& record : records_) {
      text += lineOf(record) + "\r\n";
      if (!record.isFolder()) {
        ++files;
        bytes += record.size;
      }
    }
    return text + formatDirSummary(files, bytes, 1234567);
  }

  int linesMade = 0;

 private:
  static std::string lineOf(const DirectoryRecord& record) {
    return formatDirLine(record.dosName(), record.isFolder(), record.size,
                         static_cast<std::time_t>(record.modified));
  }

  std::vector<DirectoryRecord> records_;
};

}  // namespace korvane

#endif  // KORVANE_TESTS_SUPPORT_RECORDS_IN_MEMORY_H_
