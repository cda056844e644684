/*
 * Builds small HYP archives in memory and runs them through the extractor chain, then looks at the
 * files written and at the state each request ends in. The checksum is tested by itself first. The
 * remaining tests share a fixture that writes the archive to disk and asks for FILE_ID.DIZ and
 * DESC.SDI, in that order, so requests[0] and requests[1] stand for those names.
 */
#include "platform/extract/formats/hyp_reader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/extract/extractor_chain.h"
#include "support/archive_test_support.h"
#include "support/hyp_writer.h"

namespace korvane {
namespace {

TEST(HypChecksumTest, AddsEachByteThenRotatesLeft) {
  // For {1, 1}: 0 + 1 rotates to 2, then 2 + 1 = 3 rotates to 6. A zero byte still rotates, so
  // 0x80 and seven zeros give 0x80 shifted by 8, 0x8000.
  const struct {
    std::vector<unsigned char> data;
    std::uint32_t sum;
  } cases[] = {{{}, 0},
               {{1}, 2},
               {{1, 1}, 6},
               {{0xff}, 0x1fe},
               {{0x80, 0, 0, 0, 0, 0, 0, 0}, 0x8000}};
  for (const auto& c : cases) EXPECT_EQ(c.sum, hypChecksum(c.data)) << c.data.size();
  // 2^31 rotated left comes round to bit 0.
  std::vector<unsigned char> high(31, 0);
  high.insert(high.begin(), 1);
  EXPECT_EQ(1u, hypChecksum(high));
}

class HypReaderTest : public ::testing::Test {
 protected:
  // The archive file is overwritten on each call but the target is not emptied, so a file written
  // by one call is still there after the next.
  ExtractionRecord extract(const std::string& archive) {
    writeFile(work_.file("TEST.HYP"), archive);
    return extractor_.extractRecorded("HYPER -X", work_.file("TEST.HYP"),
                                      {"FILE_ID.DIZ", "DESC.SDI"}, target_);
  }

  TempDirectory work_;
  std::string target_ = work_.folder("target");
  // The locator finds no tool, so whatever is written comes from the reader inside the process.
  ExtractorChain extractor_{[](std::string_view) { return std::string(); }};
};

TEST_F(HypReaderTest, WritesStoredMembersOnly) {
  ExtractionRecord record = extract(hypArchive({
      {"ST", "README.TXT", "not wanted"},
      {"ST", "file_id.diz", "A stored description\r\n"},
      {"HP", "DESC.SDI", "\x13\x37 packed", 400},
  }));
  EXPECT_EQ("FILE_ID.DIZ", contentsOf(target_));
  EXPECT_EQ("A stored description\r\n", readFile(target_ + "/FILE_ID.DIZ"));
  EXPECT_EQ(RequestState::kWritten, record.requests[0].state);
  EXPECT_EQ(RequestState::kOpen, record.requests[1].state);  // no decoder for "HP"
  EXPECT_EQ("DESC.SDI", record.requests[1].storedName);
}

TEST_F(HypReaderTest, PicksTheMemberAtTheTopAndPassesOverFolders) {
  // The folder entry precedes the real file of the same name, and the member in GAME precedes
  // both, so taking the first match would fail. Without one at the top, the earlier folder member
  // wins.
  extract(hypArchive({
      {"ST", "GAME\\FILE_ID.DIZ", "from a folder"},
      {"ST", "FILE_ID.DIZ", "a folder entry", 0, 0x10},
      {"ST", "FILE_ID.DIZ", "from the top"},
      {"ST", "DOCS\\DESC.SDI", "desc from a folder"},
      {"ST", "MORE\\DESC.SDI", "a later one"},
  }));
  EXPECT_EQ("from the top", readFile(target_ + "/FILE_ID.DIZ"));
  EXPECT_EQ("desc from a folder", readFile(target_ + "/DESC.SDI"));
}

TEST_F(HypReaderTest, ABadChecksumYieldsNothing) {
  ExtractionRecord record =
      extract(hypArchive({{"ST", "FILE_ID.DIZ", "text", 0, 0x20, true}}));
  EXPECT_EQ("", contentsOf(target_));
  // Settled, not open as for a method without a decoder.
  EXPECT_EQ(RequestState::kSettled, record.requests[0].state);
  ASSERT_FALSE(record.failures.empty());
  EXPECT_NE(std::string::npos, record.failures[0].find("bad checksum"))
      << record.failures[0];
}

// Every length is checked against the file: a damaged archive yields nothing and no
// read runs past its end.
TEST_F(HypReaderTest, DamagedArchivesYieldNothing) {
  std::string good = hypArchive({{"ST", "A\\FILE_ID.DIZ", "the description"}});
  std::string longData = good;
  longData[4] = '\x7f';  // stored size far beyond the end
  std::string longName = good;
  longName[21] = '\xff';
  std::string shortSize = good;
  // The description is 15 bytes, and a stored member must have equal sizes.
  shortSize[8] = 3;  // original size differs from the stored one
  const struct {
    const char* what;
    std::string archive;
  } cases[] = {
      {"empty", ""},
      {"header cut short", good.substr(0, 10)},
      {"data cut short", good.substr(0, good.size() - 1)},
      {"no header mark", "X" + good.substr(1)},
      {"data past the end", longData},
      {"name past the end", longName},
      {"sizes differ", shortSize},
      {"garbage after the member", good + "\x1a" + "ST"},
  };
  for (const auto& c : cases) {
    extract(c.archive);
    EXPECT_EQ("", contentsOf(target_)) << c.what;
  }
}

}  // namespace
}  // namespace korvane
