// The archiver table: each archive extension the program handles, with the command that
// extracts named members from such an archive. The directory scan admits exactly these
// extensions.
#ifndef KORVANE_IMPORT_ARCHIVER_TABLE_H_
#define KORVANE_IMPORT_ARCHIVER_TABLE_H_

#include <string_view>

namespace korvane {

struct Archiver {
  std::string_view extension;  // three upper-case letters, compared exactly
  std::string_view command;
};

inline constexpr Archiver kArchiverTable[] = {
    {"ZIP", "PKUNZIP -O"}, {"ARJ", "ARJ E"},    {"LZH", "LHA E"}, {"ARC", "PKUNPAK -R"},
    {"PAK", "PAK E"},      {"HYP", "HYPER -X"}, {"ZOO", "ZOO E"},
};

// The row for `extension`; nullptr for an extension the table does not hold.
const Archiver* archiverFor(std::string_view extension);

}  // namespace korvane

#endif  // KORVANE_IMPORT_ARCHIVER_TABLE_H_
