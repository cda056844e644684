/*
 * Checks that a member arrives in its target directory whole, up to a size cap, or not at all.
 * Most tests write in one step through writeMember; those that must stop halfway drive a
 * MemberWriter themselves, with begin, then append, then commit. After a write they look at the
 * file and often also list the folder, since a leftover beside the member counts as a failure.
 */
#include "platform/extract/members/member_writer.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "support/archive_test_support.h"

namespace korvane {
namespace {

class MemberWriterTest : public ::testing::Test {
 protected:
  // A fatal failure in SetUp keeps the test body from running, so no test writes to a target that
  // did not open.
  void SetUp() override { ASSERT_TRUE(target_.open(folder_.path()).ok()); }

  Status write(const std::string& name, const std::string& content) {
    return writeMember(target_, name, content);
  }
  // A write that the file size limit cuts short (root ignores permissions, not this
  // limit).
  Status writeBeyondSizeLimit(const std::string& name) {
    // The limit and the signal handler belong to the whole process, so both are saved here and put
    // back before the status is returned to the test.
    struct rlimit saved {};
    ::getrlimit(RLIMIT_FSIZE, &saved);
    // Writing past the limit raises SIGXFSZ, which by default ends the process. With the signal
    // ignored, the write fails with an error the writer can report.
    auto* previous = ::signal(SIGXFSZ, SIG_IGN);
    // Only the soft limit drops, to 100 bytes against the 1000 written below. The hard limit keeps
    // its value, so an ordinary user may raise the soft one again.
    struct rlimit small = {100, saved.rlim_max};
    ::setrlimit(RLIMIT_FSIZE, &small);
    Status s = write(name, std::string(1000, 'y'));
    ::setrlimit(RLIMIT_FSIZE, &saved);
    ::signal(SIGXFSZ, previous);
    return s;
  }

  // Members are destroyed in reverse order, so target_ goes before the folder it was opened on.
  TempDirectory folder_;
  TargetDirectory target_;
};

TEST_F(MemberWriterTest, WritesUnderTheNameGivenAndLeavesNothingBeside) {
  ASSERT_TRUE(write("FILE_ID.DIZ", "A description\r\n").ok());
  EXPECT_EQ("FILE_ID.DIZ", contentsOf(folder_.path()));
  EXPECT_EQ("A description\r\n", readFile(folder_.file("FILE_ID.DIZ")));
  ASSERT_TRUE(write("FILE_ID.DIZ", "").ok());  // an empty member is still a member
  EXPECT_EQ("", readFile(folder_.file("FILE_ID.DIZ")));
}

// "." names the current directory; a file there is replaced through a new one
// beside it, as anywhere else.
TEST(CurrentDirectoryTargetTest, WritesIntoTheCurrentDirectory) {
  TempDirectory folder;
  // The current directory is shared by the whole process. It is restored before the checks, which
  // use the folder's own path.
  std::filesystem::path started = std::filesystem::current_path();
  std::filesystem::current_path(folder.path());
  TargetDirectory target;
  ASSERT_TRUE(target.open(".").ok());
  // The first round creates the file and the second replaces it.
  for (const char* content : {"first", "second"}) {
    Status s = writeMember(target, "FILE_ID.DIZ", content);
    EXPECT_TRUE(s.ok()) << s.message();
  }
  std::filesystem::current_path(started);
  EXPECT_EQ("FILE_ID.DIZ", contentsOf(folder.path()));
  EXPECT_EQ("second", readFile(folder.file("FILE_ID.DIZ")));
}

// is_symlink looks at the entry itself, so together with the untouched victim it shows that the
// link was replaced and not written through.
TEST_F(MemberWriterTest, APlantedLinkIsReplacedNotFollowed) {
  std::string victim = folder_.folder("elsewhere") + "/victim";
  writeFile(victim, "untouched");
  std::filesystem::create_symlink(victim, folder_.file("FILE_ID.DIZ"));
  ASSERT_TRUE(write("FILE_ID.DIZ", "new").ok());
  EXPECT_EQ("untouched", readFile(victim));
  EXPECT_FALSE(std::filesystem::is_symlink(folder_.file("FILE_ID.DIZ")));
  EXPECT_EQ("new", readFile(folder_.file("FILE_ID.DIZ")));
}

TEST_F(MemberWriterTest, AFolderInTheWayFailsAndLeavesNoFileBehind) {
  folder_.folder("FILE_ID.DIZ");
  Status s = write("FILE_ID.DIZ", "text");
  EXPECT_FALSE(s.ok());
  EXPECT_NE(std::string::npos, s.message().find("FILE_ID.DIZ")) << s.message();
  // A folder is listed with a trailing slash, so this one string shows that the folder is still
  // there and that no file was left beside it.
  EXPECT_EQ("FILE_ID.DIZ/", contentsOf(folder_.path()));
}

TEST_F(MemberWriterTest, KeepsTheFirstMebibyteAndDropsTheRest) {
  MemberWriter writer(target_, "FILE_ID.DIZ");
  ASSERT_TRUE(writer.begin().ok());
  // Blocks of 300 KiB do not divide 1 MiB evenly: three make 900 KiB, and only 124 KiB of the
  // fourth still fits. The cap therefore falls inside a block.
  std::string block(300 * 1024, 'x');
  while (!writer.full()) ASSERT_TRUE(writer.append(block.data(), block.size()).ok());
  // An append to a full writer still succeeds and its bytes are dropped, so a caller may go on
  // feeding it.
  ASSERT_TRUE(writer.append(block.data(), block.size()).ok());
  ASSERT_TRUE(writer.commit().ok());
  EXPECT_EQ(kMaxMemberBytes, std::filesystem::file_size(folder_.file("FILE_ID.DIZ")));
}

// The cap the manual gives, 1 MiB, written out: a member one byte longer than that
// gives a file of exactly 1 MiB, in a directory and in memory alike.
TEST_F(MemberWriterTest, AMemberPastOneMebibyteIsCutToOneMebibyte) {
  constexpr std::size_t kMebibyte = 1024 * 1024;
  const struct {
    std::size_t member;
    std::size_t kept;
  } cases[] = {
      {kMebibyte - 1, kMebibyte - 1},
      {kMebibyte, kMebibyte},
      {kMebibyte + 1, kMebibyte},
  };
  for (const auto& c : cases) {
    std::string member(c.member, 'x');
    // The last byte differs from the rest to show which end was cut. In the longest row the z is
    // the one byte dropped; in the other two it must still be there.
    member.back() = 'z';
    ASSERT_TRUE(write("FILE_ID.DIZ", member).ok()) << c.member;
    std::string onDisk = readFile(folder_.file("FILE_ID.DIZ"));
    EXPECT_EQ(onDisk.size(), c.kept) << c.member;
    EXPECT_EQ(onDisk, member.substr(0, c.kept)) << c.member;

    MemoryFiles memory;
    TargetDirectory inMemory;
    ASSERT_TRUE(inMemory.open(memory).ok());
    ASSERT_TRUE(writeMember(inMemory, "FILE_ID.DIZ", member).ok()) << c.member;
    const std::string* held = memory.find("FILE_ID.DIZ");
    ASSERT_NE(held, nullptr) << c.member;
    EXPECT_EQ(held->size(), c.kept) << c.member;
  }
}

// Leaving the inner block destroys the writer without a commit, and the folder is listed only
// after that.
TEST_F(MemberWriterTest, AnUncommittedOrFailedWriteLeavesNothing) {
  {
    MemberWriter writer(target_, "FILE_ID.DIZ");
    ASSERT_TRUE(writer.begin().ok());
    ASSERT_TRUE(writer.append("half", 4).ok());
  }
  EXPECT_EQ("", contentsOf(folder_.path()));

  EXPECT_FALSE(writeBeyondSizeLimit("DESC.SDI").ok());
  EXPECT_EQ("", contentsOf(folder_.path()));
}

// A file already under the name is replaced only by a whole member: a write that
// fails or is never committed leaves it as it was and nothing beside it.
TEST_F(MemberWriterTest, AnExistingFileIsReplacedWholeOrKept) {
  writeFile(folder_.file("FILE_ID.DIZ"), "old");
  {
    MemberWriter writer(target_, "FILE_ID.DIZ");
    ASSERT_TRUE(writer.begin().ok());
    ASSERT_TRUE(writer.append("half", 4).ok());
    // Four bytes have been appended by now and the old text is still what a reader sees, so
    // appended data does not go into the existing file.
    EXPECT_EQ("old", readFile(folder_.file("FILE_ID.DIZ")));
  }
  EXPECT_EQ("FILE_ID.DIZ", contentsOf(folder_.path()));
  EXPECT_EQ("old", readFile(folder_.file("FILE_ID.DIZ")));

  EXPECT_FALSE(writeBeyondSizeLimit("FILE_ID.DIZ").ok());
  EXPECT_EQ("FILE_ID.DIZ", contentsOf(folder_.path()));
  EXPECT_EQ("old", readFile(folder_.file("FILE_ID.DIZ")));

  // This write follows an abandoned and a failed one, so it also shows that neither leaves
  // anything that blocks the next.
  ASSERT_TRUE(write("FILE_ID.DIZ", "new").ok());
  EXPECT_EQ("FILE_ID.DIZ", contentsOf(folder_.path()));
  EXPECT_EQ("new", readFile(folder_.file("FILE_ID.DIZ")));
}

}  // namespace
}  // namespace korvane
