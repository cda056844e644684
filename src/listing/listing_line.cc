#include "listing/listing_line.h"

#include "listing/dos_text.h"

namespace korvane {

std::optional<std::string> listingNameOf(std::string_view line) {
  std::string name = upperCased(trimTrailingBlanks(line.substr(0, kNameFieldWidth)));
  // Lines beginning with "%", and lines holding a path ("\") or a continuation bar
  // ("|") in the name field, are not file entries.
  if (name.empty() || name.front() == '%') return std::nullopt;
  if (name.find_first_of("\\|") != std::string::npos) return std::nullopt;
  return name;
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
