// DIR.LST, the file areas of one conference: 96-byte records without a header, record 1
// first, each naming a listing and the directory of its files. A file whose size is
// not a whole number of records is, as PCBoard treats it, missing: reading it fails
// with the size, and no record of it is used.
#ifndef KORVANE_AREAS_CONFIG_DIR_LIST_H_
#define KORVANE_AREAS_CONFIG_DIR_LIST_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/status.h"

namespace korvane {

struct DirListRecord {
  std::size_t number = 0;   // PCBoard's directory number, from 1
  std::string listing;      // DirPath
  std::string directory;    // DskPath
  std::string description;  // DirDesc
  int sortType = 0;
  std::string where;  // "DIR.LST: record 2 (byte offset 96)"
};

inline constexpr std::size_t kDirListRecordLength = 96;

Status readDirList(std::string_view bytes, std::string_view path,
                   std::vector<DirListRecord>* records);

}  // namespace korvane

#endif  // KORVANE_AREAS_CONFIG_DIR_LIST_H_
