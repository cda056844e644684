/*
 * Checks that DOS-style paths reach the right files on the host and that reading, writing, sizing,
 * comparing, listing and copying them report failures in exact words. The fixture maps drives
 * through an in-memory environment table, which the resolver consults through a callback, so the
 * process's own environment plays no part. Tests plant files directly on disk with the host
 * helpers, act through DOS paths, then look at the disk again directly, so a mistake in the file
 * system under test cannot hide itself. Write failures are provoked in a forked child with a file
 * size limit, which hands its findings back as a string. Tests that change the current directory
 * rely on the fixture to restore it.
 */
#include "platform/files/host_file_system.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/base/memory_files.h"
#include "platform/files/dos_path_resolver.h"
#include "support/temp_directory.h"

namespace korvane {
namespace {

// A scratch directory as drive C, /dev as drive D, and the file system over them.
class HostFileSystemTest : public ::testing::Test {
 protected:
  // The callback looks names up in environment_ when it is called, so the drives that SetUp adds
  // later are seen although the resolver is built first.
  HostFileSystemTest() : resolver_(environment()), files_(resolver_) {}

  void SetUp() override {
    root_ = temp_.path();
    // Remembered so that TearDown can leave the scratch directory before temp_ is destroyed, and
    // the next test starts from the same place.
    startDir_ = std::filesystem::current_path();
    environment_["KORVANE_DRIVE_C"] = root_;
    environment_["KORVANE_DRIVE_D"] = "/dev";
  }

  void TearDown() override { std::filesystem::current_path(startDir_); }

  // Returns null for an unset variable. A returned pointer points into the map's own string and
  // holds until that entry is changed or erased.
  DosPathResolver::Environment environment() {
    return [this](const char* name) -> const char* {
      auto found = environment_.find(name);
      return found == environment_.end() ? nullptr : found->second.c_str();
    };
  }

  std::string host(const std::string& relative) const { return root_ + "/" + relative; }
  // Empties an existing file first. The stream is a temporary that closes at the end of the
  // statement, so the bytes are on disk before the next line runs.
  void write(const std::string& relative, const std::string& bytes) const {
    std::ofstream(host(relative), std::ios::binary) << bytes;
  }
  // A file that cannot be opened gives an empty string, so comparing with non-empty contents also
  // proves that the file exists under exactly this spelling.
  std::string read(const std::string& relative) const {
    std::ifstream in(host(relative), std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
  }
  // Every path in the tree, sorted.
  std::vector<std::string> tree() const {
    std::vector<std::string> paths;
    // Links to directories are listed but not entered. Cutting off the root leaves a leading
    // slash, as in "/SubDir/Inside.txt", and the sort is needed because directory order is
    // unspecified.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root_)) {
      paths.push_back(entry.path().string().substr(root_.size()));
    }
    std::sort(paths.begin(), paths.end());
    return paths;
  }

  // Reads the whole file in small pieces, or returns the failure's message.
  std::string readAll(const std::string& dosPath) {
    std::unique_ptr<ByteSource> source;
    Status s = files_.openForReading(dosPath, &source);
    if (!s.ok()) return "failed: " + s.message();
    std::string bytes;
    char buffer[1000];
    std::size_t got = 0;
    // A successful read of zero bytes marks the end; a short read does not, so the loop goes on
    // until it gets nothing.
    do {
      s = source->read(buffer, sizeof buffer, &got);
      if (!s.ok()) return "failed: " + s.message();
      bytes.append(buffer, got);
    } while (got > 0);
    return bytes;
  }

  std::map<std::string, std::string> environment_;
  DosPathResolver resolver_;
  HostFileSystem files_;
  TempDirectory temp_;
  std::string root_;
  std::filesystem::path startDir_;
};

// Bytes of every value, line ends and Ctrl-Z among them, `size` in all.
std::string mixedBytes(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) {
    // The i / 251 term keeps the pattern from repeating every 256 bytes: byte 0 is 0, but byte 256
    // is (1792 + 1) % 256 = 1. A block that is lost, doubled or swapped therefore shows up in a
    // comparison.
    bytes[i] = static_cast<char>((i * 7 + i / 251) % 256);
  }
  return bytes;
}

// Runs `body` in a child process whose files cannot grow beyond `limit` bytes, with
// SIGXFSZ ignored as the program ignores it, so that a write past the limit fails
// with EFBIG. Returns what `body` returned.
std::string underFileSizeLimit(rlim_t limit, const std::function<std::string()>& body) {
  int fds[2];
  if (pipe(fds) != 0) return "pipe failed";
  // The limit is set in a child because it holds for the whole process and a lowered hard limit
  // cannot normally be raised again. Test expectations that fail in the child would not reach the
  // parent's results, so `body` has to return what it finds.
  pid_t child = fork();
  if (child == 0) {
    close(fds[0]);
    signal(SIGXFSZ, SIG_IGN);
    rlimit r = {limit, limit};
    std::string result = setrlimit(RLIMIT_FSIZE, &r) == 0 ? body() : "setrlimit failed";
    std::size_t done = 0;
    // A pipe may take only part of a long result, hence the loop. The file size limit does not
    // apply to pipes.
    while (done < result.size()) {
      ssize_t n = ::write(fds[1], result.data() + done, result.size() - done);
      if (n <= 0) _exit(1);
      done += static_cast<std::size_t>(n);
    }
    // _exit skips destructors and exit handlers, so the child does not tear down the fixture and
    // its scratch directory while the parent still uses them.
    _exit(0);
  }
  // The parent must drop its own write end, or its read would never see the end of the data after
  // the child exits.
  close(fds[1]);
  std::string result;
  char buffer[4096];
  ssize_t n;
  while ((n = ::read(fds[0], buffer, sizeof buffer)) > 0) result.append(buffer, n);
  close(fds[0]);
  int status = 0;
  // Waiting comes after reading to the end: a child with more to say than the pipe holds would
  // otherwise block while the parent waits for it.
  waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) result += " [child failed]";
  return result;
}

TEST_F(HostFileSystemTest, OnlyRegularFilesOpenAndNothingIsCreated) {
  std::filesystem::create_directory(host("SubDir"));
  // A plain open of a pipe with nobody at the other end blocks, so the refusal has to come without
  // such an open or this test hangs.
  ASSERT_EQ(mkfifo(host("pipe").c_str(), 0666), 0);
  const std::vector<std::string> before = tree();
  // The host path in a reason has the spelling found on disk, SubDir for SUBDIR, while a part that
  // does not exist keeps the caller's spelling.
  struct Case {
    std::string dosPath;
    std::string reason;  // after "opening <dosPath> (<host>)"
  } cases[] = {
      {"C:\\MISSING.TXT", " (" + host("MISSING.TXT") + "): No such file or directory"},
      {"C:\\NODIR\\MISSING.TXT",
       " (" + host("NODIR/MISSING.TXT") + "): No such file or directory"},
      {"C:\\SUBDIR", " (" + host("SubDir") + "): not a regular file"},
      {"C:\\PIPE", " (" + host("pipe") + "): not a regular file"},
      {"D:\\NULL", " (/dev/null): not a regular file"},
      {"Q:\\X.TXT", ": drive Q: is not mapped (KORVANE_DRIVE_Q is not set)"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(readAll(c.dosPath), "failed: opening " + c.dosPath + c.reason) << c.dosPath;
    std::uint64_t size = 0;
    Status s = files_.fileSize(c.dosPath, &size);
    EXPECT_EQ(s.message(), "getting the size of " + c.dosPath + c.reason) << c.dosPath;
    // Opening a missing file for writing creates it, which would upset the tree comparison below,
    // so these cases stop here.
    if (c.dosPath.find("MISSING") != std::string::npos) continue;
    std::unique_ptr<ByteSink> sink;
    s = files_.openForWriting(c.dosPath, &sink);
    EXPECT_EQ(s.message(), "opening " + c.dosPath + c.reason) << c.dosPath;
  }
  EXPECT_EQ(tree(), before);
}

// The reports word a file that is simply not there apart from one that cannot be
// looked at: a drive without its variable is no missing file.
TEST_F(HostFileSystemTest, FailuresSayWhetherNothingIsThere) {
  std::filesystem::create_directory(host("SubDir"));
  write("File.txt", "x");
  // "Not found" means that nothing of the wanted kind is there: a directory counts as not found
  // when opened as a file, and a file when checked as a directory. The unmapped drive is the one
  // row where both calls fail without being "not found".
  struct Case {
    std::string dosPath;
    bool opens, openNotFound;             // openForReading
    bool isDirectory, directoryNotFound;  // checkDirectory
  } cases[] = {
      {"C:\\FILE.TXT", true, false, false, true},
      {"C:\\SUBDIR", false, true, true, false},
      {"C:\\MISSING", false, true, false, true},
      {"C:\\NODIR\\MISSING", false, true, false, true},
      {"C:\\FILE.TXT\\BELOW", false, true, false, true},
      {"D:\\NULL", false, true, false, true},
      {"Q:\\X", false, false, false, false},
  };
  for (const Case& c : cases) {
    std::unique_ptr<ByteSource> source;
    Status s = files_.openForReading(c.dosPath, &source);
    EXPECT_EQ(s.ok(), c.opens) << c.dosPath << ": " << s.message();
    EXPECT_EQ(s.notFound(), c.openNotFound) << c.dosPath << ": " << s.message();
    s = files_.checkDirectory(c.dosPath);
    EXPECT_EQ(s.ok(), c.isDirectory) << c.dosPath << ": " << s.message();
    EXPECT_EQ(s.notFound(), c.directoryNotFound) << c.dosPath << ": " << s.message();
  }
  EXPECT_EQ(files_.checkDirectory("Q:\\X").message(),
            "finding Q:\\X: drive Q: is not mapped (KORVANE_DRIVE_Q is not set)");
}

TEST_F(HostFileSystemTest, ReadsEveryByteAsStored) {
  // 204817 bytes is no multiple of the 1000-byte pieces in readAll, so the end falls inside a
  // piece.
  const std::string bytes = mixedBytes(200 * 1024 + 17);
  write("Data.Bin", bytes);
  EXPECT_EQ(readAll("C:\\DATA.BIN"), bytes);
  std::uint64_t size = 0;
  ASSERT_TRUE(files_.fileSize("c:\\data.bin", &size).ok());
  EXPECT_EQ(size, bytes.size());
  // An empty file must open and give zero bytes at once, which readAll keeps apart from a failure
  // by its "failed: " prefix.
  write("Empty.txt", "");
  EXPECT_EQ(readAll("C:\\EMPTY.TXT"), "");
}

TEST_F(HostFileSystemTest, WritesCreateOrEmptyTheFile) {
  // 307200 bytes, longer than the 211295 written over it, so a file that was not emptied would
  // keep a tail of 'o'.
  write("Old.txt", std::string(300 * 1024, 'o'));
  std::string expected;
  for (int i = 0; i < 10000; ++i) expected += "LINE " + std::to_string(i) + "\r\n";
  expected += mixedBytes(100 * 1024);  // one write larger than the buffer
  expected += "END\r\n";
  // The mode of a new file depends on the process's mask; fixing it at 022 makes the 0644 checked
  // below hold whatever mask the tests were started with.
  mode_t oldMask = umask(022);
  for (const char* dosPath : {"C:\\OLD.TXT", "C:\\NEW.TXT"}) {
    std::unique_ptr<ByteSink> sink;
    ASSERT_TRUE(files_.openForWriting(dosPath, &sink).ok()) << dosPath;
    // Short pieces, then one larger than the buffer, then the last few bytes.
    std::string_view rest = expected;
    // 8757 writes of 7 bytes bring 211295 down to 149996. One write of 149991 follows, and the
    // last 5 bytes are "END\r\n".
    while (rest.size() > 150000) {
      ASSERT_TRUE(sink->write(rest.substr(0, 7)).ok());
      rest.remove_prefix(std::min<std::size_t>(7, rest.size()));
    }
    ASSERT_TRUE(sink->write(rest.substr(0, rest.size() - 5)).ok());
    ASSERT_TRUE(sink->write(rest.substr(rest.size() - 5)).ok());
    ASSERT_TRUE(sink->close().ok()) << dosPath;
  }
  umask(oldMask);
  // The old file is found in any letter case and keeps its name on disk, while a new one takes the
  // spelling it was given.
  EXPECT_EQ(read("Old.txt"), expected);
  EXPECT_EQ(read("NEW.TXT"), expected);
  struct stat st;
  ASSERT_EQ(stat(host("NEW.TXT").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0644u);
}

// Tests run as root, for whom permissions stop nothing: a file size limit makes the
// writes fail. A failure the buffer hid from every write still shows on close.
TEST_F(HostFileSystemTest, WriteFailuresShowAtTheLatestOnClose) {
  // A line is 22 bytes, so 500 lines make 11000: past the 4096 limit, yet expected to stay in the
  // buffer until close. 20000 lines make 440000, which must spill during the writes. A buffer
  // smaller than 11000 bytes would break the first case.
  struct Case {
    std::size_t lines;
    bool writeSeesIt;
  } cases[] = {{500, false}, {20000, true}};
  const std::string reason =
      "writing C:\\BIG.TXT (" + host("BIG.TXT") + "): File too large";
  for (const Case& c : cases) {
    std::string result = underFileSizeLimit(4096, [&]() -> std::string {
      std::unique_ptr<ByteSink> sink;
      Status s = files_.openForWriting("C:\\BIG.TXT", &sink);
      if (!s.ok()) return "open: " + s.message();
      std::string firstFailure = "none";
      for (std::size_t i = 0; i < c.lines; ++i) {
        s = sink->write("A SHORT LINE OF TEXT\r\n");
        if (!s.ok() && firstFailure == "none") firstFailure = s.message();
      }
      // Close has to report the failure even when a write already did, so the second case expects
      // the same reason on both sides of the bar.
      return firstFailure + "|" + sink->close().message();
    });
    EXPECT_EQ(result, (c.writeSeesIt ? reason : "none") + "|" + reason) << c.lines;
  }
}

TEST_F(HostFileSystemTest, SameFileHoweverSpelled) {
  write("Data.txt", "same");
  write("Copy.txt", "same");
  // A second name for the same file on disk, whereas Copy.txt merely has equal contents and must
  // count as different.
  ASSERT_EQ(link(host("Data.txt").c_str(), host("Hard.txt").c_str()), 0);
  std::filesystem::create_directories(host("Sub"));
  std::filesystem::create_directories(host("deep/RealDir"));
  write("deep/RealDir/F.txt", "f");
  ASSERT_EQ(symlink("deep/RealDir", host("LinkDir").c_str()), 0);
  // The host's own absolute path with backslashes and no drive letter, which must still lead to
  // the scratch directory.
  std::string backslashed = root_;
  for (char& ch : backslashed) {
    if (ch == '/') ch = '\\';
  }
  // Names without a drive or folder, such as DATA.TXT, are taken from the current directory, so it
  // has to be the root of drive C here.
  std::filesystem::current_path(root_);
  // LinkDir leads to deep/RealDir, so LINKDIR\..\NEW.TXT is deep/NEW.TXT; cancelling ".." against
  // the link's name in the text would wrongly give NEW.TXT in the root. A path on an unmapped
  // drive equals no file.
  struct Case {
    std::string a, b;
    bool same;
  } cases[] = {
      {"C:\\DATA.TXT", "c:\\data.txt", true},
      {"C:\\DATA.TXT", backslashed + "\\Data.TXT", true},
      {"C:\\DATA.TXT", "DATA.TXT", true},
      {"C:\\SUB\\..\\DATA.TXT", "C:\\.\\\\DATA.TXT", true},
      {"C:\\HARD.TXT", "C:\\DATA.TXT", true},
      {"C:\\COPY.TXT", "C:\\DATA.TXT", false},
      {"C:\\LINKDIR\\F.TXT", "C:\\DEEP\\REALDIR\\F.TXT", true},
      // Not yet there: compared by where they would be made.
      {"C:\\NEW.TXT", "new.txt", true},
      {"C:\\NEW\\A.TXT", "c:\\new\\a.txt", true},
      {"C:\\LINKDIR\\NEW.TXT", "C:\\deep\\realdir\\New.Txt", true},
      // ".." after a link goes up from where the link leads.
      {"C:\\LINKDIR\\..\\NEW.TXT", "C:\\DEEP\\NEW.TXT", true},
      {"C:\\LINKDIR\\..\\NEW.TXT", "C:\\NEW.TXT", false},
      {"C:\\NEW.TXT", "C:\\OTHER.TXT", false},
      {"C:\\DATA.TXT", "C:\\NEW.TXT", false},
      {"C:\\DATA.TXT", "Q:\\DATA.TXT", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(files_.sameFile(c.a, c.b), c.same) << c.a << " vs " << c.b;
    // The answer must not depend on the order of the two paths, which matters most where one
    // exists and the other does not.
    EXPECT_EQ(files_.sameFile(c.b, c.a), c.same) << c.b << " vs " << c.a;
  }
}

// The names beside a path are those of the regular files in its folder, the folder
// found in any letter case; the last name need not exist, and nothing else counts.
TEST_F(HostFileSystemTest, NamesBesideAreTheRegularFilesOfTheFolder) {
  std::filesystem::create_directories(host("Area/Sub"));
  write("Area/A0000001.ZIP", "z");
  write("Area/demo.arj", "a");
  write("Area/Sub/INNER.ZIP", "i");
  // A link is left out even though it leads to a regular file that is itself listed.
  std::filesystem::create_symlink("A0000001.ZIP", host("Area/LINK.ZIP"));
  ASSERT_EQ(::mkfifo(host("Area/PIPE").c_str(), 0600), 0);
  // The comparison is ordered, so the names must come back in this order and with their spelling
  // on disk.
  const std::vector<std::string> expected = {"A0000001.ZIP", "demo.arj"};
  for (const char* dosPath : {"C:\\AREA\\X", "C:\\area\\A0000001.ZIP", "c:/Area/none"}) {
    EXPECT_EQ(files_.namesBeside(dosPath), expected) << dosPath;
  }
  std::vector<std::string> streamed;
  // The names arrive as views, so each is copied into a string of its own instead of being kept
  // past the callback.
  files_.forEachNameBeside("C:\\AREA\\SUB\\X",
                           [&](std::string_view name) { streamed.emplace_back(name); });
  EXPECT_EQ(streamed, std::vector<std::string>{"INNER.ZIP"});
  EXPECT_TRUE(files_.namesBeside("C:\\MISSING\\X").empty());
}

TEST_F(HostFileSystemTest, CopyReplacesTheWholeFile) {
  const std::string bytes = mixedBytes(150 * 1024);
  write("Src.txt", bytes);
  write("Dest.txt", "old");
  ASSERT_EQ(symlink("Dest.txt", host("Link.txt").c_str()), 0);
  struct Case {
    const char* to;
    const char* written;  // the file that must hold the copy
  } cases[] = {
      {"C:\\DEST.TXT", "Dest.txt"},
      {"C:\\FRESH.TXT", "FRESH.TXT"},
      {"C:\\SRC.TXT", "Src.txt"},    // onto itself
      {"C:\\LINK.TXT", "Dest.txt"},  // the file behind the link
  };
  for (const Case& c : cases) {
    // Put back before each round because the first case leaves a full copy here; without this the
    // link case would pass even if nothing were copied.
    write("Dest.txt", "old");
    Status s = files_.copyFile("c:\\src.txt", c.to);
    ASSERT_TRUE(s.ok()) << c.to << ": " << s.message();
    EXPECT_EQ(read(c.written), bytes) << c.to;
  }
  // The copy must go to the file behind the link; putting the new file in the link's place would
  // turn Link.txt into a regular file.
  EXPECT_TRUE(std::filesystem::is_symlink(host("Link.txt")));
  // The exact list also shows that no temporary copy was left behind.
  EXPECT_EQ(tree(), (std::vector<std::string>{"/Dest.txt", "/FRESH.TXT", "/Link.txt",
                                              "/Src.txt"}));
}

TEST_F(HostFileSystemTest, FailedCopyLeavesNoTraceAndTheDestinationAsItWas) {
  write("Src.txt", mixedBytes(150 * 1024));
  write("Dest.txt", "old");
  std::filesystem::create_directories(host("SubDir"));
  write("SubDir/Inside.txt", "inside");
  const std::vector<std::string> before = tree();
  // The rows fail at different steps, named by the start of each message: creating the copy,
  // replacing the destination, opening the source and resolving the destination's drive.
  struct Case {
    const char* from;
    const char* to;
    std::string message;
  } cases[] = {
      {"C:\\SRC.TXT", "C:\\NODIR\\OUT.TXT",
       "creating a copy beside C:\\NODIR\\OUT.TXT (" + host("NODIR/OUT.TXT") +
           "): No such file or directory"},
      {"C:\\SRC.TXT", "C:\\SUBDIR",
       "replacing C:\\SUBDIR (" + host("SubDir") + "): Is a directory"},
      {"C:\\MISSING.TXT", "C:\\DEST.TXT",
       "opening C:\\MISSING.TXT (" + host("MISSING.TXT") +
           "): No such file or directory"},
      {"C:\\SUBDIR", "C:\\DEST.TXT",
       "opening C:\\SUBDIR (" + host("SubDir") + "): not a regular file"},
      {"C:\\SRC.TXT", "Q:\\DEST.TXT",
       "copying to Q:\\DEST.TXT: drive Q: is not mapped (KORVANE_DRIVE_Q is not set)"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(files_.copyFile(c.from, c.to).message(), c.message)
        << c.from << " " << c.to;
    EXPECT_EQ(tree(), before) << c.to;
    EXPECT_EQ(read("Dest.txt"), "old") << c.to;
  }

  // The source is 153600 bytes and the limit 16384, so the copy fails partway through its data.
  // The child shares the disk with the parent, which can then check for leftovers itself.
  std::string message = underFileSizeLimit(16 * 1024, [&]() {
    return files_.copyFile("C:\\SRC.TXT", "C:\\DEST.TXT").message();
  });
  EXPECT_EQ(message, "writing the copy to C:\\DEST.TXT (" + host("Dest.txt") +
                         "): File too large");
  EXPECT_EQ(tree(), before);
  EXPECT_EQ(read("Dest.txt"), "old");
}

// With the scratch files in memory, their names are read from memory alone: a file of
// such a name in the current directory is nobody's description.
TEST_F(HostFileSystemTest, NamesKeptInMemoryAreReadFromMemoryAlone) {
  // Declared before the file system that holds a pointer to it, so it is destroyed after it.
  MemoryFiles memory;
  HostFileSystem files(resolver_, &memory);
  std::filesystem::current_path(root_);
  // On disk but not in memory, so opening it by its bare name must fail, although OTHER.TXT beside
  // it opens from disk.
  write("FILE_ID.DIZ", "planted");
  write("OTHER.TXT", "on disk");
  memory.put("desc.sdi", "kept");
  auto contents = [&](const std::string& dosPath) {
    std::unique_ptr<ByteSource> file;
    Status s = files.openForReading(dosPath, &file);
    if (!s.ok()) return "failed: " + s.message();
    char buffer[64];
    std::size_t got = 0;
    // One read is enough because the longest contents here are 7 bytes, well within the buffer.
    EXPECT_TRUE(file->read(buffer, sizeof buffer, &got).ok());
    return std::string(buffer, got);
  };
  // The message has no host path in brackets, unlike a failure on disk, since the name was looked
  // up in memory.
  EXPECT_EQ(contents("FILE_ID.DIZ"),
            "failed: opening FILE_ID.DIZ: No such file or directory");
  EXPECT_EQ(contents("Desc.Sdi"), "kept");
  EXPECT_EQ(contents("OTHER.TXT"), "on disk");
  EXPECT_FALSE(files.exists("FILE_ID.DIZ"));
  EXPECT_TRUE(files.exists("DESC.SDI"));
  std::uint64_t size = 0;
  ASSERT_TRUE(files.fileSize("DESC.SDI", &size).ok());
  EXPECT_EQ(size, 4u);
  // A path is no scratch name of the current directory.
  EXPECT_EQ(contents("C:\\FILE_ID.DIZ"), "planted");
}

}  // namespace
}  // namespace korvane
