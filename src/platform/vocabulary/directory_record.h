// One entry that the built-in DIR shows: a file or a folder with a DOS name, as the
// directory held it. An area may hold a hundred thousand files, so a record is 32
// bytes with its name in place; the name on disk differs from the DOS name only in the
// letters written in lower case, which a mask keeps.
#ifndef KORVANE_PLATFORM_VOCABULARY_DIRECTORY_RECORD_H_
#define KORVANE_PLATFORM_VOCABULARY_DIRECTORY_RECORD_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace korvane {

struct DirectoryRecord {
  static constexpr std::size_t kLongestName = 12;  // NAME.EXT of 8 and 3
  // What DIR knows of the entry.
  static constexpr std::uint8_t kFolder = 1;
  // `size` and `modified` are taken; DIR takes them only when something must show
  // them, since the kind of most entries comes with the directory's own listing.
  static constexpr std::uint8_t kTimesTaken = 2;

  char name[kLongestName] = {};  // the DOS name, upper case, the rest NUL
  std::uint16_t lowerCase = 0;   // bit i: the name on disk has a to z at i
  std::uint8_t length = 0;
  std::uint8_t flags = 0;
  std::uint64_t size = 0;     // 0 for a folder
  std::int64_t modified = 0;  // seconds since the epoch

  std::string_view dosName() const { return {name, length}; }
  bool isFolder() const { return (flags & kFolder) != 0; }
  bool timesTaken() const { return (flags & kTimesTaken) != 0; }
  // The name as the directory holds it.
  std::string hostName() const {
    std::string host(dosName());
    for (std::size_t i = 0; i < host.size(); ++i) {
      if ((lowerCase >> i) & 1u) host[i] = static_cast<char>(host[i] - 'A' + 'a');
    }
    return host;
  }
};
static_assert(sizeof(DirectoryRecord) == 32);

}  // namespace korvane

#endif  // KORVANE_PLATFORM_VOCABULARY_DIRECTORY_RECORD_H_
