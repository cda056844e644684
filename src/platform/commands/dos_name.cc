#include "platform/commands/dos_name.h"

#include <array>

namespace korvane {

namespace {

// The bytes no DOS name holds; DIR asks this of every name of the area.
constexpr std::array<bool, 256> kNotInNames = [] {
  std::array<bool, 256> table{};
  for (int byte = 0; byte <= ' '; ++byte) table[byte] = true;
  table[127] = true;
  for (unsigned char c : std::string_view("\"*+,/:;<=>?[\\]|")) table[c] = true;
  return table;
}();

}  // namespace

bool isDosName(std::string_view name) {
  for (char c : name) {
    if (kNotInNames[static_cast<unsigned char>(c)]) return false;
  }
  std::size_t dot = name.find('.');
  std::string_view stem = name.substr(0, dot);
  if (stem.empty() || stem.size() > 8) return false;
  if (dot == std::string_view::npos) return true;
  std::string_view extension = name.substr(dot + 1);
  return !extension.empty() && extension.size() <= 3 &&
         extension.find('.') == std::string_view::npos;
}

}  // namespace korvane
