// Where a listing's text ends, and the listing with new entries put there.
#include "platform/vocabulary/listing_text.h"

#include <gtest/gtest.h>

#include <string>

namespace korvane {
namespace {

using std::string_literals::operator""s;

const struct {
  std::string bytes;
  std::size_t textEnd;
} kCases[] = {
    {"", 0},
    {"A.ZIP  1\r\n", 10},                  // no Ctrl-Z: all of it is text
    {"\x1a", 0},                           // only a Ctrl-Z
    {"\x1aREST\r\n", 0},                   // at the start
    {"A\r\n\x1aREST\r\n", 3},              // in the middle
    {"A.ZIP  1\r\n\x1a", 10},              // at the end, as an editor leaves it
    {"A\r\n\x1aTAIL\x1a\x1aMORE\x1a", 3},  // several: the first counts
    {"A\0B\x1a"s, 3},                      // a NUL is text like any other byte
    {"\xff\x1b\x19\x1a\x9a"s, 3},          // only byte 26 ends it
};

TEST(ListingTextTest, TheTextEndsAtTheFirstCtrlZ) {
  for (const auto& c : kCases) {
    EXPECT_EQ(textEnd(c.bytes), c.textEnd) << testing::PrintToString(c.bytes);
  }
}

TEST(ListingTextTest, ReadInPiecesTheFirstShortPieceHoldsTheEnd) {
  for (const auto& c : kCases) {
    for (std::size_t piece : {1, 2, 3, 5}) {
      std::size_t text = 0;
      for (std::size_t at = 0; at < c.bytes.size(); at += piece) {
        std::string_view part = std::string_view(c.bytes).substr(at, piece);
        std::size_t end = textEnd(part);
        text += end;
        if (end < part.size()) break;
      }
      EXPECT_EQ(text, c.textEnd) << testing::PrintToString(c.bytes) << " by " << piece;
    }
  }
}

TEST(ListingTextTest, EntriesGoWhereTheTextEndsAndTheRestIsKept) {
  for (const auto& c : kCases) {
    const std::string merged = listingWithEntries(c.bytes, "NEW\r\n");
    EXPECT_EQ(merged,
              c.bytes.substr(0, c.textEnd) + "NEW\r\n" + c.bytes.substr(c.textEnd))
        << testing::PrintToString(c.bytes);
    EXPECT_EQ(listingWithEntries(c.bytes, ""), c.bytes)
        << testing::PrintToString(c.bytes);
  }
  EXPECT_EQ(listingWithEntries("A\r\n\x1aTAIL\x1aMORE", "B\r\n\x1a"),
            "A\r\nB\r\n\x1a\x1aTAIL\x1aMORE");
}

}  // namespace
}  // namespace korvane
