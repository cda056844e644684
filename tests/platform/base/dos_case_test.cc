/*
 * Checks that upper-casing changes ASCII letters alone and keeps bytes above 0x7f.
 */
#include "platform/base/dos_case.h"

#include <gtest/gtest.h>

namespace korvane {
namespace {

TEST(DosUpperTest, ChangesOnlyAToZ) {
  EXPECT_EQ("ABC.ZIP_{}\x80\xe9", dosUpper("abc.Zip_{}\x80\xe9"));
}

}  // namespace
}  // namespace korvane
