#include "platform/extract/formats/zip_directory.h"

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

// `zip` with `bytes` written over it at `at`.
std::string patched(std::string zip, std::size_t at, const std::string& bytes) {
  zip.replace(at, bytes.size(), bytes);
  return zip;
}

class ZipDirectoryTest : public ::testing::Test {
 protected:
  // Opens `bytes` written as a file; the file stays open for the test.
  ArchiveFile archiveOf(const std::string& bytes) {
    std::string path = work_.file("TEST.ZIP");
    writeFile(path, bytes);
    return openArchiveFile(path, &fd_);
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
  const struct {
    std::string bytes;
    const char* why;
  } cases[] = {
      {"", "no end of central directory"},
      {zip.substr(0, zip.size() - 1), "no end of central directory"},
      {withComment(zip, std::string(70000, 'c')), "no end of central directory"},
      {patched(zip, end + 12, std::string("\xff\xff\xff\x01", 4)),
       "central directory too big"},
      {patched(zip, end + 16, std::string("\xff\xff\x00\x00", 4)), "ends early"},
      {patched(zip, end + 16, std::string("\x01\x00\x00\x00", 4)), "bad central header"},
      {patched(zip, end + 12, std::string("\x32\x00\x00\x00", 4)),
       "central header cut short"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.why, read(c.bytes)) << c.why;
  }
}

// Plain: one disk, no ZIP64 field, the directory right before the end record and as
// many entries in it as the end record counts.
TEST_F(ZipDirectoryTest, TellsAPlainLayoutFromOthers) {
  const std::string zip = zipArchive({{"FILE_ID.DIZ", "text"}, {"DESC.SDI", "more"}});
  const std::size_t end = zip.size() - 22;
  const std::size_t firstRecord = zip.find("PK\x01\x02");
  const struct {
    std::string bytes;
    bool plain;
    const char* shown;
  } cases[] = {
      {zip, true, "as written"},
      {withComment(zip, "a comment"), true, "with a comment"},
      {zip.substr(0, end) + "gap" + zip.substr(end), false, "a gap before the end"},
      {patched(zip, end + 4, std::string("\x01\x00", 2)), false, "on disk 1"},
      {patched(zip, end + 8, std::string("\x01\x00", 2)), false, "on two disks"},
      {patched(zip, end + 8, std::string("\x03\x00\x03\x00", 4)), false,
       "three entries counted"},
      {patched(zip, firstRecord + 20, "\xff\xff\xff\xff"), false, "a ZIP64 size"},
      {patched(zip, firstRecord + 42, "\xff\xff\xff\xff"), false, "a ZIP64 offset"},
  };
  for (const auto& c : cases) {
    ZipDirectory directory;
    ASSERT_TRUE(directory.read(archiveOf(c.bytes)).ok()) << c.shown;
    EXPECT_EQ(c.plain, directory.plain()) << c.shown;
  }
}

// An entry's record is its central header as stored; the tail the end record was
// found in is kept with where it starts.
TEST_F(ZipDirectoryTest, KeepsTheRecordsAndTheLastBytesAsRead) {
  const std::string zip =
      zipArchive({{"BIG.DAT", std::string(10000, 'x')}, {"FILE_ID.DIZ", "text"}});
  ZipDirectory directory;
  ASSERT_TRUE(directory.read(archiveOf(zip)).ok());
  const std::size_t record = zip.rfind("PK\x01\x02");
  EXPECT_EQ(zip.substr(record, 46 + 11), directory.entries()[1].record);
  EXPECT_EQ(static_cast<off_t>(zip.size() - 4096), directory.tailOffset());
  EXPECT_EQ(zip.substr(zip.size() - 4096),
            std::string(directory.tail().begin(), directory.tail().end()));
  EXPECT_EQ(static_cast<off_t>(zip.find("PK\x01\x02")), directory.offset());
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
