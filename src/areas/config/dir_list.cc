/*
 * Cuts the bytes into records of fixed length and copies their fields out, so the result does not
 * depend on the input staying alive. The total length is checked before a record is read, and a
 * wrong one leaves the list empty; an empty file succeeds with no records.
 */
#include "areas/config/dir_list.h"

#include <utility>

#include "areas/config/config_text.h"

namespace korvane {

Status readDirList(std::string_view bytes, std::string_view path,
                   std::vector<DirListRecord>* records) {
  records->clear();
  if (std::size_t tail = bytes.size() % kDirListRecordLength; tail != 0) {
    const std::size_t whole = bytes.size() / kDirListRecordLength;
    // For 200 bytes, whole is 2 and tail 8, so the message names record 3 at byte offset 192.
    return Status::Failure(
        recordLocation(path, whole + 1, whole * kDirListRecordLength) + ": " +
        std::to_string(bytes.size()) + " bytes are not a whole number of " +
        std::to_string(kDirListRecordLength) + "-byte records (" + std::to_string(tail) +
        " bytes too many): treated as missing, as PCBoard does");
  }
  for (std::size_t at = 0; at < bytes.size(); at += kDirListRecordLength) {
    std::string_view record = bytes.substr(at, kDirListRecordLength);
    DirListRecord read;
    read.number = at / kDirListRecordLength + 1;
    read.listing = fixedField(record, 0, 30);
    read.directory = fixedField(record, 30, 30);
    read.description = fixedField(record, 60, 35);
    // Through unsigned char, a byte of 200 stays 200 where char is signed.
    read.sortType = static_cast<unsigned char>(record[95]);
    read.where = recordLocation(path, read.number, at);
    records->push_back(std::move(read));
  }
  return Status::Ok();
}

}  // namespace korvane
