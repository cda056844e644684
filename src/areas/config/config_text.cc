/*
 * Cuts raw configuration bytes into lines, fixed fields and numbers, and words the places that
 * messages name. Lines and trimmed texts are views into the caller's bytes, which must outlive
 * them; fields and message texts are copies. Both location texts pass the path through printable,
 * so it stands in them as plain ASCII.
 */
#include "areas/config/config_text.h"

#include <cstdio>

namespace korvane {

std::vector<TextLine> dosLines(std::string_view bytes) {
  std::size_t end = bytes.find('\x1a');
  if (end != std::string_view::npos) bytes = bytes.substr(0, end);
  std::vector<TextLine> lines;
  std::size_t start = 0;
  while (start < bytes.size()) {
    std::size_t lf = bytes.find('\n', start);
    std::size_t stop = lf == std::string_view::npos ? bytes.size() : lf;
    std::string_view text = bytes.substr(start, stop - start);
    if (lf != std::string_view::npos && !text.empty() && text.back() == '\r') {
      text.remove_suffix(1);
    }
    lines.push_back({text, lines.size() + 1, start});
    if (lf == std::string_view::npos) break;
    start = lf + 1;
  }
  return lines;
}

std::string fixedField(std::string_view record, std::size_t offset, std::size_t size,
                       bool* terminated) {
  std::string_view field = record.substr(offset, size);
  std::size_t nul = field.find('\0');
  if (terminated != nullptr) *terminated = nul != std::string_view::npos;
  // Without a NUL, nul is npos and the whole field is kept.
  field = field.substr(0, nul);
  while (!field.empty() && field.back() == ' ') field.remove_suffix(1);
  return std::string(field);
}

std::string_view trimmed(std::string_view text) {
  std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  std::size_t last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

std::optional<std::uint32_t> wholeNumber(std::string_view text, std::uint32_t most) {
  text = trimmed(text);
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<unsigned>(c - '0');
    // Checked after each digit, so value is at most 4294967295 before the next one and the 64-bit
    // product cannot overflow, however long the text.
    if (value > most) return std::nullopt;
  }
  return static_cast<std::uint32_t>(value);
}

std::string lineLocation(std::string_view path, std::size_t line, std::size_t offset) {
  return printable(path) + ": line " + std::to_string(line) + " (byte offset " +
         std::to_string(offset) + ")";
}

std::string recordLocation(std::string_view path, std::size_t record,
                           std::size_t offset) {
  return printable(path) + ": record " + std::to_string(record) + " (byte offset " +
         std::to_string(offset) + ")";
}

std::string printable(std::string_view text) {
  std::string out;
  // As unsigned char, a byte of 0x81 is 129; a negative char would print more than two hex digits.
  for (unsigned char c : text) {
    if (c >= 32 && c < 127) {
      out += static_cast<char>(c);
    } else {
      char escaped[5];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
      out += escaped;
    }
  }
  return out;
}

}  // namespace korvane
