/*
 * Reading and writing meet at the 13-column name field: appendEntryLine pads a name to that width,
 * and listingNameOf cuts the same columns back out of a listing line. The append functions hold
 * the layout, and the format functions run them on a fresh string. No state is kept between calls.
 */
#include "listing/listing_line.h"

#include <algorithm>
#include <cstddef>

#include "listing/dos_text.h"
#include "platform/base/dos_case.h"

namespace korvane {

// Only the shape is checked, so 99-99-99 passes; the length test comes first because the indexing
// relies on it.
bool isDateField(std::string_view field) {
  if (field.size() != 8 || field[2] != '-' || field[5] != '-') return false;
  for (std::size_t i : {0, 1, 3, 4, 6, 7}) {
    if (field[i] < '0' || field[i] > '9') return false;
  }
  return true;
}

std::optional<std::string> listingNameOf(std::string_view line) {
  std::size_t size = std::min(line.size(), kNameFieldWidth);
  while (size > 0 && line[size - 1] == ' ') --size;
  // Lines beginning with "%", and lines holding a path ("\\") or a continuation bar
  // ("|") in the name field, are not file entries.
  if (size == 0 || line.front() == '%') return std::nullopt;
  // Large enough without a check in the loop, because size was capped at kNameFieldWidth above.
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

void appendEntryLine(std::string* line, std::string_view fileName,
                     std::string_view sizeField, std::string_view dateField,
                     std::string_view text) {
  // An 8-character name gets 5 blanks; a 13-character one gets 1, which puts the size field in
  // column 15.
  const std::size_t padding =
      fileName.size() < kNameFieldWidth ? kNameFieldWidth - fileName.size() : 1;
  line->append(fileName);
  line->append(padding, ' ');
  line->append(sizeField);
  line->append("  ");
  line->append(dateField);
  line->append("  ");
  line->append(text);
}

void appendContinuationLine(std::string* line, std::string_view text) {
  // The indent and the bar in one piece.
  static constexpr std::string_view kLead = "                               | ";
  // Stops the build if the literal and kContinuationIndent drift apart.
  static_assert(kLead.size() == kContinuationIndent + 2);
  line->append(kLead);
  line->append(text);
}

std::string formatEntryLine(std::string_view fileName, std::string_view sizeField,
                            std::string_view dateField, std::string_view text) {
  std::string line;
  appendEntryLine(&line, fileName, sizeField, dateField, text);
  return line;
}

std::string formatContinuationLine(std::string_view text) {
  std::string line;
  appendContinuationLine(&line, text);
  return line;
}

}  // namespace korvane
