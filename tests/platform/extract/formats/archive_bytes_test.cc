#include "platform/extract/formats/archive_bytes.h"

#include <gtest/gtest.h>

#include <span>

namespace korvane {
namespace {

TEST(Crc32Test, IsTheCommonCrc32) {
  const unsigned char digits[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
  EXPECT_EQ(0xCBF43926u, crc32Of(digits));
  EXPECT_EQ(0xCBF43926u,
            crc32Of(std::span(digits).subspan(4), crc32Of(std::span(digits, 4))));
}

}  // namespace
}  // namespace korvane
