#include "platform/terminal/cp437.h"

#include <array>
#include <cstddef>

#include "platform/code_page_437.h"

namespace korvane {

namespace {

// Every character of the upper half lies in U+0080..U+FFFF: two or three UTF-8 bytes.
struct Utf8Form {
  char bytes[3];
  unsigned char length;
};

constexpr Utf8Form encode(char16_t c) {
  if (c < 0x800) {
    return {{static_cast<char>(0xC0 | (c >> 6)), static_cast<char>(0x80 | (c & 0x3F)), 0},
            2};
  }
  return {
      {static_cast<char>(0xE0 | (c >> 12)), static_cast<char>(0x80 | ((c >> 6) & 0x3F)),
       static_cast<char>(0x80 | (c & 0x3F))},
      3};
}

constexpr std::array<Utf8Form, 128> makeUtf8Table() {
  std::array<Utf8Form, 128> table{};
  for (int i = 0; i < 128; ++i) table[i] = encode(kCp437UpperHalf[i]);
  return table;
}

constexpr std::array<Utf8Form, 128> kHighHalfUtf8 = makeUtf8Table();

// The lower half maps to itself; a view into this table avoids building strings.
constexpr std::array<char, 128> makeLowHalf() {
  std::array<char, 128> table{};
  for (int i = 0; i < 128; ++i) table[i] = static_cast<char>(i);
  return table;
}

constexpr std::array<char, 128> kLowHalf = makeLowHalf();

}  // namespace

std::string_view cp437ToUtf8(unsigned char byte) {
  if (byte < 128) return std::string_view(&kLowHalf[byte], 1);
  const Utf8Form& form = kHighHalfUtf8[byte - 128];
  return std::string_view(form.bytes, form.length);
}

void appendCp437AsUtf8(std::string_view text, std::string* out) {
  out->reserve(out->size() + text.size());
  for (std::size_t at = 0; at < text.size();) {
    // The lower half goes as it is, a run at a time.
    std::size_t run = at;
    while (run < text.size() && static_cast<unsigned char>(text[run]) < 128) ++run;
    out->append(text.data() + at, run - at);
    for (at = run; at < text.size() && static_cast<unsigned char>(text[at]) >= 128;
         ++at) {
      const Utf8Form& form = kHighHalfUtf8[static_cast<unsigned char>(text[at]) - 128];
      out->append(form.bytes, form.length);
    }
  }
}

}  // namespace korvane
