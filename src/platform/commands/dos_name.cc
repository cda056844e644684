/*
 * Screens each character first, then measures the parts around the first dot.
 */
#include "platform/commands/dos_name.h"

#include <cstring>

namespace korvane {

bool isDosName(std::string_view name) {
  for (char c : name) {
    auto byte = static_cast<unsigned char>(c);
    if (byte <= ' ' || byte == 127 || std::strchr("\"*+,/:;<=>?[\\]|", c) != nullptr) {
      return false;
    }
  }
  std::size_t dot = name.find('.');
  std::string_view stem = name.substr(0, dot);
  // Also turns away "." and "..", whose stem is empty.
  if (stem.empty() || stem.size() > 8) return false;
  if (dot == std::string_view::npos) return true;
  std::string_view extension = name.substr(dot + 1);
  // "A.B.C" leaves "B.C", short enough, so only the dot search rejects it.
  return !extension.empty() && extension.size() <= 3 &&
         extension.find('.') == std::string_view::npos;
}

}  // namespace korvane
