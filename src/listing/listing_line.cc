#include "listing/listing_line.h"

#include <algorithm>

#include "listing/dos_text.h"
#include "platform/base/dos_case.h"

namespace korvane {

std::optional<std::string> listingNameOf(std::string_view line) {
  std::size_t size = std::min(line.size(), kNameFieldWidth);
  while (size > 0 && line[size - 1] == ' ') --size;
  // Lines beginning with "%", and lines holding a path ("\\") or a continuation bar
  // ("|") in the name field, are not file entries.
  if (size == 0 || line.front() == '%') return std::nullopt;
  char name[kNameFieldWidth];
  bool entry = true;
  for (std::size_t i = 0; i < size; ++i) {  // a listing has millions of these
    const char c = line[i];
    entry &= c != '\\' && c != '|';
    name[i] = dosUpper(c);
  }
  if (!entry) return std::nullopt;
  return std::string(name, size);
}

std::string formatEntryLine(std::string_view fileName, std::string_view sizeField,
                            std::string_view dateField, std::string_view text) {
  const std::size_t padding =
      fileName.size() < kNameFieldWidth ? kNameFieldWidth - fileName.size() : 1;
  std::string line(fileName);
  line.append(padding, ' ');
  line += sizeField;
  line += "  ";
  line += dateField;
  line += "  ";
  line += text;
  return line;
}

std::string formatContinuationLine(std::string_view text) {
  std::string line(kContinuationIndent, ' ');
  line += "| ";
  line += text;
  return line;
}

}  // namespace korvane
