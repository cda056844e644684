#include "platform/extract/formats/libarchive_reader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/extract/extractor_chain.h"
#include "platform/extract/members/member_writer.h"
#include "support/archive_test_support.h"

namespace korvane {
namespace {

const std::string kDescription = "GREAT GAME v1.0\r\nShoot the aliens!\r\n";

std::string replaced(std::string data, const std::string& from, const std::string& to) {
  for (std::size_t at = data.find(from); at != std::string::npos;
       at = data.find(from, at)) {
    data.replace(at, from.size(), to);
  }
  return data;
}

// Archives made with zip (and jlha) in a source folder, read with no outside tool at
// hand, so that only the reader inside the process can write anything.
class LibarchiveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(installed("zip"));
    source_ = work_.folder("src");
    target_ = work_.folder("target");
  }

  void put(const std::string& name, const std::string& content) {
    std::filesystem::create_directories(
        std::filesystem::path(source_ + "/" + name).parent_path());
    writeFile(source_ + "/" + name, content);
  }
  // zip with `options`, then the names, in that order.
  std::string zip(const std::vector<std::string>& options,
                  const std::vector<std::string>& names) {
    std::string archive = work_.file("TEST.ZIP");
    std::filesystem::remove(archive);
    std::vector<std::string> args = options;
    args.push_back(archive);
    args.insert(args.end(), names.begin(), names.end());
    EXPECT_TRUE(runIn(source_, "zip", args));
    return archive;
  }
  ExtractionRecord extract(const std::string& command, const std::string& archive) {
    return extractor_.extractRecorded(command, archive, {"FILE_ID.DIZ", "DESC.SDI"},
                                      target_);
  }

  TempDirectory work_;
  std::string source_;
  std::string target_;
  ExtractorChain extractor_{[](std::string_view) { return std::string(); }};
};

TEST_F(LibarchiveTest, TakesTheWantedMembersWhateverTheirCaseOrFolder) {
  const struct {
    std::vector<std::string> options;
    std::vector<std::pair<std::string, std::string>> members;  // in archive order
    const char* written;
    std::string description;
  } cases[] = {
      {{"-q", "-0"}, {{"FILE_ID.DIZ", kDescription}}, "FILE_ID.DIZ", kDescription},
      {{"-q", "-9"},
       {{"README.TXT", std::string(5000, 'r')},
        {"file_id.diz", kDescription},
        {"Desc.Sdi", "second"}},
       "DESC.SDI FILE_ID.DIZ",
       kDescription},
      {{"-q"}, {{"GAME/DOCS/File_Id.Diz", kDescription}}, "FILE_ID.DIZ", kDescription},
      // The member at the top wins even when a folder's comes first.
      {{"-q"},
       {{"A/FILE_ID.DIZ", "from folder A"},
        {"B/FILE_ID.DIZ", "from folder B"},
        {"FILE_ID.DIZ", kDescription}},
       "FILE_ID.DIZ",
       kDescription},
      {{"-q"},
       {{"A/FILE_ID.DIZ", kDescription}, {"B/FILE_ID.DIZ", "from folder B"}},
       "FILE_ID.DIZ",
       kDescription},
  };
  for (const auto& c : cases) {
    std::filesystem::remove_all(source_);
    std::filesystem::remove_all(target_);
    std::filesystem::create_directories(target_);
    std::vector<std::string> names;
    for (const auto& [name, content] : c.members) {
      put(name, content);
      names.push_back(name);
    }
    extract("PKUNZIP -O", zip(c.options, names));
    EXPECT_EQ(c.written, contentsOf(target_)) << names[0];
    EXPECT_EQ(c.description, readFile(target_ + "/FILE_ID.DIZ")) << names[0];
  }
}

TEST_F(LibarchiveTest, SettlesWhatTheArchiveLacks) {
  put("README.TXT", "readme");
  ExtractionRecord record = extract("PKUNZIP -O", zip({"-q"}, {"README.TXT"}));
  ASSERT_EQ(2u, record.requests.size());
  for (const MemberRequest& r : record.requests) {
    EXPECT_EQ(RequestState::kSettled, r.state) << r.wantedName;
  }
  EXPECT_EQ("", contentsOf(target_));
}

TEST_F(LibarchiveTest, ALinkMemberIsNeitherFollowedNorMade) {
  put("secret", "not for callers");
  std::filesystem::create_symlink(source_ + "/secret", source_ + "/FILE_ID.DIZ");
  ExtractionRecord record = extract("PKUNZIP -O", zip({"-q", "-y"}, {"FILE_ID.DIZ"}));
  EXPECT_EQ(RequestState::kSettled, record.requests[0].state);
  EXPECT_EQ("", contentsOf(target_));
}

TEST_F(LibarchiveTest, AClimbingPathWritesOnlyUnderTheWantedName) {
  put("xx/FILE_ID.DIZ", kDescription);
  std::string archive = zip({"-q"}, {"xx/FILE_ID.DIZ"});
  writeFile(archive, replaced(readFile(archive), "xx/FILE_ID.DIZ", "../FILE_ID.DIZ"));
  std::string inner = work_.folder("target/inner");
  extractor_.extractRecorded("PKUNZIP -O", archive, {"FILE_ID.DIZ"}, inner);
  EXPECT_EQ("inner/ inner/FILE_ID.DIZ", contentsOf(target_));
  EXPECT_EQ(kDescription, readFile(inner + "/FILE_ID.DIZ"));
}

TEST_F(LibarchiveTest, AnEncryptedMemberIsSettledWithoutAPrompt) {
  put("FILE_ID.DIZ", kDescription);
  ExtractionRecord record =
      extract("PKUNZIP -O", zip({"-q", "-P", "secret"}, {"FILE_ID.DIZ"}));
  EXPECT_EQ(RequestState::kSettled, record.requests[0].state);
  EXPECT_EQ("", contentsOf(target_));
}

TEST_F(LibarchiveTest, ATruncatedArchiveYieldsNothingAndStaysOpen) {
  std::string text;
  for (int i = 0; i < 4000; ++i)
    text += "line " + std::to_string(i * 7919 % 1000) + "\r\n";
  put("FILE_ID.DIZ", text);
  std::string archive = zip({"-q", "-9"}, {"FILE_ID.DIZ"});
  std::string data = readFile(archive);
  writeFile(archive, data.substr(0, data.size() / 2));
  ExtractionRecord record = extract("PKUNZIP -O", archive);
  EXPECT_EQ(RequestState::kOpen, record.requests[0].state);
  EXPECT_FALSE(record.failures.empty());
  EXPECT_EQ("", contentsOf(target_));
}

TEST_F(LibarchiveTest, DamageInAMemberNotWantedDoesNotMatter) {
  put("BROKEN.TXT", "the data of this member gets damaged");
  put("FILE_ID.DIZ", kDescription);
  std::string archive = zip({"-q", "-0"}, {"BROKEN.TXT", "FILE_ID.DIZ"});
  writeFile(archive, replaced(readFile(archive), "gets damaged", "GETS DAMAGED"));
  extract("PKUNZIP -O", archive);
  EXPECT_EQ(kDescription, readFile(target_ + "/FILE_ID.DIZ"));
}

TEST_F(LibarchiveTest, ADescriptionOfFiftyMegabytesIsCutAtOneMebibyte) {
  {
    std::ofstream zeros(source_ + "/FILE_ID.DIZ", std::ios::binary);
    std::string block(1 << 20, '\0');
    for (int i = 0; i < 50; ++i) zeros << block;
  }
  std::string archive = zip({"-q", "-9"}, {"FILE_ID.DIZ"});
  std::filesystem::remove(source_ + "/FILE_ID.DIZ");
  EXPECT_LT(std::filesystem::file_size(archive), 1u << 20);
  ExtractionRecord record = extract("PKUNZIP -O", archive);
  EXPECT_EQ(RequestState::kWritten, record.requests[0].state);
  EXPECT_EQ(kMaxMemberBytes, std::filesystem::file_size(target_ + "/FILE_ID.DIZ"));
}

// The methods of PKZIP 1.x are left to the tools that follow, with the stored name.
TEST_F(LibarchiveTest, LeavesAMethodItLacksOpenWithTheStoredName) {
  ExtractionRecord record = extract("PKUNZIP -O", fixture("IMPLODE.ZIP"));
  EXPECT_EQ(RequestState::kOpen, record.requests[0].state);
  EXPECT_EQ("FILE_ID.DIZ", record.requests[0].storedName);
  EXPECT_EQ(RequestState::kSettled, record.requests[1].state);
  // No tool is installed here: each is passed over.
  ASSERT_EQ(4u, record.failures.size());
  EXPECT_NE(std::string::npos, record.failures[0].find("imploded")) << record.failures[0];
  EXPECT_EQ("unzip is not installed", record.failures[1]);
  EXPECT_EQ("", contentsOf(target_));
}

TEST_F(LibarchiveTest, SomethingElseThanAnArchiveStaysOpen) {
  const char* contents[] = {"", "PK", "not an archive at all", "PK\x03\x04garbage"};
  for (const char* content : contents) {
    writeFile(work_.file("JUNK.ZIP"), content);
    ExtractionRecord record = extract("PKUNZIP -O", work_.file("JUNK.ZIP"));
    EXPECT_EQ(RequestState::kOpen, record.requests[0].state) << content;
    EXPECT_EQ("", contentsOf(target_)) << content;
  }
}

TEST_F(LibarchiveTest, ReadsLzhArchives) {
  ASSERT_TRUE(installed("jlha"));
  std::string text;
  for (int i = 0; i < 500; ++i)
    text += "An LZH description, line " + std::to_string(i) + "\r\n";
  put("FILE_ID.DIZ", text);
  put("DOCS/desc.sdi", "stored small");
  std::string archive = work_.file("TEST.LZH");
  ASSERT_TRUE(runIn(source_, "jlha", {"a2q", archive, "FILE_ID.DIZ", "DOCS/desc.sdi"}));
  ExtractionRecord record = extract("LHA E", archive);
  EXPECT_EQ("DESC.SDI FILE_ID.DIZ", contentsOf(target_));
  EXPECT_EQ(text, readFile(target_ + "/FILE_ID.DIZ"));
  EXPECT_EQ("stored small", readFile(target_ + "/DESC.SDI"));
}

}  // namespace
}  // namespace korvane
