/*
 * Checks the decisions behind an extraction without touching an archive or a tool: which stored
 * name answers a wanted one, which of several is chosen, and which reason is reported in the end.
 * Names go through memberMatches and MemberChoice. Reasons are noted on a MemberRequest one after
 * another, and requestOutcome or extractionOutcome then reads a single verdict from what has
 * gathered there.
 */
#include "platform/extract/members/member_extractor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace korvane {
namespace {

// Both the slash and the backslash end a folder name, and what follows the last one must equal the
// wanted name in full. A stored name that ends in a slash has an empty base name, so a folder
// called FILE_ID.DIZ does not match.
TEST(MemberMatchesTest, ComparesTheBaseNameWithoutRegardToLetterCase) {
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

// A choice is final once it lies outside any folder, since no later member can displace it. In the
// third row file_id.diz takes over from A/FILE_ID.DIZ, and the FILE_ID.DIZ after it changes
// nothing because the first at the top stays.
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
  for (const auto& c : cases) {
    MemberChoice choice;
    for (const std::string& name : c.matching) choice.offer(name);
    EXPECT_TRUE(choice.chosen()) << c.chosen;
    EXPECT_EQ(c.chosen, choice.storedName()) << c.chosen;
    EXPECT_EQ(c.final, choice.final()) << c.chosen;
  }
}

// The return value tells a caller whether this member is now the one to keep. The first name in a
// folder is taken, the second is not, the first at the top displaces it, and after that neither
// another at the top nor one in a folder does.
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

namespace korvane {
namespace {

using R = ExtractionReason;

// What extractors said of one member, in the order they said it.
struct Said {
  R reason;
  const char* detail;
};

// Whichever order the extractors speak in, the most telling reason and its detail
// stay: encrypted, damaged, an unsafe name, a method not decoded, over a tool's failure.
TEST(ReasonPrecedenceTest, TheMostTellingReasonWinsInAnyOrder) {
  // Read together, the rows rank the reasons: encrypted over damaged, an unsafe name over an
  // unsupported method, and a timeout over a plain tool failure. Between two equal reasons the
  // detail noted first stays, as "first" does against "second".
  const struct {
    std::vector<Said> said;
    Said outcome;
  } cases[] = {
      {{}, {R::kNoDescription, ""}},
      {{{R::kToolFailed, "7zz failed"}, {R::kDamaged, "bad CRC"}},
       {R::kDamaged, "bad CRC"}},
      {{{R::kDamaged, "bad CRC"}, {R::kToolFailed, "7zz failed"}},
       {R::kDamaged, "bad CRC"}},
      {{{R::kUnsupportedMethod, "method 77"}, {R::kToolFailed, "unar failed"}},
       {R::kUnsupportedMethod, "method 77"}},
      {{{R::kToolTimedOut, "stopped"}, {R::kEncrypted, "A is encrypted"}},
       {R::kEncrypted, "A is encrypted"}},
      {{{R::kEncrypted, "A"}, {R::kDamaged, "B"}}, {R::kEncrypted, "A"}},
      {{{R::kUnsupportedMethod, "method 4"}, {R::kUnsafeMemberName, "../A"}},
       {R::kUnsafeMemberName, "../A"}},
      {{{R::kToolFailed, "first"}, {R::kToolFailed, "second"}},
       {R::kToolFailed, "first"}},
      {{{R::kToolFailed, "arj failed"}, {R::kToolTimedOut, "stopped"}},
       {R::kToolTimedOut, "stopped"}},
  };
  for (const auto& c : cases) {
    MemberRequest request{"FILE_ID.DIZ"};
    // A settled request with nothing noted on it comes out as kNoDescription, which is what the
    // first row, with its empty list, expects.
    request.state = RequestState::kSettled;
    for (const Said& said : c.said) noteReason(request, said.reason, said.detail);
    ExtractionOutcome outcome = requestOutcome(request);
    // The names are compared instead of the enum values so that a failing row prints words.
    EXPECT_EQ(extractionReasonName(c.outcome.reason),
              extractionReasonName(outcome.reason))
        << c.outcome.detail;
    EXPECT_EQ(c.outcome.detail, outcome.detail);
  }
}

// "Tool missing" only when no extractor could try: a reader that has no decoder for the
// member's method (or said nothing) yields to it when no tool could be started, and to
// what a tool that was started says; a reader's own verdict on the member does not.
TEST(ReasonPrecedenceTest, AToolIsMissingOnlyWhenNothingCouldTry) {
  // Here kUnknown stands for having said nothing; noting it leaves the verdict as it was. The
  // first and third rows differ only in toolStarted, and that alone moves the outcome from
  // kToolMissing to kUnsupportedMethod.
  const struct {
    const char* what;
    bool methodNotDecoded;  // by a reader
    R reader;
    bool toolStarted;
    R tool;  // what the tool that was started said
    R outcome;
  } cases[] = {
      {"method, no tool", true, R::kUnknown, false, R::kUnknown, R::kToolMissing},
      {"nothing said, no tool", false, R::kUnknown, false, R::kUnknown, R::kToolMissing},
      {"method, a tool said nothing", true, R::kUnknown, true, R::kUnknown,
       R::kUnsupportedMethod},
      {"method, the tool hung", true, R::kUnknown, true, R::kToolTimedOut,
       R::kToolTimedOut},
      {"method, the tool failed", true, R::kUnknown, true, R::kToolFailed,
       R::kToolFailed},
      {"damaged", false, R::kDamaged, false, R::kUnknown, R::kDamaged},
      {"damaged, the tool failed", false, R::kDamaged, true, R::kToolFailed, R::kDamaged},
      {"encrypted", false, R::kEncrypted, false, R::kUnknown, R::kEncrypted},
      {"unsafe name", true, R::kUnsafeMemberName, false, R::kUnknown,
       R::kUnsafeMemberName},
  };
  for (const auto& c : cases) {
    MemberRequest request{"FILE_ID.DIZ"};
    if (c.methodNotDecoded) noteMethodNotDecoded(request, "method 4");
    noteReason(request, c.reader, "reader");
    // Both tools are noted as missing before one may count as started, so the rows also show that
    // toolStarted outweighs names already gathered. The two names are joined in the order noted,
    // which gives the detail "arj, 7zz". The span of length one is there because the function
    // takes a run of requests.
    noteToolMissing(std::span<MemberRequest>(&request, 1), "arj");
    noteToolMissing(std::span<MemberRequest>(&request, 1), "7zz");
    request.toolStarted = c.toolStarted;
    noteReason(request, c.tool, "tool");
    ExtractionOutcome outcome = requestOutcome(request);
    EXPECT_EQ(extractionReasonName(c.outcome), extractionReasonName(outcome.reason))
        << c.what;
    if (outcome.reason == R::kToolMissing) {
      EXPECT_EQ("arj, 7zz", outcome.detail);
    }
  }
  // The state has to be set before the tool is noted as missing, because it is the settled state
  // that keeps the note from counting.
  MemberRequest settled{"FILE_ID.DIZ"};
  settled.state = RequestState::kSettled;
  noteToolMissing(std::span<MemberRequest>(&settled, 1), "arj");
  EXPECT_EQ(R::kNoDescription, requestOutcome(settled).reason)
      << "a request already settled asks no tool";
}

// Of several wanted members, one written is the outcome; otherwise the most telling
// reason of any of them.
TEST(ReasonPrecedenceTest, TheExtractionTakesTheMostTellingOfItsMembers) {
  // The steps build on each other, so their order matters. With nothing noted the answer is
  // kNoDescription; a tool failure on the second request replaces that; damage on the first
  // outranks the failure and brings its own detail along.
  std::vector<MemberRequest> requests(2);
  requests[0].wantedName = "FILE_ID.DIZ";
  requests[1].wantedName = "DESC.SDI";
  requests[0].state = requests[1].state = RequestState::kSettled;
  EXPECT_EQ(R::kNoDescription, extractionOutcome(requests).reason);
  noteReason(requests[1], R::kToolFailed, "unar failed");
  EXPECT_EQ(R::kToolFailed, extractionOutcome(requests).reason);
  noteReason(requests[0], R::kDamaged, "bad CRC");
  EXPECT_EQ((ExtractionOutcome{R::kDamaged, "bad CRC"}), extractionOutcome(requests));
  // The first request is still marked damaged here, yet one written member is enough for
  // kExtracted.
  requests[1].state = RequestState::kWritten;
  EXPECT_EQ(R::kExtracted, extractionOutcome(requests).reason);
  // With no requests at all the outcome is kNoDescription too, not an error.
  EXPECT_EQ(R::kNoDescription, extractionOutcome({}).reason);
}

// The strings are spelled out here so that renaming an enumerator cannot silently change the text;
// a new reason needs a row of its own.
TEST(ReasonPrecedenceTest, EachReasonHasTheNameReportsUse) {
  const struct {
    R reason;
    const char* name;
  } cases[] = {
      {R::kUnknown, "unknown"},
      {R::kExtracted, "extracted"},
      {R::kNoDescription, "no-description"},
      {R::kDamaged, "damaged"},
      {R::kEncrypted, "encrypted"},
      {R::kUnsupportedMethod, "unsupported-method"},
      {R::kToolMissing, "tool-missing"},
      {R::kToolTimedOut, "tool-timed-out"},
      {R::kToolFailed, "tool-failed"},
      {R::kUnsafeMemberName, "unsafe-member-name"},
      {R::kUnreadable, "unreadable"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.name, extractionReasonName(c.reason));
}

}  // namespace
}  // namespace korvane
