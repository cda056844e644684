#include "listing/dos_text.h"

#include <bit>
#include <cstdint>
#include <cstring>

#include "platform/base/dos_case.h"

namespace korvane {

std::string_view trimTrailingBlanks(std::string_view text) {
  const std::size_t last = text.find_last_not_of(' ');
  return last == std::string_view::npos ? std::string_view() : text.substr(0, last + 1);
}

std::string_view trimLeadingBlanks(std::string_view text) {
  const std::size_t first = text.find_first_not_of(' ');
  // Text of blanks only gives npos, on which substr would throw.
  return first == std::string_view::npos ? std::string_view() : text.substr(first);
}

std::string_view trimBlanks(std::string_view text) {
  return trimLeadingBlanks(trimTrailingBlanks(text));
}

std::string upperCased(std::string_view text) {
  // std::toupper would follow the locale and could touch bytes above 127.
  return dosUpper(text);
}

namespace {

constexpr std::uint64_t everyByte(unsigned char value) {
  return std::uint64_t{value} * 0x0101010101010101u;
}

constexpr std::uint64_t kHighBits = everyByte(0x80);

// Eight bytes of the text, the first one lowest (on a little-endian machine).
std::uint64_t wordAt(const char* at) {
  std::uint64_t word;
  std::memcpy(&word, at, sizeof word);
  return word;
}

// The first byte of `text` from `from` on for which `marks(word)` sets the high bit
// of that byte's place in the word. `marks` may set wrong bits above a right one,
// never below it, and `isMatch` says the same of a single byte.
template <typename Marks, typename IsMatch>
std::size_t findByte(std::string_view text, std::size_t from, Marks marks,
                     IsMatch isMatch) {
  std::size_t at = from;
  if constexpr (std::endian::native == std::endian::little) {
    for (; at + sizeof(std::uint64_t) <= text.size(); at += sizeof(std::uint64_t)) {
      if (std::uint64_t marked = marks(wordAt(text.data() + at))) {
        return at + static_cast<std::size_t>(std::countr_zero(marked)) / 8;
      }
    }
  }
  while (at < text.size() && !isMatch(static_cast<unsigned char>(text[at]))) ++at;
  return at;
}

}  // namespace

std::size_t findControlByte(std::string_view text, std::size_t from) {
  constexpr unsigned char kFirstPrintable = 32;
  // A byte below 32 is the lowest to borrow in the subtraction and keeps its top bit
  // clear in the word itself; a borrow only ever runs upward from it.
  return findByte(
      text, from,
      [](std::uint64_t word) {
        return (word - everyByte(kFirstPrintable)) & ~word & kHighBits;
      },
      [](unsigned char byte) { return byte < kFirstPrintable; });
}

std::size_t findHighByte(std::string_view text, std::size_t from) {
  return findByte(
      text, from, [](std::uint64_t word) { return word & kHighBits; },
      [](unsigned char byte) { return byte > 127; });
}

}  // namespace korvane
