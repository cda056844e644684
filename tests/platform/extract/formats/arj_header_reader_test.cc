#include "platform/extract/formats/arj_header_reader.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/base/unique_fd.h"
#include "platform/extract/extractor_chain.h"
#include "platform/extract/tools/tool_process.h"
#include "support/archive_test_support.h"

namespace korvane {
namespace {

// Archives made by the real arj in a folder of their own.
class ArjHeaderReaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(installed("arj"));
    source_ = work_.folder("src");
    std::filesystem::create_directories(source_ + "/DOCS/EMPTY");
    writeFile(source_ + "/DOCS/FILE_ID.DIZ", "in a folder\r\n");
    writeFile(source_ + "/file_id.diz", "at the top\r\n");
    writeFile(source_ + "/Desc.Sdi", "mixed case\r\n");
  }

  // "number:name" for each member, "/" after any that is not a regular file, "*"
  // after an encrypted one.
  static std::string shownOf(const std::vector<ListedMember>& members) {
    std::string shown;
    for (const ListedMember& m : members) {
      shown += std::to_string(m.number) + ":" + m.name + (m.regular ? "" : "/") +
               (m.encrypted ? "*" : "") + " ";
    }
    return shown;
  }
  Status list(const std::string& path, std::string* shown) {
    UniqueFd fd;
    std::vector<ListedMember> members;
    Status s = listArjMembers(openArchiveFile(path, &fd), &members);
    *shown = shownOf(members);
    return s;
  }
  // What arj's own verbose list says of the archive.
  std::string listedByArj(const std::string& path) {
    std::string output = work_.file("arj-v");
    UniqueFd out(::open(output.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
    int exitStatus = -1;
    Status s = runTool({environmentToolLocator()("arj"),
                        {"v", "-+", "-y", path},
                        work_.path(),
                        work_.path(),
                        out.get()},
                       std::chrono::seconds(20), &exitStatus);
    EXPECT_TRUE(s.ok()) << s.message();
    return shownOf(parseMemberList(MemberListFormat::kArjVerbose, readFile(output)));
  }
  std::string made(const std::string& name, std::vector<std::string> arguments) {
    std::string archive = work_.file(name);
    arguments.insert(arguments.begin() + 1, archive);
    EXPECT_TRUE(runIn(source_, "arj", arguments)) << name;
    return archive;
  }

  TempDirectory work_;
  std::string source_;
};

// The same names, numbers and kinds as arj's own list, so that `arj e -#` is asked
// for the member the naming rules picked.
TEST_F(ArjHeaderReaderTest, ListsMembersAsArjNumbersThem) {
  const struct {
    const char* name;
    std::vector<std::string> arguments;
  } cases[] = {
      {"FLAT.ARJ", {"a", "-y", "file_id.diz", "Desc.Sdi"}},
      {"PATH.ARJ", {"a", "-y", "DOCS/FILE_ID.DIZ", "file_id.diz"}},
      // -a1 takes the folders along as members of their own.
      {"TREE.ARJ", {"a", "-y", "-r", "-a1", "*"}},
      {"STORED.ARJ", {"a", "-y", "-m0", "Desc.Sdi"}},
  };
  for (const auto& c : cases) {
    std::string archive = made(c.name, c.arguments);
    std::string shown;
    Status s = list(archive, &shown);
    EXPECT_TRUE(s.ok()) << c.name << ": " << s.message();
    EXPECT_EQ(listedByArj(archive), shown) << c.name;
  }
  std::string tree;
  ASSERT_TRUE(list(work_.file("TREE.ARJ"), &tree).ok());
  EXPECT_NE(std::string::npos, tree.find(":DOCS/EMPTY/ ")) << tree;
  EXPECT_NE(std::string::npos, tree.find(":DOCS/FILE_ID.DIZ ")) << tree;
  EXPECT_NE(std::string::npos, tree.find(":file_id.diz ")) << tree;
  std::string crypt;
  ASSERT_TRUE(list(made("CRYPT.ARJ", {"a", "-y", "-gsecret", "Desc.Sdi"}), &crypt).ok());
  EXPECT_EQ("1:Desc.Sdi* ", crypt);
}

// A damaged archive is left to arj: no list comes of it, whatever part was read.
TEST_F(ArjHeaderReaderTest, ADamagedArchiveIsAFailure) {
  std::string good = readFile(made("GOOD.ARJ", {"a", "-y", "file_id.diz", "Desc.Sdi"}));
  std::size_t second = good.find("Desc.Sdi");
  ASSERT_NE(std::string::npos, second);
  std::string flipped = good;
  flipped[second] = 'd';  // the name no longer fits the header's CRC
  std::string badSize = good;
  badSize[2] = '\xff';  // the main header claims more than arj ever writes
  badSize[3] = '\xff';
  const struct {
    const char* name;
    std::string content;
  } cases[] = {
      {"empty", ""},
      {"cut in the end marker", good.substr(0, good.size() - 1)},
      {"cut inside the second header", good.substr(0, second)},
      {"cut inside the first member's data", good.substr(0, good.find("at the top") + 3)},
      {"header CRC", flipped},
      {"header size", badSize},
      {"stub before the main header", "MZ" + good},
      {"not ARJ", "PK\x03\x04 not an ARJ archive at all"},
  };
  for (const auto& c : cases) {
    std::string path = work_.file("BAD.ARJ");
    writeFile(path, c.content);
    std::string shown;
    EXPECT_FALSE(list(path, &shown).ok()) << c.name << ": " << shown;
  }
}

}  // namespace
}  // namespace korvane
