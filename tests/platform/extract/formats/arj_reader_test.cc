#include "platform/extract/formats/arj_reader.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/extract/extractor_chain.h"
#include "support/archive_test_support.h"

namespace korvane {
namespace {

constexpr std::uint32_t kTextCrc = 0x9bd160fa;  // the 15,498-byte text member

// The ARJ chain with no outside tool to be found: what it writes, the reader inside
// the process wrote.
class ArjReaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(installed("arj"));
    source_ = work_.folder("src");
    std::filesystem::create_directories(source_ + "/DOCS");
    for (int i = 0; i < 200; ++i) {
      description_ += "Line " + std::to_string(i) + " of a description\r\n";
    }
    writeFile(source_ + "/file_id.diz", description_);
    writeFile(source_ + "/DOCS/FILE_ID.DIZ", "in a folder, in a folder, in a folder\r\n");
    for (int i = 0; i < 10; ++i) desc_ += "desc in a folder\r\n";
    writeFile(source_ + "/DOCS/DESC.SDI", desc_);
  }

  ExtractionRecord extract(const std::string& archive) {
    std::filesystem::remove_all(target_);
    std::filesystem::create_directories(target_);
    return extractor_.extractRecorded("ARJ E", archive, {"FILE_ID.DIZ", "DESC.SDI"},
                                      target_);
  }
  std::string made(const std::string& name, std::vector<std::string> arguments) {
    std::string archive = work_.file(name);
    arguments.insert(arguments.begin() + 1, archive);
    EXPECT_TRUE(runIn(source_, "arj", arguments)) << name;
    return archive;
  }

  TempDirectory work_;
  std::string source_;
  std::string description_;  // packed by every method: arj stores what does not shrink
  std::string desc_;
  std::string target_ = work_.folder("target");
  ExtractorChain extractor_{[](std::string_view) { return std::string(); }};
};

TEST_F(ArjReaderTest, TheFixturesOfStoreAndMethodsOneToThreeAreReadInside) {
  const std::string text = summary(15498, kTextCrc);
  for (const char* name : {"STORE.ARJ", "METHOD1.ARJ", "METHOD2.ARJ", "METHOD3.ARJ"}) {
    ExtractionRecord record = extract(fixture(name));
    EXPECT_EQ(text, summary(target_ + "/FILE_ID.DIZ")) << name;
    EXPECT_EQ(RequestState::kWritten, record.requests[0].state) << name;
    EXPECT_EQ(RequestState::kSettled, record.requests[1].state) << name;  // none there
  }
  // Method 4 is left to arj, named.
  ExtractionRecord record = extract(fixture("METHOD4.ARJ"));
  EXPECT_EQ("", contentsOf(target_));
  EXPECT_EQ(RequestState::kOpen, record.requests[0].state);
  EXPECT_EQ("FILE_ID.DIZ", record.requests[0].storedName);
}

// Each method arj packs with, the member at the top chosen over the one in a folder,
// and DESC.SDI from its folder.
TEST_F(ArjReaderTest, ArchivesOfEachMethodOfTheRealArj) {
  const struct {
    const char* method;
    bool inside;
  } cases[] = {
      {"-m0", true}, {"-m1", true}, {"-m2", true}, {"-m3", true}, {"-m4", false}};
  for (const auto& c : cases) {
    std::string archive =
        made(std::string("M") + (c.method + 2) + ".ARJ",
             {"a", "-y", c.method, "DOCS/FILE_ID.DIZ", "file_id.diz", "DOCS/DESC.SDI"});
    ExtractionRecord record = extract(archive);
    if (c.inside) {
      EXPECT_EQ("DESC.SDI FILE_ID.DIZ", contentsOf(target_)) << c.method;
      EXPECT_EQ(description_, readFile(target_ + "/FILE_ID.DIZ")) << c.method;
      EXPECT_EQ(desc_, readFile(target_ + "/DESC.SDI")) << c.method;
    } else {
      EXPECT_EQ("", contentsOf(target_)) << c.method;
      EXPECT_EQ(RequestState::kOpen, record.requests[0].state) << c.method;
      EXPECT_EQ("file_id.diz", record.requests[0].storedName) << c.method;
      EXPECT_EQ("DOCS/DESC.SDI", record.requests[1].storedName) << c.method;
    }
  }
}

// A folder that arj takes along as a member of its own is no description, nor is a
// member arj garbled with a password; the latter is left to arj, which settles it.
TEST_F(ArjReaderTest, FoldersAndGarbledMembersAreNotWritten) {
  std::filesystem::create_directories(source_ + "/DESC.SDI");
  writeFile(source_ + "/DESC.SDI/README.TXT", "inside a folder named DESC.SDI\r\n");
  ExtractionRecord record = extract(made("TREE.ARJ", {"a", "-y", "-r", "-a1", "*"}));
  EXPECT_EQ(description_, readFile(target_ + "/FILE_ID.DIZ"));
  EXPECT_EQ(desc_, readFile(target_ + "/DESC.SDI"));
  EXPECT_EQ(RequestState::kWritten, record.requests[1].state);

  record = extract(made("CRYPT.ARJ", {"a", "-y", "-gsecret", "file_id.diz"}));
  EXPECT_EQ("", contentsOf(target_));
  EXPECT_EQ(RequestState::kOpen, record.requests[0].state);
  EXPECT_EQ(RequestState::kSettled, record.requests[1].state);
}

// With -a1 arj stores a link or FIFO as a special member, no plain file: passed over,
// so that the regular member in a folder is the description.
TEST_F(ArjReaderTest, LinksAndFifosAreNoDescriptions) {
  std::string special = work_.folder("special");
  std::filesystem::create_directories(special + "/DOCS");
  writeFile(special + "/DOCS/FILE_ID.DIZ", description_);
  writeFile(special + "/DOCS/DESC.SDI", desc_);
  std::filesystem::create_symlink("DOCS/FILE_ID.DIZ", special + "/FILE_ID.DIZ");
  ASSERT_EQ(0, ::mkfifo((special + "/DESC.SDI").c_str(), 0600));
  std::string archive = work_.file("SPECIAL.ARJ");
  ASSERT_TRUE(runIn(special, "arj",
                    {"a", "-y", "-a1", archive, "FILE_ID.DIZ", "DESC.SDI",
                     "DOCS/FILE_ID.DIZ", "DOCS/DESC.SDI"}));
  ExtractionRecord record = extract(archive);
  EXPECT_EQ("DESC.SDI FILE_ID.DIZ", contentsOf(target_));
  EXPECT_EQ(description_, readFile(target_ + "/FILE_ID.DIZ"));
  EXPECT_EQ(desc_, readFile(target_ + "/DESC.SDI"));
}

// A member whose data fails its CRC-32 is not written and stays open for arj; an
// archive whose headers the reader does not take leaves every name open.
TEST_F(ArjReaderTest, DamageLeavesTheMembersToArj) {
  for (const char* method : {"-m0", "-m1"}) {
    std::string archive = made("BAD.ARJ", {"a", "-y", method, "file_id.diz"});
    std::string bytes = readFile(archive);
    std::size_t at = bytes.size() - 40;  // inside the data, before the end marker
    bytes[at] = static_cast<char>(bytes[at] ^ 0x20);
    writeFile(archive, bytes);
    ExtractionRecord record = extract(archive);
    EXPECT_EQ("", contentsOf(target_)) << method;
    EXPECT_EQ(RequestState::kOpen, record.requests[0].state) << method;
    ASSERT_FALSE(record.failures.empty()) << method;  // the tools after it are missing
    EXPECT_TRUE(record.failures[0].ends_with("fails its CRC") ||
                record.failures[0].ends_with("packed data is damaged"))
        << record.failures[0];
    std::filesystem::remove(archive);
  }
  std::string good = readFile(made("GOOD.ARJ", {"a", "-y", "file_id.diz"}));
  writeFile(work_.file("STUB.ARJ"), "MZ" + good);
  ExtractionRecord record = extract(work_.file("STUB.ARJ"));
  EXPECT_EQ("", contentsOf(target_));
  EXPECT_EQ(RequestState::kOpen, record.requests[0].state);
  EXPECT_EQ(RequestState::kOpen, record.requests[1].state);
  EXPECT_EQ("", record.requests[0].storedName);
}

}  // namespace
}  // namespace korvane
