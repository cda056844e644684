#include "platform/terminal/cp437.h"

#include <array>

namespace korvane {

namespace {

constexpr char16_t kHighHalf[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 128-135
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  // 136-143
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 144-151
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  // 152-159
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // 160-167
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  // 168-175
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // 176-183
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  // 184-191
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // 192-199
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  // 200-207
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // 208-215
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  // 216-223
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // 224-231
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  // 232-239
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // 240-247
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,  // 248-255
};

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
  for (int i = 0; i < 128; ++i) table[i] = encode(kHighHalf[i]);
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

char32_t cp437ToUnicode(unsigned char byte) {
  return byte < 128 ? char32_t{byte} : char32_t{kHighHalf[byte - 128]};
}

std::string_view cp437ToUtf8(unsigned char byte) {
  if (byte < 128) return std::string_view(&kLowHalf[byte], 1);
  const Utf8Form& form = kHighHalfUtf8[byte - 128];
  return std::string_view(form.bytes, form.length);
}

void appendCp437AsUtf8(std::string_view text, std::string* out) {
  for (char c : text) {
    unsigned char byte = static_cast<unsigned char>(c);
    if (byte < 128) {
      out->push_back(c);
    } else {
      const Utf8Form& form = kHighHalfUtf8[byte - 128];
      out->append(form.bytes, form.length);
    }
  }
}

}  // namespace korvane
