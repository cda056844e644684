// The plain areas file of a system configured by hand: one area a line, `LISTING
// DIRECTORY [MAX-LINES]`, words separated by blanks or tabs; a word that starts with
// `#` begins a comment to the end of the line, and lines with no word are skipped. A
// line that does not have that form makes the whole file unusable: the failure names
// the file, the line and its byte offset.
#ifndef KORVANE_AREAS_CONFIG_AREAS_FILE_H_
#define KORVANE_AREAS_CONFIG_AREAS_FILE_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/status.h"

namespace korvane {

struct AreaLine {
  std::string listing;
  std::string directory;
  std::optional<std::uint32_t> maxLines;
  std::string where;  // "areas: line 4 (byte offset 80)"
  std::size_t line = 0;
};

// The line limits korvane takes.
inline constexpr std::uint32_t kFewestMaxLines = 1;
inline constexpr std::uint32_t kMostMaxLines = 96;

Status readAreasFile(std::string_view bytes, std::string_view path,
                     std::vector<AreaLine>* areas);

}  // namespace korvane

#endif  // KORVANE_AREAS_CONFIG_AREAS_FILE_H_
