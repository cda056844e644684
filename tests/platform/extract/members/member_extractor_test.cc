/*
 * Pins down which stored names count as a wanted member and which of several matches is taken.
 * memberMatches() judges a single name; MemberChoice is then offered the matching names in archive
 * order, holds on to the first, and gives it up only for one at the top of the archive.
 */
#include "platform/extract/members/member_extractor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace korvane {
namespace {

TEST(MemberMatchesTest, ComparesTheBaseNameWithoutRegardToLetterCase) {
  // Both kinds of slash separate folders. A trailing slash leaves an empty base name, so
  // "FILE_ID.DIZ/" does not match.
  const struct {
    const char* stored;
    bool matches;
  } cases[] = {
      {"FILE_ID.DIZ", true},       {"file_id.diz", true},
      {"File_Id.Diz", true},       {"DOCS/FILE_ID.DIZ", true},
      {"a\\b\\file_id.diz", true}, {"../FILE_ID.DIZ", true},
      {"FILE_ID.DIZ/", false},     {"FILE_ID.DIZX", false},
      {"XFILE_ID.DIZ", false},     {"FILE_ID.DIZ/README", false},
      {"FILE_ID.DI", false},       {"", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.matches, memberMatches(c.stored, "FILE_ID.DIZ")) << c.stored;
  }
  // Only a to z fold: bytes above 127 are compared as they are.
  EXPECT_FALSE(memberMatches("\xe9.DIZ", "\xc9.DIZ"));
}

TEST(MemberChoiceTest, TopOfTheArchiveWinsOtherwiseTheFirst) {
  const struct {
    std::vector<std::string> matching;  // in archive order
    const char* chosen;
    bool final;
  } cases[] = {
      {{"FILE_ID.DIZ"}, "FILE_ID.DIZ", true},
      {{"A/FILE_ID.DIZ", "B/FILE_ID.DIZ"}, "A/FILE_ID.DIZ", false},
      {{"A/FILE_ID.DIZ", "file_id.diz", "FILE_ID.DIZ"}, "file_id.diz", true},
      {{"A\\FILE_ID.DIZ", "B/C/FILE_ID.DIZ"}, "A\\FILE_ID.DIZ", false},
  };
  // In the third case file_id.diz displaces A/FILE_ID.DIZ and makes the choice final, so the
  // FILE_ID.DIZ after it comes too late.
  for (const auto& c : cases) {
    MemberChoice choice;
    for (const std::string& name : c.matching) choice.offer(name);
    EXPECT_TRUE(choice.chosen()) << c.chosen;
    EXPECT_EQ(c.chosen, choice.storedName()) << c.chosen;
    EXPECT_EQ(c.final, choice.final()) << c.chosen;
  }
}

// True means storedName() has just changed, so anything kept for the earlier choice is out of
// date.
TEST(MemberChoiceTest, OfferSaysWhenAMemberBecomesTheChoice) {
  MemberChoice choice;
  EXPECT_FALSE(choice.chosen());
  EXPECT_TRUE(choice.offer("A/FILE_ID.DIZ"));
  EXPECT_FALSE(choice.offer("B/FILE_ID.DIZ"));
  EXPECT_TRUE(choice.offer("FILE_ID.DIZ"));
  EXPECT_FALSE(choice.offer("file_id.diz"));
  EXPECT_FALSE(choice.offer("C/FILE_ID.DIZ"));
  EXPECT_EQ("FILE_ID.DIZ", choice.storedName());
}

}  // namespace
}  // namespace korvane
