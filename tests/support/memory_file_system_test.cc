/*
 * Checks the failure rules of MemoryFileSystem and the moment at which written bytes show up. Each
 * test fills the public files map or sets rules with failOn, goes through the FileSystem calls,
 * then looks at the returned Status and at the bytes left in the map. The read tests go through
 * readAll, which collects what arrives before the end or a failure.
 */
#include "support/memory_file_system.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace korvane {
namespace {

// Reads `path` in reads of at most `chunk` bytes until the end or a failure.
std::string readAll(MemoryFileSystem& files, const std::string& path, Status* status,
                    std::size_t chunk = 4) {
  std::unique_ptr<ByteSource> source;
  *status = files.openForReading(path, &source);
  std::string bytes;
  if (!status->ok()) return bytes;
  // A chunk may not exceed these 16 bytes, because read is told the chunk and not the size of the
  // buffer.
  char buffer[16];
  for (;;) {
    std::size_t got = 0;
    *status = source->read(buffer, chunk, &got);
    // An Ok status with 0 bytes means the end of the file. On a failure the bytes already read are
    // still returned, so a test can check both.
    if (!status->ok() || got == 0) return bytes;
    bytes.append(buffer, got);
  }
}

TEST(MemoryFileSystemTest, OperationFailsOnlyOnItsPath) {
  MemoryFileSystem files;
  files.files["A"] = "a";
  files.files["B"] = "b";
  files.failOn(FileOperation::kOpenForReading, "A", "opening A: Permission denied");
  files.failOn(FileOperation::kFileSize, "B", "size of B: Input/output error");
  files.failOn(FileOperation::kOpenForWriting, "C", "opening C: Read-only file system");
  files.failOn(FileOperation::kCopyFile, "D", "copying to D: No space left on device");

  std::unique_ptr<ByteSource> source;
  EXPECT_EQ(files.openForReading("A", &source).message(), "opening A: Permission denied");
  EXPECT_TRUE(files.openForReading("B", &source).ok());
  std::uint64_t size = 0;
  EXPECT_EQ(files.fileSize("B", &size).message(), "size of B: Input/output error");
  EXPECT_TRUE(files.fileSize("A", &size).ok());
  std::unique_ptr<ByteSink> sink;
  EXPECT_EQ(files.openForWriting("C", &sink).message(),
            "opening C: Read-only file system");
  EXPECT_FALSE(files.files.contains("C"));
  EXPECT_EQ(files.copyFile("A", "D").message(), "copying to D: No space left on device");
  // D does not exist, yet the rule's message comes back and not "not found": rules are looked up
  // before files.
  EXPECT_EQ(files.copyFile("D", "A").message(), "copying to D: No space left on device");
  EXPECT_TRUE(files.copyFile("A", "E").ok());
  EXPECT_EQ(files.files["E"], "a");
}

TEST(MemoryFileSystemTest, ReadFailsOnceTheGivenBytesAreRead) {
  MemoryFileSystem files;
  files.files["F"] = "0123456789";
  Status s;
  // With chunks of 4, the first read gets 4 bytes, the second only the 2 still allowed, and the
  // third fails.
  files.failOn(FileOperation::kRead, "F", "reading F: Input/output error", 6);
  EXPECT_EQ(readAll(files, "F", &s), "012345");
  EXPECT_EQ(s.message(), "reading F: Input/output error");
  files.failOn(FileOperation::kRead, "F", "reading F: Input/output error", 0);
  EXPECT_EQ(readAll(files, "F", &s), "");
  EXPECT_FALSE(s.ok());
  // The limit has to exceed the 10 bytes of the file: at the end 1 byte is still allowed, so the
  // read reports the end. With a limit of 10 that last read would fail.
  files.failOn(FileOperation::kRead, "F", "reading F: Input/output error", 11);
  EXPECT_EQ(readAll(files, "F", &s), "0123456789");
  EXPECT_TRUE(s.ok());
}

TEST(MemoryFileSystemTest, WriteFailsBeyondTheGivenBytesAndCloseCanFail) {
  MemoryFileSystem files;
  files.failOn(FileOperation::kWrite, "W", "writing W: No space left on device", 5);
  std::unique_ptr<ByteSink> sink;
  ASSERT_TRUE(files.openForWriting("W", &sink).ok());
  EXPECT_TRUE(sink->write("abc").ok());
  // This write brings the total to exactly 5, which still passes; the next byte fails. The failure
  // does not spoil the sink, so the close stores the 5 bytes.
  EXPECT_TRUE(sink->write("de").ok());
  EXPECT_EQ(sink->write("f").message(), "writing W: No space left on device");
  EXPECT_TRUE(sink->close().ok());
  EXPECT_EQ(files.files["W"], "abcde");

  files.files["K"] = "kept";
  files.failOn(FileOperation::kClose, "K", "closing K: Input/output error");
  // Opening already empties K, and the failing close returns before it stores "new", so neither
  // the old nor the new bytes remain.
  ASSERT_TRUE(files.openForWriting("K", &sink).ok());
  EXPECT_TRUE(sink->write("new").ok());
  EXPECT_EQ(sink->close().message(), "closing K: Input/output error");
  EXPECT_EQ(files.files["K"], "");
}

TEST(MemoryFileSystemTest, FileRemovedWhileOpenForWritingComesBackAtTheClose) {
  MemoryFileSystem files;
  std::unique_ptr<ByteSink> sink;
  ASSERT_TRUE(files.openForWriting("T", &sink).ok());
  // Written bytes wait in the sink until the close, which stores them by path and so creates the
  // entry again.
  files.files.erase("T");
  EXPECT_TRUE(sink->write("x").ok());
  EXPECT_TRUE(sink->close().ok());
  EXPECT_EQ(files.files["T"], "x");
}

}  // namespace
}  // namespace korvane
