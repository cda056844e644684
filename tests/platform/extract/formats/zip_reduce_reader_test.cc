/*
 * Runs archives with a Reduced member through an extractor chain whose locator finds no outside
 * tool, so a description that gets written was decoded inside the process. The intact archives are
 * checked by size and CRC. Then one of them is damaged in four ways, and each damaged copy must
 * leave the target folder empty.
 */
#include "platform/extract/formats/zip_reduce_reader.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/extract/extractor_chain.h"
#include "support/archive_test_support.h"

namespace korvane {
namespace {

// REDUCE4.ZIP: TECT.TXT (Shrunk), then FILE_ID.DIZ (Reduced with factor 4, its local
// header at 5429 and 21,271 bytes of data from 5470), then TEST.JPG.
constexpr std::size_t kReducedData = 5470;
constexpr std::size_t kReducedSize = 21271;

// Overwrites in place, so the length and every other offset in the archive stay as they were. An
// `at` beyond the end makes replace() throw.
std::string patched(std::string data, std::size_t at, std::string_view bytes) {
  data.replace(at, bytes.size(), bytes);
  return data;
}

class ZipReduceReaderTest : public ::testing::Test {
 protected:
  // The requests come back in the order of the names: requests[0] is FILE_ID.DIZ, requests[1] is
  // DESC.SDI.
  ExtractionRecord extract(const std::string& archive) {
    writeFile(work_.file("TEST.ZIP"), archive);
    return extractor_.extractRecorded("PKUNZIP -O", work_.file("TEST.ZIP"),
                                      {"FILE_ID.DIZ", "DESC.SDI"}, target_);
  }

  TempDirectory work_;
  // Built from work_, so it has to be declared after it.
  std::string target_ = work_.folder("target");
  ExtractorChain extractor_{[](std::string_view) { return std::string(); }};
};

TEST_F(ZipReduceReaderTest, DecodesBothFactorsInsideTheProcess) {
  for (const char* name : {"REDUCE1.ZIP", "REDUCE4.ZIP"}) {
    ExtractionRecord record = extract(readFile(fixture(name)));
    EXPECT_EQ(RequestState::kWritten, record.requests[0].state) << name;
    std::string description = readFile(target_ + "/FILE_ID.DIZ");
    EXPECT_EQ(45056u, description.size()) << name;
    EXPECT_EQ(0xcfb109c8, crc32Of(description)) << name;
  }
}

// Damage yields nothing: a CRC that fails, data or headers that run past the file.
TEST_F(ZipReduceReaderTest, DamagedMembersYieldNothing) {
  std::string good = readFile(fixture("REDUCE4.ZIP"));
  const std::string centralMark("PK\x01\x02", 4);
  std::size_t centralOfMember = good.find(centralMark);
  // The archive has several central headers with the same mark. The stored name starts 46 bytes
  // into such a header, which tells them apart.
  while (good.compare(centralOfMember + 46, 11, "FILE_ID.DIZ") != 0) {
    centralOfMember = good.find(centralMark, centralOfMember + 1);
    ASSERT_NE(std::string::npos, centralOfMember);
  }
  // The flipped bytes land in the middle of the data, at 5470 + 10635 = 16105. In a central header
  // the compressed size is at 20 and the local header's offset at 42, both little-endian, so the
  // last two patches make them 0x7fffffff.
  const struct {
    const char* what;
    std::string archive;
  } cases[] = {
      {"a flipped byte", patched(good, kReducedData + kReducedSize / 2, "\x5a\xa5")},
      {"follower sets cut", patched(good, kReducedData, std::string(4, '\xff'))},
      {"compressed size past the end",
       patched(good, centralOfMember + 20, std::string("\xff\xff\xff\x7f", 4))},
      {"local header far off",
       patched(good, centralOfMember + 42, std::string("\xff\xff\xff\x7f", 4))},
  };
  for (const auto& c : cases) {
    ExtractionRecord record = extract(c.archive);
    EXPECT_EQ("", contentsOf(target_)) << c.what;
    EXPECT_NE(RequestState::kWritten, record.requests[0].state) << c.what;
  }
}

}  // namespace
}  // namespace korvane
