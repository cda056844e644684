#include "platform/extract/formats/zoo_reader.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/base/unique_fd.h"
#include "platform/extract/extractor_chain.h"
#include "platform/extract/formats/archive_bytes.h"
#include "platform/extract/members/member_writer.h"
#include "platform/extract/tools/tool_budget.h"
#include "platform/extract/tools/tool_extractor.h"
#include "platform/extract/tools/tool_forms.h"
#include "support/archive_test_support.h"
#include "support/zoo_writer.h"

namespace korvane {
namespace {

// The ZOO chain with no outside tool to be found: what it writes, the reader inside
// the process wrote.
class ZooReaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int i = 0; i < 100; ++i) {
      description_ += "Line " + std::to_string(i) + " of a packed description\r\n";
    }
  }

  ExtractionRecord extract(const std::string& archive) {
    writeFile(work_.file("TEST.ZOO"), archive);
    return extractFile(work_.file("TEST.ZOO"));
  }
  ExtractionRecord extractFile(const std::string& path) {
    std::filesystem::remove_all(target_);
    std::filesystem::create_directories(target_);
    return extractor_.extractRecorded("ZOO E", path, {"FILE_ID.DIZ", "DESC.SDI"},
                                      target_);
  }
  // `text` packed with -lh5- as ZOO stores it: the data of a level-0 LZH member that
  // jlha made, and the empty block that ZOO (not LZH) ends it with, 16 zero bits
  // after the zero bits that fill the last block's byte.
  std::string lh5Of(const std::string& text) {
    std::string source = work_.folder("lh5");
    writeFile(source + "/MEMBER", text);
    std::string archive = source + "/PACKED.LZH";
    std::filesystem::remove(archive);
    EXPECT_TRUE(runIn(source, "jlha", {"a0q", archive, "MEMBER"}));
    std::string lzh = readFile(archive);
    EXPECT_EQ("-lh5-", lzh.substr(2, 5));
    std::size_t dataAt = 2 + static_cast<unsigned char>(lzh[0]);
    auto packed = little32(reinterpret_cast<const unsigned char*>(lzh.data()) + 7);
    return lzh.substr(dataAt, packed) + std::string(2, '\0');
  }

  TempDirectory work_;
  std::string description_;  // long enough to be packed
  std::string target_ = work_.folder("target");
  ExtractorChain extractor_{[](std::string_view) { return std::string(); }};
};

TEST_F(ZooReaderTest, TheStoredFixtureIsReadInside) {
  ExtractionRecord record = extractFile(fixture("STORED.ZOO"));
  EXPECT_EQ("FILE_ID.DIZ", contentsOf(target_));
  EXPECT_EQ(0x850ae79bu, crc32Of(readFile(target_ + "/FILE_ID.DIZ")));
  EXPECT_EQ(RequestState::kSettled, record.requests[1].state);  // no DESC.SDI in it
  EXPECT_TRUE(record.failures.empty());
}

TEST_F(ZooReaderTest, WritesStoredAndLh5Members) {
  ASSERT_TRUE(installed("jlha"));
  ExtractionRecord record = extract(zooArchive({
      {.name = "README.TXT", .data = "not wanted"},
      {.name = "FILE_ID.DIZ",
       .data = description_,
       .packed = lh5Of(description_),
       .method = 2,
       .majorVersion = 2,
       .minorVersion = 1},
      {.name = "DESC.SDI", .data = "stored\r\n", .type = 1},
  }));
  EXPECT_EQ("DESC.SDI FILE_ID.DIZ", contentsOf(target_));
  EXPECT_EQ(description_, readFile(target_ + "/FILE_ID.DIZ"));
  EXPECT_EQ("stored\r\n", readFile(target_ + "/DESC.SDI"));
  EXPECT_TRUE(record.failures.empty());
}

// The long name counts, with its folder; the member at the top wins, and deleted
// entries are passed over.
TEST_F(ZooReaderTest, PicksTheMemberAtTheTopAndPassesOverDeletedOnes) {
  extract(zooArchive({
      {.name = "FILE_ID.DIZ", .data = "from a folder", .folder = "docs"},
      {.name = "FILE_ID.DIZ", .data = "deleted", .deleted = true},
      {.name = "FILE_ID.DIZ", .data = "from the top"},
      {.name = "X.SDI", .data = "deleted", .longName = "desc.sdi", .deleted = true},
      {.name = "DESC.SDI", .data = "a short name only", .longName = "other.txt"},
      {.name = "DESC_S~1.SDI", .data = "desc by its long name", .longName = "desc.sdi"},
      {.name = "DESC.SDI", .data = "a later one", .folder = "more"},
  }));
  EXPECT_EQ("from the top", readFile(target_ + "/FILE_ID.DIZ"));
  EXPECT_EQ("desc by its long name", readFile(target_ + "/DESC.SDI"));
}

// What the reader does not decode stays open for unar, named: the LZW method, a
// member that needs a later ZOO, one that fails its CRC.
TEST_F(ZooReaderTest, WhatItCannotDecodeIsLeftOpen) {
  const struct {
    const char* what;
    ZooTestEntry entry;
    const char* failure;  // the end of the reader's failure, if any
  } cases[] = {
      {"LZW",
       {.name = "FILE_ID.DIZ", .data = "text", .packed = "\x01\x02", .method = 1},
       ""},
      {"a later version", {.name = "FILE_ID.DIZ", .data = "text", .majorVersion = 3}, ""},
      {"ZOO 2.2",
       {.name = "FILE_ID.DIZ", .data = "text", .majorVersion = 2, .minorVersion = 2},
       ""},
      {"bad CRC",
       {.name = "FILE_ID.DIZ", .data = "text", .badCrc = true},
       "fails its CRC"},
      {"broken -lh5-",
       {.name = "FILE_ID.DIZ", .data = "text", .packed = "\xff\xff\xff", .method = 2},
       ""},
  };
  for (const auto& c : cases) {
    ExtractionRecord record = extract(zooArchive({c.entry}));
    EXPECT_EQ("", contentsOf(target_)) << c.what;
    EXPECT_EQ(RequestState::kOpen, record.requests[0].state) << c.what;
    EXPECT_EQ("FILE_ID.DIZ", record.requests[0].storedName) << c.what;
    EXPECT_EQ(RequestState::kSettled, record.requests[1].state) << c.what;
    if (*c.failure != '\0') {
      ASSERT_FALSE(record.failures.empty()) << c.what;
      EXPECT_TRUE(record.failures[0].ends_with(c.failure)) << record.failures[0];
    }
  }
}

// Every length and link is checked against the file: a damaged archive leaves every
// name open and nothing is read past its end.
TEST_F(ZooReaderTest, DamagedArchivesLeaveEverythingOpen) {
  const std::string good = zooArchive({{.name = "FILE_ID.DIZ", .data = "the text"}});
  const std::size_t entry = 42;
  auto with = [&](std::size_t at, std::string_view bytes) {
    std::string changed = good;
    changed.replace(at, bytes.size(), bytes);
    return changed;
  };
  const struct {
    const char* what;
    std::string archive;
  } cases[] = {
      {"empty", ""},
      {"header cut short", good.substr(0, 30)},
      {"no tag", with(20, "XXXX")},
      {"negated start wrong", with(28, "\x01")},
      {"entry cut short", good.substr(0, entry + 30)},
      {"entry without its tag", with(entry, "XXXX")},
      {"link points back", with(entry + 6, std::string("\x2a\0\0\0", 4))},
      {"link past the end", with(entry + 6, "\xff\xff\xff\x0f")},
      {"data past the end", with(entry + 24, "\xff\xff\x00\x00")},
      {"unknown entry type", with(entry + 4, "\x03")},
      {"names overrun", with(entry + 51, "\x01\x00")},
      {"end of the chain missing", good.substr(0, good.size() - 56)},
  };
  for (const auto& c : cases) {
    ExtractionRecord record = extract(c.archive);
    EXPECT_EQ("", contentsOf(target_)) << c.what;
    EXPECT_EQ(RequestState::kOpen, record.requests[0].state) << c.what;
    EXPECT_EQ(RequestState::kOpen, record.requests[1].state) << c.what;
    EXPECT_FALSE(record.failures.empty()) << c.what;
  }
}

// The archives written here are ZOO archives as unar reads them: the same bytes come
// out of both.
TEST_F(ZooReaderTest, UnarReadsTheSameMembers) {
  ASSERT_TRUE(installed("unar") && installed("jlha"));
  std::string archive = work_.file("BOTH.ZOO");
  writeFile(archive, zooArchive({
                         {.name = "FILE_ID.DIZ",
                          .data = description_,
                          .packed = lh5Of(description_),
                          .method = 2,
                          .majorVersion = 2,
                          .minorVersion = 1},
                         {.name = "DESC.SDI", .data = "stored\r\n", .folder = "docs"},
                     }));
  extractFile(archive);
  std::string inside = target_ + "-inside";
  std::filesystem::rename(target_, inside);
  std::filesystem::create_directories(target_);
  ToolLocator locate = environmentToolLocator();
  ToolBudget budget(std::chrono::seconds(20));
  std::vector<MemberRequest> requests(2);
  requests[0].wantedName = "FILE_ID.DIZ";
  requests[1].wantedName = "DESC.SDI";
  UniqueFd fd(::open(archive.c_str(), O_RDONLY | O_CLOEXEC));
  TargetDirectory target;
  ASSERT_TRUE(target.open(target_).ok());
  Status s =
      ToolExtractor(kUnarForm, locate, budget)
          .extract({fd.get(), archive, static_cast<off_t>(readFile(archive).size())},
                   requests, target);
  EXPECT_TRUE(s.ok()) << s.message();
  EXPECT_EQ("DESC.SDI FILE_ID.DIZ", contentsOf(target_));
  for (const char* name : {"FILE_ID.DIZ", "DESC.SDI"}) {
    EXPECT_EQ(readFile(inside + "/" + name), readFile(target_ + "/" + name)) << name;
  }
}

}  // namespace
}  // namespace korvane
