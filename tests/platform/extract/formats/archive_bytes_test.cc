/*
 * Checks both checksums against the published result for "123456789", and that a sum can be
 * carried on across pieces of the data.
 */
#include "platform/extract/formats/archive_bytes.h"

#include <gtest/gtest.h>

#include <span>

namespace korvane {
namespace {

TEST(Crc32Test, IsTheCommonCrc32) {
  const unsigned char digits[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
  EXPECT_EQ(0xCBF43926u, crc32Of(digits));
  // The CRC of "1234" goes in as the start value for "56789".
  EXPECT_EQ(0xCBF43926u,
            crc32Of(std::span(digits).subspan(4), crc32Of(std::span(digits, 4))));
}

// CRC-16/ARC: the check value of "123456789" is BB3Dh.
TEST(Crc16Test, IsTheCrc16OfArc) {
  const unsigned char digits[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
  EXPECT_EQ(0xBB3Du, crc16Of(digits));
  EXPECT_EQ(0xBB3Du,
            crc16Of(std::span(digits).subspan(4), crc16Of(std::span(digits, 4))));
  EXPECT_EQ(0u, crc16Of({}));
}

}  // namespace
}  // namespace korvane
