// The bytes of a hex dump written by hand in a test: each row an offset, a colon and
// two-digit hex bytes separated by blanks ("0010: 01 00 5c"). The offsets only help
// the reader; the rows are taken in order.
#ifndef KORVANE_TESTS_AREAS_CONFIG_HEX_DUMP_H_
#define KORVANE_TESTS_AREAS_CONFIG_HEX_DUMP_H_

#include <initializer_list>
#include <string>
#include <string_view>

namespace korvane {

inline std::string fromHexDump(std::initializer_list<std::string_view> rows) {
  std::string bytes;
  for (std::string_view row : rows) {
    row.remove_prefix(row.find(':') + 1);
    for (std::size_t at = 0; at + 2 <= row.size();) {
      if (row[at] == ' ') {
        ++at;
        continue;
      }
      bytes += static_cast<char>(std::stoi(std::string(row.substr(at, 2)), nullptr, 16));
      at += 2;
    }
  }
  return bytes;
}

}  // namespace korvane

#endif  // KORVANE_TESTS_AREAS_CONFIG_HEX_DUMP_H_
