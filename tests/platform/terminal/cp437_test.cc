/*
 * Checks the code page 437 conversions against known characters and against each other. A table
 * pins some bytes, loops cover the unchanged lower half and the whole upper half, and the last
 * tests hold appendCp437AsUtf8 to the bytes expected for mixed text. The UTF-8 of the upper half
 * is read back by a decoder written here, so that a wrong encoding cannot confirm itself.
 */
#include "platform/terminal/cp437.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace korvane {
namespace {

// Decodes one UTF-8 character that must fill `bytes` exactly; 0 when it does not.
char32_t decodeOne(std::string_view bytes) {
  auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
  if (bytes.size() == 2 && (byte(0) & 0xE0) == 0xC0 && (byte(1) & 0xC0) == 0x80) {
    return char32_t{(byte(0) & 0x1Fu) << 6 | (byte(1) & 0x3Fu)};
  }
  // For U+2500 the bytes are E2 94 80: 2 << 12 gives 0x2000, 0x14 << 6 adds 0x500, and the last
  // byte adds 0.
  if (bytes.size() == 3 && (byte(0) & 0xF0) == 0xE0 && (byte(1) & 0xC0) == 0x80 &&
      (byte(2) & 0xC0) == 0x80) {
    return char32_t{(byte(0) & 0x0Fu) << 12 | (byte(1) & 0x3Fu) << 6 | (byte(2) & 0x3Fu)};
  }
  // The upper-half test demands 0xA0 or more of each character, so 0 cannot pass for a decoded
  // one.
  return 0;
}

TEST(Cp437Test, MapsKnownCharacters) {
  struct Case {
    unsigned char byte;
    char32_t unicode;
    std::string utf8;
  };
  const Case cases[] = {
      {128, U'\u00C7', "\u00C7"},  // Ç
      {129, U'\u00FC', "\u00FC"},  // ü
      {158, U'\u20A7', "\u20A7"},  // ₧
      {159, U'\u0192', "\u0192"},  // ƒ
      {176, U'\u2591', "\u2591"},  // ░
      {179, U'\u2502', "\u2502"},  // │
      {196, U'\u2500', "\u2500"},  // ─, the rule character
      {205, U'\u2550', "\u2550"},  // ═
      {219, U'\u2588', "\u2588"},  // █
      {224, U'\u03B1', "\u03B1"},  // α
      {225, U'\u00DF', "\u00DF"},  // ß
      {227, U'\u03C0', "\u03C0"},  // π
      {230, U'\u00B5', "\u00B5"},  // µ
      {249, U'\u2219', "\u2219"},  // ∙
      {250, U'\u00B7', "\u00B7"},  // ·
      {254, U'\u25A0', "\u25A0"},  // ■
      {255, U'\u00A0', "\u00A0"},  // no-break space
  };
  for (const Case& c : cases) {
    EXPECT_EQ(cp437ToUnicode(c.byte), c.unicode) << int{c.byte};
    EXPECT_EQ(cp437ToUtf8(c.byte), c.utf8) << int{c.byte};
  }
}

TEST(Cp437Test, LowerHalfIsUnchanged) {
  for (int byte = 0; byte < 128; ++byte) {
    unsigned char b = static_cast<unsigned char>(byte);
    EXPECT_EQ(cp437ToUnicode(b), char32_t(byte)) << byte;
    // The count form makes a string of one character even for byte 0.
    EXPECT_EQ(cp437ToUtf8(b), std::string(1, static_cast<char>(byte))) << byte;
  }
}

TEST(Cp437Test, UpperHalfIsWellFormedAndDistinct) {
  std::set<char32_t> seen;
  for (int byte = 128; byte < 256; ++byte) {
    unsigned char b = static_cast<unsigned char>(byte);
    char32_t unicode = cp437ToUnicode(b);
    EXPECT_GE(unicode, char32_t{0xA0}) << byte;
    EXPECT_EQ(decodeOne(cp437ToUtf8(b)), unicode) << byte;
    EXPECT_TRUE(seen.insert(unicode).second) << byte << " maps like an earlier byte";
  }
}

TEST(Cp437Test, AppendsTextKeepingControlCharacters) {
  std::string out = ">";
  // The length 9 is given because the text holds a zero byte, at which a plain literal would end.
  // The 15 below is 1 + 1 + 3 + 3 + 5 + 2 bytes.
  appendCp437AsUtf8(std::string_view("A\xC4\xC4\a\r\n\0\x7F\xFF", 9), &out);
  EXPECT_EQ(out, std::string(">A\u2500\u2500\a\r\n\0\x7F\u00A0", 15));
}

// Runs of either half in every length and order: the text is what its bytes give one
// by one.
TEST(Cp437Test, AppendsWhatEachByteGives) {
  std::string text;
  for (int byte = 0; byte < 256; ++byte) {
    // Byte 130 gives four copies, as 130 % 7 is 4, followed by the single lower-half byte 125.
    text.append(static_cast<std::size_t>(byte % 7), static_cast<char>(byte));
    text.push_back(static_cast<char>(255 - byte));
  }
  // Steps of 37 move the start through the text, so that parts also begin in the middle of a run.
  for (std::size_t from = 0; from < text.size(); from += 37) {
    const std::string_view part = std::string_view(text).substr(from);
    std::string expected = "<";
    for (char c : part) expected += cp437ToUtf8(static_cast<unsigned char>(c));
    std::string out = "<";
    appendCp437AsUtf8(part, &out);
    ASSERT_EQ(out, expected) << "from " << from;
  }
}

}  // namespace
}  // namespace korvane
