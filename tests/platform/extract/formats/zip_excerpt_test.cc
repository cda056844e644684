#include "platform/extract/formats/zip_excerpt.h"

#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/base/unique_fd.h"
#include "support/archive_test_support.h"
#include "support/zip_writer.h"

namespace korvane {
namespace {

constexpr std::size_t kEndRecordSize = 22;

std::uint32_t little32(const std::string& bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (int i = 3; i >= 0; --i)
    value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

// Where each central record of `zip` (which has no comment) starts.
std::vector<std::size_t> centralRecords(const std::string& zip) {
  std::vector<std::size_t> starts;
  const std::size_t end = zip.size() - kEndRecordSize;
  for (std::size_t at = little32(zip, end + 16); at < end;) {
    starts.push_back(at);
    at += 46 + (little32(zip, at + 28) & 0xffff) + (little32(zip, at + 30) & 0xffff) +
          (little32(zip, at + 32) & 0xffff);
  }
  return starts;
}

// `zip` with the 32-bit field at `at` set to `value`.
std::string patched32(std::string zip, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) zip[at + i] = static_cast<char>(value >> (8 * i));
  return zip;
}

class ZipExcerptTest : public ::testing::Test {
 protected:
  // Reads the directory of `bytes` written as a file; the file stays open.
  void load(const std::string& bytes) {
    std::string path = work_.file("TEST.ZIP");
    writeFile(path, bytes);
    archive_ = openArchiveFile(path, &fd_);
    ASSERT_TRUE(directory_.read(archive_).ok());
  }
  // The excerpt of the members whose names hold `picked`, as libarchive reads it:
  // "NAME=data" for each, or "NAME=!" when its data cannot be read, then "." at the end
  // or "fails: reason"; "no excerpt" when none can be made.
  std::string excerpt(const std::string& picked) {
    ZipExcerpt excerpt;
    if (!excerpt.make(archive_, directory_, [&](const ZipEntry& e) {
          return e.name.find(picked) != std::string_view::npos;
        })) {
      return "no excerpt";
    }
    std::unique_ptr<struct archive, int (*)(struct archive*)> a(archive_read_new(),
                                                                archive_read_free);
    archive_read_support_format_zip(a.get());
    if (excerpt.open(a.get()) != ARCHIVE_OK)
      return std::string("fails: ") + archive_error_string(a.get());
    std::string shown;
    struct archive_entry* entry = nullptr;
    int r;
    while ((r = archive_read_next_header(a.get(), &entry)) == ARCHIVE_OK) {
      std::string data;
      char block[4096];
      la_ssize_t n;
      while ((n = archive_read_data(a.get(), block, sizeof block)) > 0)
        data.append(block, n);
      shown +=
          std::string(archive_entry_pathname(entry)) + "=" + (n < 0 ? "!" : data) + " ";
    }
    return shown + (r == ARCHIVE_EOF
                        ? "."
                        : std::string("fails: ") + archive_error_string(a.get()));
  }

  TempDirectory work_;
  UniqueFd fd_;
  ArchiveFile archive_;
  ZipDirectory directory_;
};

const std::string kZip = zipArchive({{"README.TXT", "readme"},
                                     {"FILE_ID.DIZ", "at the top"},
                                     {"DOCS/", ""},
                                     {"DOCS/FILE_ID.DIZ", "in a folder"},
                                     {"PROGRAM.EXE", std::string(3000, 'x')}});

TEST_F(ZipExcerptTest, ShowsOnlyThePickedMembersInTheOrderOfTheArchive) {
  const struct {
    std::string picked;
    std::string shown;
  } cases[] = {
      {"FILE_ID", "FILE_ID.DIZ=at the top DOCS/FILE_ID.DIZ=in a folder ."},
      {"DOCS", "DOCS/= DOCS/FILE_ID.DIZ=in a folder ."},
      {"EXE", "PROGRAM.EXE=" + std::string(3000, 'x') + " ."},
      {"DESC.SDI", "."},
  };
  for (const auto& c : cases) {
    load(kZip);
    EXPECT_EQ(c.shown, excerpt(c.picked)) << c.picked;
  }
}

// The order of the data, not the one of the directory; the members not picked are
// never read, so damage there changes nothing.
TEST_F(ZipExcerptTest, FollowsTheDataAndReadsNothingElse) {
  std::vector<std::size_t> records = centralRecords(kZip);
  std::string reordered = kZip.substr(0, records[0]);
  for (std::size_t i = records.size(); i-- > 0;) {
    std::size_t end =
        i + 1 < records.size() ? records[i + 1] : kZip.size() - kEndRecordSize;
    reordered += kZip.substr(records[i], end - records[i]);
  }
  reordered += kZip.substr(kZip.size() - kEndRecordSize);
  std::string damaged = kZip;
  const struct {
    std::string name;
    std::size_t dataSize;
  } unpicked[] = {{"README.TXT", 6}, {"PROGRAM.EXE", 3000}};
  for (const auto& member : unpicked) {
    std::size_t at = damaged.find(member.name) - 30;  // the local header holds it first
    damaged.replace(at, 30 + member.name.size() + member.dataSize,
                    30 + member.name.size() + member.dataSize, '#');
  }
  for (const std::string& bytes : {reordered, damaged}) {
    load(bytes);
    EXPECT_EQ("FILE_ID.DIZ=at the top DOCS/FILE_ID.DIZ=in a folder .",
              excerpt("FILE_ID"));
  }
}

TEST_F(ZipExcerptTest, AMemberLargerThanABlockComesWhole) {
  std::string large;
  for (int i = 0; i < 30000; ++i) large += std::to_string(i % 997) + ",";
  load(zipArchive({{"FILE_ID.DIZ", large}, {"SMALL.TXT", "small"}}));
  EXPECT_EQ("FILE_ID.DIZ=" + large + " .", excerpt("FILE_ID"));
}

// Offsets that cannot be taken as stored leave the archive to libarchive as a whole.
TEST_F(ZipExcerptTest, NoExcerptWhereTheOffsetsCannotBeTakenAsStored) {
  const std::string zip = zipArchive({{"FILE_ID.DIZ", "first"}, {"DESC.SDI", "second"}});
  std::vector<std::size_t> records = centralRecords(zip);
  const std::size_t end = zip.size() - kEndRecordSize;
  const std::string cases[] = {
      patched32(zip, records[1] + 42, 0),  // two members share a header
      patched32(zip, records[1] + 42, little32(zip, end + 16)),  // one at the directory
      patched32(zip, records[0] + 20, 0xffffffff),   // its size in a ZIP64 field
      zip.substr(0, end) + "gap" + zip.substr(end),  // the directory not at the end
  };
  for (const std::string& bytes : cases) {
    load(bytes);
    EXPECT_EQ("no excerpt", excerpt("FILE_ID"));
  }
}

// The archive changed after its directory was read: what libarchive gets then is a
// failure, not data the archive no longer holds.
TEST_F(ZipExcerptTest, AnArchiveCutAfterItsDirectoryWasReadFails) {
  std::string large(100000, 'x');
  load(zipArchive({{"FILE_ID.DIZ", large}, {"OTHER.TXT", "other"}}));
  ASSERT_EQ(0, ::truncate(archive_.path.c_str(), 0));
  EXPECT_EQ("fails: ends early", excerpt("FILE_ID"));
}

}  // namespace
}  // namespace korvane
