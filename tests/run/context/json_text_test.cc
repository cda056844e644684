/*
 * Checks the text helpers behind JSON output: quoting and escaping strings, turning code page 437
 * into UTF-8, telling UTF-8 from other bytes, and writing bytes in hex and times in ISO 8601.
 */
#include "run/context/json_text.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>

namespace korvane {
namespace {

TEST(JsonTextTest, StringsAreQuotedAndEscaped) {
  const struct {
    std::string text;
    std::string json;
  } cases[] = {
      {"GAME.ZIP", "\"GAME.ZIP\""},
      {"", "\"\""},
      {"say \"hi\"\\", "\"say \\\"hi\\\"\\\\\""},
      {"a\nb\r\tc", "\"a\\nb\\r\\tc\""},
      {std::string("\x01\x1b\x7f", 3), "\"\\u0001\\u001b\\u007f\""},
      {"\xc3\xa9t\xc3\xa9", "\"\xc3\xa9t\xc3\xa9\""},
  };
  for (const auto& c : cases) EXPECT_EQ(jsonString(c.text), c.json) << c.text;
}

// A CR LF pair becomes one line feed, while a CR alone is kept.
TEST(JsonTextTest, CodePage437BecomesUtf8WithLineFeedsForLineEnds) {
  const struct {
    std::string cp437;
    std::string utf8;
  } cases[] = {
      {"PLAIN", "PLAIN"},
      {"\xc4\xc4", "\xe2\x94\x80\xe2\x94\x80"},  // the rule character
      {"\x82t\x82", "\xc3\xa9t\xc3\xa9"},        // é
      {"ONE\r\nTWO\r\n", "ONE\nTWO\n"},
      {"CR\rALONE", "CR\rALONE"},
  };
  for (const auto& c : cases) EXPECT_EQ(cp437ToUtf8(c.cp437), c.utf8) << c.cp437;
}

TEST(JsonTextTest, Utf8IsToldFromOtherBytes) {
  for (const char* valid :
       {"", "ASCII", "\xc3\xa9", "\xe2\x94\x80", "\xf0\x9f\x98\x80"}) {
    EXPECT_TRUE(isUtf8(valid)) << valid;
  }
  // These are a continuation byte without a start, a sequence cut short, an overlong form, a
  // surrogate, another cut sequence, a value above U+10FFFF and a byte that UTF-8 does not use.
  for (const char* invalid : {"\x82", "\xc3", "\xc0\xaf", "\xed\xa0\x80", "\xe2\x94",
                              "\xf4\x90\x80\x80", "\xff"}) {
    EXPECT_FALSE(isUtf8(invalid)) << hexOf(invalid);
  }
}

TEST(JsonTextTest, BytesInHexAndTimesInIso8601WithTheirZone) {
  // The length is given because the first byte is NUL, which would otherwise end the string at
  // once.
  EXPECT_EQ(hexOf(std::string("\x00\x7f\x80\xff", 4)), "007f80ff");
  // The local zone decides the date, hour and offset shown for time 0, so the test checks the form
  // alone.
  EXPECT_TRUE(std::regex_match(
      isoTime(0), std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d[+-]\d\d:\d\d)")))
      << isoTime(0);
}

}  // namespace
}  // namespace korvane
