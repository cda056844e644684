#include "platform/extract/formats/zip_directory.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "platform/base/unique_fd.h"
#include "support/archive_test_support.h"
#include "support/zip_writer.h"

namespace korvane {
namespace {

// `zip` with an archive comment of `comment` after its end record.
std::string withComment(std::string zip, const std::string& comment) {
  zip[zip.size() - 2] = static_cast<char>(comment.size() & 0xff);
  zip[zip.size() - 1] = static_cast<char>(comment.size() >> 8);
  return zip + comment;
}

class ZipDirectoryTest : public ::testing::Test {
 protected:
  // Opens `bytes` written as a file; the file stays open for the test.
  ArchiveFile archiveOf(const std::string& bytes) {
    std::string path = work_.file("TEST.ZIP");
    writeFile(path, bytes);
    fd_.reset(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat status {};
    ::fstat(fd_.get(), &status);
    return {fd_.get(), path, status.st_size};
  }
  // "name" for each entry, "!" after one that is not regular; or the failure's reason.
  std::string read(const std::string& bytes) {
    ZipDirectory directory;
    Status s = directory.read(archiveOf(bytes));
    if (!s.ok()) return s.message().substr(s.message().find(": ") + 2);
    std::string shown;
    for (const ZipEntry& e : directory.entries()) {
      shown += std::string(e.name) + (e.regular() ? "" : "!") + " ";
    }
    return shown;
  }

  TempDirectory work_;
  UniqueFd fd_;
};

TEST_F(ZipDirectoryTest, TellsRegularEntriesFromTheOthers) {
  auto onUnix = [](std::uint32_t mode) { return zipUnixAttributes(mode); };
  const std::string zip = zipArchive({
      {"PLAIN.TXT", "a"},
      {"FIFO", "b", kZipMadeOnUnix, onUnix(0010644)},
      {"DEVICE", "c", kZipMadeOnUnix, onUnix(0020644)},
      {"LINK", "d", kZipMadeOnUnix, onUnix(0120777)},
      {"DOCS/", "", kZipMadeOnUnix, onUnix(0040755)},
      {"DOS.TXT", "e", kZipMadeOnDos, onUnix(0010644)},  // not a Unix mode
      {"TYPELESS", "f", kZipMadeOnUnix, onUnix(0644)},
  });
  EXPECT_EQ("PLAIN.TXT FIFO! DEVICE! LINK! DOCS/! DOS.TXT TYPELESS ", read(zip));
  ZipDirectory directory;
  ASSERT_TRUE(directory.read(archiveOf(zip)).ok());
  const ZipEntry* fifo = directory.find("FIFO");
  ASSERT_NE(nullptr, fifo);
  EXPECT_EQ(static_cast<unsigned>(S_IFIFO), fifo->unixFileType());
  EXPECT_EQ(0u, directory.find("DOS.TXT")->unixFileType());
}

// The end record is found behind a comment of any length, and the directory whether
// it came with the last bytes read or lies before them.
TEST_F(ZipDirectoryTest, FindsTheDirectoryBehindAnyComment) {
  const std::string small = zipArchive({{"FILE_ID.DIZ", "text"}});
  const std::string large =
      zipArchive({{"BIG.DAT", std::string(200000, 'x')}, {"FILE_ID.DIZ", "text"}});
  const struct {
    std::string bytes;
    const char* shown;
  } cases[] = {
      {small, "FILE_ID.DIZ "},
      {large, "BIG.DAT FILE_ID.DIZ "},
      {withComment(small, "a comment"), "FILE_ID.DIZ "},
      {withComment(large, std::string(5000, 'c')), "BIG.DAT FILE_ID.DIZ "},
      {withComment(large, std::string(65535, 'c')), "BIG.DAT FILE_ID.DIZ "},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.shown, read(c.bytes)) << c.bytes.size();
  }
}

TEST_F(ZipDirectoryTest, ADamagedDirectoryIsAFailure) {
  const std::string zip = zipArchive({{"FILE_ID.DIZ", "text"}, {"DESC.SDI", "more"}});
  const std::size_t end = zip.size() - 22;
  auto patched = [&](std::size_t at, std::string bytes) {
    std::string copy = zip;
    copy.replace(at, bytes.size(), bytes);
    return copy;
  };
  const struct {
    std::string bytes;
    const char* why;
  } cases[] = {
      {"", "no end of central directory"},
      {zip.substr(0, zip.size() - 1), "no end of central directory"},
      {withComment(zip, std::string(70000, 'c')), "no end of central directory"},
      {patched(end + 12, std::string("\xff\xff\xff\x01", 4)),
       "central directory too big"},
      {patched(end + 16, std::string("\xff\xff\x00\x00", 4)), "ends early"},
      {patched(end + 16, std::string("\x01\x00\x00\x00", 4)), "bad central header"},
      {patched(end + 12, std::string("\x32\x00\x00\x00", 4)), "central header cut short"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.why, read(c.bytes)) << c.why;
  }
}

TEST_F(ZipDirectoryTest, ListsTheMembersAsTheToolsWouldSeeThem) {
  std::vector<ListedMember> members;
  ASSERT_TRUE(listZipMembers(archiveOf(zipArchive({{"DOCS/FILE_ID.DIZ", "a"},
                                                   {"FILE_ID.DIZ", "b", kZipMadeOnUnix,
                                                    zipUnixAttributes(0010644)}})),
                             &members)
                  .ok());
  ASSERT_EQ(2u, members.size());
  EXPECT_EQ("DOCS/FILE_ID.DIZ", members[0].name);
  EXPECT_TRUE(members[0].regular);
  EXPECT_EQ(1u, members[1].number);
  EXPECT_FALSE(members[1].regular);
  EXPECT_FALSE(listZipMembers(archiveOf("not a zip"), &members).ok());
}

}  // namespace
}  // namespace korvane
