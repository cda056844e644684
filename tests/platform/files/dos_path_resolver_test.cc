#include "platform/files/dos_path_resolver.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "support/temp_directory.h"

namespace korvane {
namespace {

// A scratch tree with mixed-case names, a resolver whose drive C is its root, and a
// way back to the directory the test started in.
class DosPathResolverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = temp_.path();
    startDir_ = std::filesystem::current_path();
    environment_["KORVANE_DRIVE_C"] = root_;
    makeDir("Dir20");
    makeDir("dl20");
    makeFile("dl20/Demo.ZIP");
    makeFile("x.txt");
    makeFile("X.TXT");
    makeFile("b.txt");
    makeFile("B.txt");
  }

  void TearDown() override { std::filesystem::current_path(startDir_); }

  DosPathResolver::Environment environment() {
    return [this](const char* name) -> const char* {
      auto found = environment_.find(name);
      return found == environment_.end() ? nullptr : found->second.c_str();
    };
  }

  void makeDir(const std::string& relative) {
    std::filesystem::create_directories(root_ + "/" + relative);
  }
  void makeFile(const std::string& relative) {
    std::ofstream(root_ + "/" + relative) << "x";
  }

  // Sets the modification time of directory `relative`.
  void setTime(const std::string& relative, timespec when) {
    timespec times[2] = {when, when};
    ASSERT_EQ(utimensat(AT_FDCWD, (root_ + "/" + relative).c_str(), times, 0), 0);
  }
  timespec timeOf(const std::string& relative) {
    struct stat st;
    EXPECT_EQ(stat((root_ + "/" + relative).c_str(), &st), 0);
    return st.st_mtim;
  }
  static constexpr timespec kLongAgo = {1'000'000'000, 123456789};

  std::string resolved(DosPathResolver& resolver, const std::string& dosPath) {
    std::string host;
    Status s = resolver.resolve(dosPath, &host);
    EXPECT_TRUE(s.ok()) << dosPath << ": " << s.message();
    return host;
  }

  TempDirectory temp_;
  std::string root_;
  std::filesystem::path startDir_;
  std::map<std::string, std::string> environment_;
};

TEST_F(DosPathResolverTest, MatchesComponentsAsDosDoes) {
  struct Case {
    const char* dosPath;
    const char* expected;  // below the root
  } cases[] = {
      {"C:\\DIR20", "/Dir20"},
      {"C:\\dir20\\", "/Dir20"},
      {"C:/DL20/DEMO.ZIP", "/dl20/Demo.ZIP"},
      {"c:\\Dl20/demo.zip", "/dl20/Demo.ZIP"},
      {"C:\\\\DL20\\\\\\DEMO.ZIP", "/dl20/Demo.ZIP"},
      {"C:DL20\\DEMO.ZIP", "/dl20/Demo.ZIP"},
      // The exact spelling first; else the upper-case entry; else the first in byte
      // order.
      {"C:\\x.txt", "/x.txt"},
      {"C:\\X.TXT", "/X.TXT"},
      {"C:\\X.txt", "/X.TXT"},
      {"C:\\x.TXT", "/X.TXT"},
      {"C:\\b.txt", "/b.txt"},
      {"C:\\B.txt", "/B.txt"},
      {"C:\\B.TXT", "/B.txt"},
      {"C:\\b.Txt", "/B.txt"},
      // No match keeps the spelling, and nothing below it is looked up.
      {"C:\\NEW.TMP", "/NEW.TMP"},
      {"C:\\Missing\\dl20\\demo.zip", "/Missing/dl20/demo.zip"},
      {"C:\\X.TXT\\DEMO.ZIP", "/X.TXT/DEMO.ZIP"},
      {"C:\\DL20\\..\\DIR20", "/dl20/../Dir20"},
      {"C:\\.\\x.Txt", "/./X.TXT"},
      {"C:", ""},
      {"C:\\", ""},
  };
  DosPathResolver resolver(environment());
  for (const Case& c : cases) {
    EXPECT_EQ(resolved(resolver, c.dosPath), root_ + c.expected) << c.dosPath;
  }
}

TEST_F(DosPathResolverTest, AbsoluteAndRelativePaths) {
  std::string backslashed = root_;
  for (char& ch : backslashed) {
    if (ch == '/') ch = '\\';
  }
  std::filesystem::current_path(root_);
  struct Case {
    std::string dosPath;
    std::string expected;
  } cases[] = {
      {root_ + "/DL20/DEMO.ZIP", root_ + "/dl20/Demo.ZIP"},
      {backslashed + "\\dir20", root_ + "/Dir20"},
      {"\\", "/"},
      {"dl20\\demo.zip", "dl20/Demo.ZIP"},
      {"X.txt", "X.TXT"},
      {"FILE_ID.DIZ", "FILE_ID.DIZ"},
      {".\\DIR20", "./Dir20"},
      {"", "."},
  };
  DosPathResolver resolver(environment());
  for (const Case& c : cases) {
    EXPECT_EQ(resolved(resolver, c.dosPath), c.expected) << c.dosPath;
  }
}

TEST_F(DosPathResolverTest, DrivesComeFromTheEnvironment) {
  makeDir("other/Files");
  environment_["KORVANE_DRIVE_D"] = root_ + "/other/";
  environment_["KORVANE_DRIVE_E"] = "";
  DosPathResolver resolver(environment());
  EXPECT_EQ(resolved(resolver, "d:\\FILES"), root_ + "/other/Files");
  EXPECT_EQ(resolved(resolver, "D:files"), root_ + "/other/Files");

  for (const char* dosPath : {"Q:\\FOO.TXT", "q:FOO.TXT", "E:\\FOO.TXT"}) {
    std::string host = "untouched";
    Status s = resolver.resolve(dosPath, &host);
    ASSERT_FALSE(s.ok()) << dosPath;
    std::string drive(1, static_cast<char>(std::toupper(dosPath[0])));
    EXPECT_NE(s.message().find(dosPath), std::string::npos) << s.message();
    EXPECT_NE(s.message().find("drive " + drive + ":"), std::string::npos) << s.message();
    EXPECT_EQ(host, "untouched") << dosPath;
  }
}

TEST_F(DosPathResolverTest, ProcessEnvironmentByDefault) {
  setenv("KORVANE_DRIVE_Z", root_.c_str(), 1);
  DosPathResolver resolver;
  EXPECT_EQ(resolved(resolver, "Z:\\DIR20"), root_ + "/Dir20");
  unsetenv("KORVANE_DRIVE_Z");
}

// A file another program creates is found even when the directory's time does not
// move on, as when the create falls in the clock tick of the read before it.
// The times a directory may show when something in it changed behind the resolver's
// back: `setTime` gives it `time` before the read and again after each change.
struct TimeCase {
  const char* what;
  bool setTime;
  timespec time;
};

std::vector<TimeCase> timeCases() {
  return {
      {"the time moves on", false, {}},
      {"the time is not older than the read", true,
       timespec{std::time(nullptr) + 1, 500000000}},
      // Such a time may come from a file system that keeps whole seconds only.
      {"a whole second that has just begun", true, timespec{std::time(nullptr), 0}},
  };
}

TEST_F(DosPathResolverTest, NoticesFilesCreatedBehindItsBack) {
  DosPathResolver resolver(environment());
  int n = 0;
  for (const TimeCase& c : timeCases()) {
    std::string dir = "late" + std::to_string(n++);
    std::string dosPath = "C:\\" + dir + "\\LATE.TXT";
    makeDir(dir);
    if (c.setTime) setTime(dir, c.time);
    EXPECT_EQ(resolved(resolver, dosPath), root_ + "/" + dir + "/LATE.TXT") << c.what;
    makeFile(dir + "/late.txt");
    if (c.setTime) setTime(dir, c.time);
    EXPECT_EQ(resolved(resolver, dosPath), root_ + "/" + dir + "/late.txt") << c.what;
  }
}

// A directory on the way to a file that another program makes, removes or replaces
// is found as it is now once the recheck time has passed (here at once), even when the
// time of the directory above does not move on.
TEST_F(DosPathResolverTest, NoticesDirectoriesChangedBehindItsBack) {
  DosPathResolver resolver(environment(), std::chrono::milliseconds(0));
  int n = 0;
  for (const TimeCase& c : timeCases()) {
    std::string dir = "tree" + std::to_string(n++);
    std::string dosPath = "C:\\" + dir + "\\SUB\\F.TXT";
    auto change = [&](const char* remove, const char* make) {
      if (*remove != '\0') std::filesystem::remove_all(root_ + "/" + dir + "/" + remove);
      makeDir(dir + "/" + make);
      makeFile(dir + "/" + make + "/f.txt");
      if (c.setTime) setTime(dir, c.time);
    };
    change("", "sub");
    EXPECT_EQ(resolved(resolver, dosPath), root_ + "/" + dir + "/sub/f.txt") << c.what;
    change("", "SUB");  // the exact spelling wins once it is there
    EXPECT_EQ(resolved(resolver, dosPath), root_ + "/" + dir + "/SUB/f.txt") << c.what;
    change("SUB", "Sub");
    EXPECT_EQ(resolved(resolver, dosPath), root_ + "/" + dir + "/Sub/f.txt") << c.what;
    change("sub", "sub");  // made again: another directory under the same name
    EXPECT_EQ(resolved(resolver, dosPath), root_ + "/" + dir + "/Sub/f.txt") << c.what;
    change("Sub", "sUB");
    EXPECT_EQ(resolved(resolver, dosPath), root_ + "/" + dir + "/sUB/f.txt") << c.what;
  }
}

// A directory found under the spelling given, on a path that climbs with "..", is
// looked up again once that spelling is gone, whatever the times show.
TEST_F(DosPathResolverTest, NoticesExactlySpelledDirectoriesReplaced) {
  DosPathResolver resolver(environment(), std::chrono::milliseconds(0));
  int n = 0;
  for (const TimeCase& c : timeCases()) {
    std::string dir = "up" + std::to_string(n++);
    std::string dosPath = "C:\\" + dir + "\\..\\" + dir + "\\sub\\F.TXT";
    std::string base = root_ + "/" + dir + "/../" + dir + "/";
    auto make = [&](const char* sub) {
      makeDir(dir + "/" + sub);
      makeFile(dir + "/" + sub + "/f.txt");
      if (c.setTime) setTime(dir, c.time);
    };
    make("sub");
    EXPECT_EQ(resolved(resolver, dosPath), base + "sub/f.txt") << c.what;
    std::filesystem::remove_all(root_ + "/" + dir + "/sub");
    make("SUB");
    EXPECT_EQ(resolved(resolver, dosPath), base + "SUB/f.txt") << c.what;
  }
}

// Before the recheck time, the directories on the way are taken as they were, while
// the files of the last one are still looked up every time.
TEST_F(DosPathResolverTest, DirectoriesOnTheWayAreRecheckedOnceInAWhile) {
  makeDir("area/files");
  DosPathResolver resolver(environment(), std::chrono::hours(1));
  const std::string dosPath = "C:\\AREA\\FILES\\NEW.ZIP";
  EXPECT_EQ(resolved(resolver, dosPath), root_ + "/area/files/NEW.ZIP");
  makeDir("area/FILES");  // a spelling DOS would pick now
  makeFile("area/files/new.zip");
  EXPECT_EQ(resolved(resolver, dosPath), root_ + "/area/files/new.zip");
  DosPathResolver fresh(environment(), std::chrono::hours(1));
  EXPECT_EQ(resolved(fresh, dosPath), root_ + "/area/FILES/NEW.ZIP");
}

// What was read is kept while the directory's time is old and unchanged, and the
// layer's own changes keep it true.
TEST_F(DosPathResolverTest, KeepsWhatItReadAndLearnsOwnChanges) {
  makeDir("kept");
  makeFile("kept/X.TXT");
  makeFile("kept/x.txt");
  setTime("kept", kLongAgo);
  DosPathResolver resolver(environment());
  EXPECT_EQ(resolved(resolver, "C:\\KEPT\\X.txt"), root_ + "/kept/X.TXT");

  // Unseen: nothing says the directory changed.
  makeFile("kept/unseen.txt");
  setTime("kept", kLongAgo);
  EXPECT_EQ(resolved(resolver, "C:\\KEPT\\UNSEEN.TXT"), root_ + "/kept/UNSEEN.TXT");

  // The times are put back so that only the notes can tell.
  makeFile("kept/own.txt");
  setTime("kept", kLongAgo);
  resolver.noteCreated(root_ + "/kept/own.txt");
  EXPECT_EQ(resolved(resolver, "C:\\KEPT\\OWN.TXT"), root_ + "/kept/own.txt");

  ASSERT_EQ(unlink((root_ + "/kept/X.TXT").c_str()), 0);
  setTime("kept", kLongAgo);
  resolver.noteRemoved(root_ + "/kept/X.TXT");
  EXPECT_EQ(resolved(resolver, "C:\\KEPT\\X.txt"), root_ + "/kept/x.txt");

  // Made again, the upper-case spelling is the one DOS picks once more.
  makeFile("kept/X.TXT");
  setTime("kept", kLongAgo);
  resolver.noteCreated(root_ + "/kept/X.TXT");
  EXPECT_EQ(resolved(resolver, "C:\\KEPT\\X.txt"), root_ + "/kept/X.TXT");
}

// The program never changes directory, but the same relative path must not be
// answered from another directory's listing.
TEST_F(DosPathResolverTest, KeepsListingsPerDirectoryNotPerPath) {
  makeDir("one/Sub");
  makeDir("two/sub");
  makeFile("one/foo.txt");
  makeFile("two/Foo.txt");
  for (const char* dir : {"one/Sub", "two/sub", "one", "two"}) setTime(dir, kLongAgo);
  DosPathResolver resolver(environment());
  std::filesystem::current_path(root_ + "/one");
  EXPECT_EQ(resolved(resolver, "FOO.TXT"), "foo.txt");
  EXPECT_EQ(resolved(resolver, "SUB\\FOO.TXT"), "Sub/FOO.TXT");
  std::filesystem::current_path(root_ + "/two");
  EXPECT_EQ(resolved(resolver, "FOO.TXT"), "Foo.txt");
  EXPECT_EQ(resolved(resolver, "SUB\\FOO.TXT"), "sub/FOO.TXT");
  resolver.noteCreated("new.txt");  // a note for the current directory, not "one"
  std::filesystem::current_path(root_ + "/one");
  EXPECT_EQ(resolved(resolver, "NEW.TXT"), "NEW.TXT");
}

TEST_F(DosPathResolverTest, FileRemovedAndMadeAgainKeepsItsSpelling) {
  DosPathResolver resolver(environment());
  makeFile("Dir20/Listing");
  std::string host = resolved(resolver, "C:\\DIR20\\LISTING");
  ASSERT_EQ(host, root_ + "/Dir20/Listing");
  ASSERT_EQ(unlink(host.c_str()), 0);
  resolver.noteRemoved(host);
  EXPECT_EQ(resolved(resolver, "C:\\DIR20\\LISTING"), root_ + "/Dir20/Listing");
  // Once something of that name is made, the removed spelling is forgotten.
  makeFile("Dir20/LISTING");
  resolver.noteCreated(root_ + "/Dir20/LISTING");
  ASSERT_EQ(unlink((root_ + "/Dir20/LISTING").c_str()), 0);
  EXPECT_EQ(resolved(resolver, "C:\\DIR20\\LISTING"), root_ + "/Dir20/LISTING");
}

TEST_F(DosPathResolverTest, EntryTellsWhatTheLookupLearnt) {
  DosPathResolver resolver(environment());
  struct Case {
    const char* dosPath;
    bool known;
    bool exists;
  } cases[] = {
      {"C:\\dl20\\Demo.ZIP", true, true},     // the exact spelling: its lstat is kept
      {"C:\\DL20\\NOSUCH.ZIP", true, false},  // in no spelling in the directory
      {"C:\\NOSUCH\\DEMO.ZIP", true, false},  // its directory does not exist
      {"C:\\DL20\\DEMO.ZIP", false, true},    // found folded: nobody took its lstat
  };
  for (const Case& c : cases) {
    std::string host;
    DosPathResolver::Entry entry;
    ASSERT_TRUE(resolver.resolveEntry(c.dosPath, &host, &entry).ok()) << c.dosPath;
    EXPECT_EQ(entry.known, c.known) << c.dosPath;
    if (entry.known) {
      EXPECT_EQ(entry.exists, c.exists) << c.dosPath;
    }
    if (entry.known && entry.exists) {
      EXPECT_TRUE(S_ISREG(entry.status.st_mode)) << c.dosPath;
    }
  }
}

// The names of one directory resolved apart from it (the area's archives) give what
// the whole paths give, and the guess without a look at the name gives the same where
// the name is there under its own spelling; the split kept of the last directory
// follows a drive mapped elsewhere.
TEST_F(DosPathResolverTest, ANameResolvedBelowItsDirectoryAsInTheWholePath) {
  makeDir("other/DL20");
  makeFile("other/DL20/OTHER.ZIP");
  environment_["KORVANE_DRIVE_D"] = root_;
  std::filesystem::current_path(root_);
  const char* paths[] = {
      "C:\\dl20\\Demo.ZIP",
      "C:\\DL20\\DEMO.ZIP",
      "c:/Dl20/demo.zip",
      "C:\\\\DL20\\\\DEMO.ZIP",
      "C:DL20\\DEMO.ZIP",
      "C:\\x.txt",
      "C:\\B.TXT",
      "C:\\NEW.TMP",
      "C:\\Missing\\dl20\\demo.zip",
      "C:\\X.TXT\\DEMO.ZIP",
      "C:\\DL20\\..\\DIR20",
      "C:\\.\\x.Txt",
      "\\DEMO.ZIP",
      "dl20\\demo.zip",
      "dl20\\Demo.ZIP",
      "D:\\DL20\\DEMO.ZIP",
      "D:\\DL20\\OTHER.ZIP",
      "Q:\\FOO.ZIP",
      "C:\\DL20\\.",
  };
  DosPathResolver whole(environment());
  DosPathResolver apart(environment());
  for (int round = 0; round < 2; ++round) {
    if (round == 1) environment_["KORVANE_DRIVE_D"] = root_ + "/other";
    for (const char* dosPath : paths) {
      std::string_view path(dosPath);
      std::size_t cut = path.find_last_of("\\/") + 1;
      std::string_view directory = path.substr(0, cut);
      std::string_view name = path.substr(cut);
      std::string expected = "untouched";
      std::string host = "untouched";
      DosPathResolver::Entry expectedEntry;
      DosPathResolver::Entry entry;
      Status wholeStatus = whole.resolveEntry(path, &expected, &expectedEntry);
      Status apartStatus = apart.resolveEntryIn(directory, name, &host, &entry);
      EXPECT_EQ(apartStatus.message(), wholeStatus.message()) << dosPath;
      EXPECT_EQ(host, expected) << dosPath;
      EXPECT_EQ(entry.known, expectedEntry.known) << dosPath;
      EXPECT_EQ(entry.exists, expectedEntry.exists) << dosPath;
      EXPECT_EQ(entry.status.st_ino, expectedEntry.status.st_ino) << dosPath;
      std::string guess = "untouched";
      Status guessStatus = apart.spellIn(directory, name, &guess);
      EXPECT_EQ(guessStatus.message(), wholeStatus.message()) << dosPath;
      if (entry.known && entry.exists) {
        EXPECT_EQ(guess, host) << dosPath;
      }
    }
  }
}

}  // namespace
}  // namespace korvane
