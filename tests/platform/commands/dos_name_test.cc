/*
 * Checks isDosName against one table of names it must accept and one it must refuse. A stem of one
 * to eight characters may be followed by one dot and one to three more.
 */
#include "platform/commands/dos_name.h"

#include <gtest/gtest.h>

namespace korvane {
namespace {

TEST(IsDosNameTest, AcceptsOnly83Names) {
  // Bytes from 0x80 up are accepted, as are many punctuation marks.
  const char* valid[] = {
      "A",       "FILE_ID.DIZ", "DESC.SDI", "ABCDEFGH.ABC", "A.B",
      "A-B.ZIP", "$~!#%&'(.)@", "{}^`.ZIP", "\x80\xff.ZIP", "12345678"};
  for (const char* name : valid) EXPECT_TRUE(isDosName(name)) << name;
  const char* invalid[] = {"",          ".",     "..", ".ZIP",    "ABCDEFGHI.ZIP",
                           "A.ABCD",    "A.B.C", "A.", "A B.ZIP", "A\x01.ZIP",
                           "A\x7f.ZIP", "A\"",   "A*", "A+",      "A,",
                           "A/B",       "A:",    "A;", "A<",      "A=",
                           "A>",        "A?",    "A[", "A\\B",    "A]",
                           "A|"};
  for (const char* name : invalid) EXPECT_FALSE(isDosName(name)) << name;
}

}  // namespace
}  // namespace korvane
