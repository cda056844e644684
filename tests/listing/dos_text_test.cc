/*
 * Runs the trimming and upper-casing helpers over tables of byte strings and checks that trimming
 * removes nothing but the space character and that upper-casing changes nothing but a to z, so
 * tabs, NULs and code page 437 letters come through as they are.
 */
#include "listing/dos_text.h"

#include <gtest/gtest.h>

#include <string>

namespace korvane {
namespace {

TEST(DosTextTest, TrimsOnlyBlanks) {
  struct Case {
    std::string_view text;
    std::string_view trailing;  // trimTrailingBlanks
    std::string_view leading;   // trimLeadingBlanks
    std::string_view both;      // trimBlanks
  };
  // Rows with a NUL give an explicit length, because a string_view made from a bare literal would
  // stop at the first NUL.
  const Case cases[] = {
      {"", "", "", ""},
      {"   ", "", "", ""},
      {"  A B  ", "  A B", "A B  ", "A B"},
      {"\tA\t", "\tA\t", "\tA\t", "\tA\t"},
      {std::string_view(" \0 ", 3), std::string_view(" \0", 2),
       std::string_view("\0 ", 2), std::string_view("\0", 1)},
      {"\xff ", "\xff", "\xff ", "\xff"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(trimTrailingBlanks(c.text), c.trailing) << '[' << c.text << ']';
    EXPECT_EQ(trimLeadingBlanks(c.text), c.leading) << '[' << c.text << ']';
    EXPECT_EQ(trimBlanks(c.text), c.both) << '[' << c.text << ']';
  }
}

TEST(DosTextTest, UpperCasesOnlyAToZ) {
  struct Case {
    std::string_view text;
    std::string_view upper;
  };
  const Case cases[] = {
      {"", ""},
      {"abcxyz", "ABCXYZ"},
      {"Foo.Zip", "FOO.ZIP"},
      {"`{@[", "`{@["},                  // the neighbours of a-z and A-Z
      {"\x81\x84\xe1", "\x81\x84\xe1"},  // code page 437 letters stay
      {"a\tb", "A\tB"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(upperCased(c.text), c.upper) << '[' << c.text << ']';
  }
}

}  // namespace
}  // namespace korvane
