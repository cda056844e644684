/*
 * Checks the DOS text helpers for trimming, upper-casing and byte search against tables and a
 * plain reference search. The first two tests compare the result for each table row with the
 * expected text. The last builds short texts from one repeated byte with a single byte swapped in,
 * and compares both searches with the reference from each start.
 */
#include "listing/dos_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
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
  // The views holding a NUL are given explicit lengths, because a view made from the literal alone
  // would end before the first NUL.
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

// Every byte value at every place of texts up to three words long, amid neighbours
// that sit on either side of each boundary (31/32, 127/128) and from every start: the
// first match, as a byte-by-byte look finds it.
TEST(DosTextTest, FindsTheFirstControlAndHighByte) {
  const unsigned char neighbours[] = {' ', 'a', 0x7f, 0x80, 0xa0, 0xff};
  auto firstFrom = [](std::string_view text, std::size_t from, auto isMatch) {
    // Without the cast, a platform with signed char would read 0x80 as -128, which would pass for
    // a control byte.
    while (from < text.size() && !isMatch(static_cast<unsigned char>(text[from]))) {
      ++from;
    }
    return from;
  };
  for (unsigned char neighbour : neighbours) {
    for (std::size_t size = 0; size <= 24; ++size) {
      // Size 0 still gets one pass, with nothing swapped in, so the empty text is searched too.
      for (std::size_t place = 0; place < std::max<std::size_t>(size, 1); ++place) {
        for (int value = 0; value < 256; ++value) {
          std::string text(size, static_cast<char>(neighbour));
          if (place < size) text[place] = static_cast<char>(value);
          // A start equal to size is allowed and gives size, the answer for no match. In 'a', 31,
          // 'a' findControlByte gives 1 from starts 0 and 1, and 3 from starts 2 and 3.
          for (std::size_t from = 0; from <= size; ++from) {
            ASSERT_EQ(findControlByte(text, from),
                      firstFrom(text, from, [](unsigned char b) { return b < 32; }))
                << "size " << size << ", " << value << " at " << place << " amid "
                << int{neighbour} << ", from " << from;
            ASSERT_EQ(findHighByte(text, from),
                      firstFrom(text, from, [](unsigned char b) { return b > 127; }))
                << "size " << size << ", " << value << " at " << place << " amid "
                << int{neighbour} << ", from " << from;
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace korvane
