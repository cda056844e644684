/*
 * Checks readNumber, which takes the number at the start of a text, ignores what follows and gives
 * 0 if there is none.
 */
#include "run/context/read_number.h"

#include <gtest/gtest.h>

#include <cmath>

namespace korvane {
namespace {

// D marks an exponent just as E does, and an exponent without digits is ignored, so "1E+" gives 1.
// After "&" the digits are octal, with or without an O, and after "&H" hexadecimal: "&18" stops at
// the 8 and gives 1.
TEST(ReadNumberTest, ReadsTheLeadingNumber) {
  struct Case {
    const char* text;
    double value;
  } cases[] = {
      {"", 0},     {"ABC", 0},   {"10", 10},    {"10X", 10},   {"+7", 7},
      {"-3", -3},  {"0.5", 0.5}, {".5", 0.5},   {"-.5", -0.5}, {"2.5.1", 2.5},
      {"1E1", 10}, {"1D2", 100}, {"1E-1", 0.1}, {"1E+2", 100}, {"1E", 1},
      {"1E+", 1},  {"1EX", 1},   {"&H10", 16},  {"&HFF", 255}, {"&H1G", 1},
      {"&H", 0},   {"&O17", 15}, {"&17", 15},   {"&18", 1},    {"&", 0},
      {"-", 0},    {".", 0},     {"+.", 0},     {"E5", 0},     {"007", 7},
  };
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(readNumber(c.text), c.value) << '"' << c.text << '"';
  }
}

// These values are beyond a double's range, so the test asks just that they compare as very large
// or very small.
TEST(ReadNumberTest, HugeExponentIsJustLarge) {
  EXPECT_TRUE(readNumber("1E999") > 96) << "1E999";
  EXPECT_TRUE(readNumber("-1D999") < 1) << "-1D999";
}

}  // namespace
}  // namespace korvane
