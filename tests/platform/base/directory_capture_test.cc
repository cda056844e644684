/*
 * Checks directory records, which hold an upper-case DOS name plus a mask of its lower-case
 * letters, and the capture that turns them into a DIR listing. The fixture hands the capture an
 * open handle on a temporary folder together with the records. Sizes and times missing from a
 * record are read from that folder when its line is first made, and the whole text is built from
 * the lines. The tests change files between these steps to show when the disk is read, and the
 * last one keeps a capture in MemoryFiles.
 */
#include "platform/base/directory_capture.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <ctime>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/memory_files.h"
#include "support/temp_directory.h"

namespace korvane {
namespace {

// Bit i of the mask marks a lower-case letter at position i: "a.zip" is stored as "A.ZIP" with
// bits 0, 2, 3 and 4, which is 29. Size, time and kTimesTaken are not set here.
DirectoryRecord recordFor(std::string_view hostName, bool folder = false) {
  DirectoryRecord record;
  for (std::size_t i = 0; i < hostName.size(); ++i) {
    char c = hostName[i];
    if (c >= 'a' && c <= 'z') {
      c = static_cast<char>(c - 'a' + 'A');
      record.lowerCase = static_cast<std::uint16_t>(record.lowerCase | (1u << i));
    }
    record.name[i] = c;
  }
  record.length = static_cast<std::uint8_t>(hostName.size());
  if (folder) record.flags = DirectoryRecord::kFolder;
  return record;
}

void write(const std::string& path, const std::string& bytes, std::time_t when) {
  // The temporary stream closes at the end of this statement, so no later flush can overwrite the
  // time set below.
  std::ofstream(path, std::ios::binary) << bytes;
  timespec times[2] = {{when, 0}, {when, 0}};
  ASSERT_EQ(0, ::utimensat(AT_FDCWD, path.c_str(), times, 0)) << path;
}

TEST(DirectoryRecordTest, KeepsTheNameOnDiskInItsMask) {
  for (const char* name : {"a.zip", "A.ZIP", "Mixed.Arj", "abcdefgh.xyz", "..", "X"}) {
    const DirectoryRecord record = recordFor(name);
    EXPECT_EQ(record.hostName(), name);
    EXPECT_EQ(record.dosName().size(), std::strlen(name));
  }
  EXPECT_EQ(recordFor("Mixed.Arj").dosName(), "MIXED.ARJ");
}

class DirectoryCaptureTest : public ::testing::Test {
 protected:
  std::unique_ptr<DirectoryCapture> capture(std::vector<DirectoryRecord> records) {
    DirHandle dir(::opendir(directory_.path().c_str()));
    // ASSERT_NE returns without a value, so it cannot be used in a function that returns a
    // pointer.
    EXPECT_NE(dir, nullptr);
    return std::make_unique<DirectoryCapture>("D:\\FILES\\", std::move(dir),
                                              std::move(records), 4096);
  }
  std::string path(const std::string& name) const {
    return directory_.path() + "/" + name;
  }

  TempDirectory directory_;
  const std::time_t day_ = 820880100;  // 1996-01-05 22:15 UTC
};

// A size and time not taken by DIR are taken when the line is first made: what the
// file is then, or nothing when it has gone.
TEST_F(DirectoryCaptureTest, TakesTheSizeAndTimeWhenALineIsMade) {
  write(path("a.zip"), "abc", day_);
  ASSERT_EQ(0, ::mkdir(path("SUB").c_str(), 0755));
  // No KEPT.ARJ exists on disk, so its line can show 99 bytes only if the record's own figures are
  // used.
  DirectoryRecord taken = recordFor("KEPT.ARJ");
  taken.flags |= DirectoryRecord::kTimesTaken;
  taken.size = 99;
  taken.modified = day_;
  auto kept =
      capture({recordFor("a.zip"), recordFor("SUB", true), recordFor("GONE.ZIP"), taken});
  EXPECT_FALSE(kept->record(0).timesTaken());
  // The file grows from 3 to 6 bytes after the capture exists but before its line is made, so the
  // line must show 6.
  write(path("a.zip"), "abcdef", day_ + 86400);
  EXPECT_EQ(kept->line(0), formatDirLine("A.ZIP", false, 6, day_ + 86400));
  EXPECT_TRUE(kept->record(0).timesTaken());
  struct stat sub {};
  ASSERT_EQ(0, ::stat(path("SUB").c_str(), &sub));
  EXPECT_EQ(kept->line(1), formatDirLine("SUB", true, 0, sub.st_mtime));
  EXPECT_EQ(kept->line(2), formatDirLine("GONE.ZIP", false, 0, 0));
  EXPECT_EQ(kept->line(3), formatDirLine("KEPT.ARJ", false, 99, day_));
  // Once made, a line does not change with the file.
  write(path("a.zip"), "a", day_);
  EXPECT_EQ(kept->line(0), formatDirLine("A.ZIP", false, 6, day_ + 86400));
}

TEST_F(DirectoryCaptureTest, TheTextIsMadeOnceFromEveryRecord) {
  write(path("a.zip"), "abc", day_);
  write(path("B"), "12345", day_);
  ASSERT_EQ(0, ::mkdir(path("SUB").c_str(), 0755));
  auto kept = capture({recordFor("a.zip"), recordFor("B"), recordFor("SUB", true)});
  // Asked for before any line, so text() has to make the lines itself. The reference is kept to
  // compare addresses below.
  const std::string& text = kept->text();
  EXPECT_EQ(text, formatDirHeading("D:\\FILES\\") + kept->line(0) + "\r\n" +
                      kept->line(1) + "\r\n" + kept->line(2) + "\r\n" +
                      formatDirSummary(2, 8, 4096));
  // B shrinks to 1 byte, yet the total must stay 3 + 5 = 8 and not become 4. The folder is not
  // counted among the 2 files.
  write(path("B"), "1", day_);
  EXPECT_EQ(&kept->text(), &text);
  EXPECT_NE(text.find("  2 file(s)  8 bytes\r\n"), std::string::npos);
}

// A capture is one of the files kept in memory: there without its text being made,
// read as its text, and replaced or removed like the others.
TEST_F(DirectoryCaptureTest, MemoryKeepsItAsAScratchFile) {
  write(path("a.zip"), "abc", day_);
  MemoryFiles memory;
  std::shared_ptr<DirectoryCapture> kept = capture({recordFor("a.zip")});
  memory.put("FILELIST.TMP", kept);
  EXPECT_TRUE(memory.holds("filelist.tmp"));
  EXPECT_EQ(memory.capture("FileList.Tmp"), kept);
  // Storing the capture and looking it up must not read the file's size and time; that waits for
  // find() below.
  EXPECT_FALSE(kept->record(0).timesTaken());
  ASSERT_NE(memory.find("FILELIST.TMP"), nullptr);
  EXPECT_EQ(*memory.find("FILELIST.TMP"), kept->text());
  memory.put("FILELIST.TMP", "bytes");
  EXPECT_EQ(memory.capture("FILELIST.TMP"), nullptr);
  EXPECT_EQ(*memory.find("FILELIST.TMP"), "bytes");
  // The test's own shared_ptr kept the capture alive while plain bytes stood at its name, so it
  // can be put back.
  memory.put("FILELIST.TMP", kept);
  EXPECT_TRUE(memory.remove("FILELIST.TMP"));
  EXPECT_FALSE(memory.holds("FILELIST.TMP"));
  EXPECT_EQ(memory.capture("FILELIST.TMP"), nullptr);
  EXPECT_EQ(memory.find("FILELIST.TMP"), nullptr);
}

}  // namespace
}  // namespace korvane
