// The archiver table: each archive extension the program handles, with the command that
// extracts named members from such an archive. The program composes these commands and
// the directory scan admits exactly these extensions; the built-in command layer keys
// its extractor chains by the same commands, so each is spelt here once.
#ifndef KORVANE_PLATFORM_VOCABULARY_ARCHIVER_TABLE_H_
#define KORVANE_PLATFORM_VOCABULARY_ARCHIVER_TABLE_H_

#include <string_view>

namespace korvane {

inline constexpr std::string_view kPkunzipCommand = "PKUNZIP -O";
inline constexpr std::string_view kArjCommand = "ARJ E";
inline constexpr std::string_view kLhaCommand = "LHA E";
inline constexpr std::string_view kPkunpakCommand = "PKUNPAK -R";
inline constexpr std::string_view kPakCommand = "PAK E";
inline constexpr std::string_view kHyperCommand = "HYPER -X";
inline constexpr std::string_view kZooCommand = "ZOO E";

struct Archiver {
  std::string_view extension;  // three upper-case letters, compared exactly
  std::string_view command;
};

inline constexpr Archiver kArchiverTable[] = {
    {"ZIP", kPkunzipCommand}, {"ARJ", kArjCommand}, {"LZH", kLhaCommand},
    {"ARC", kPkunpakCommand}, {"PAK", kPakCommand}, {"HYP", kHyperCommand},
    {"ZOO", kZooCommand},
};

// The row for `extension`; nullptr for an extension the table does not hold.
const Archiver* archiverFor(std::string_view extension);

}  // namespace korvane

#endif  // KORVANE_PLATFORM_VOCABULARY_ARCHIVER_TABLE_H_
