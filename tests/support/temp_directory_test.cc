#include "support/temp_directory.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>

namespace korvane {
namespace {

namespace fs = std::filesystem;

// Points TMPDIR elsewhere for one scope.
class TemporaryDirectoryVariable {
 public:
  explicit TemporaryDirectoryVariable(const std::string& value) {
    if (const char* old = ::getenv("TMPDIR")) old_ = old;
    ::setenv("TMPDIR", value.c_str(), 1);
  }
  ~TemporaryDirectoryVariable() {
    if (old_) {
      ::setenv("TMPDIR", old_->c_str(), 1);
    } else {
      ::unsetenv("TMPDIR");
    }
  }

 private:
  std::optional<std::string> old_;
};

TEST(TempDirectoryTest, FreshEachTimeAndRemovedWithEverythingInIt) {
  std::string kept;
  {
    TempDirectory one;
    TempDirectory two;
    EXPECT_NE(one.path(), two.path());
    EXPECT_TRUE(fs::path(one.path()).is_absolute()) << one.path();
    EXPECT_TRUE(fs::is_empty(one.path())) << one.path();
    // A '-' before the random part could make "-V", which the program reads as its
    // switch wherever it stands in a path.
    EXPECT_EQ(fs::path(one.path()).filename().string().find('-'), std::string::npos)
        << one.path();
    one.write("deep/er/FILE", "x");
    one.folder("empty/folder");
    kept = one.path();
  }
  EXPECT_FALSE(fs::exists(kept)) << kept;
}

TEST(TempDirectoryTest, NamesWritesAndReadsInside) {
  TempDirectory dir;
  EXPECT_EQ(dir.file("A.TXT"), dir.path() + "/A.TXT");
  EXPECT_FALSE(fs::exists(dir.file("A.TXT"))) << "naming makes nothing";
  EXPECT_EQ(dir.folder("sub/SUB"), dir.path() + "/sub/SUB");
  EXPECT_TRUE(fs::is_directory(dir.path() + "/sub/SUB"));

  struct Case {
    const char* relative;
    std::string bytes;
  };
  const Case cases[] = {
      {"A.TXT", "text\r\n"},
      {"EMPTY", ""},
      {"new/folders/B.BIN", std::string("\0\x1a\xff", 3)},
      {"sub/SUB/C", "in a folder made before"},
  };
  for (const Case& c : cases) {
    dir.write(c.relative, c.bytes);
    EXPECT_EQ(dir.read(c.relative), c.bytes) << c.relative;
  }
  dir.write("A.TXT", "short");
  EXPECT_EQ(dir.read("A.TXT"), "short") << "a write replaces the whole file";
  EXPECT_EQ(dir.read("NOT.HERE"), "<missing>");
  EXPECT_THROW(dir.write("A.TXT/INSIDE", "x"), std::exception) << "a file as folder";
}

TEST(TempDirectoryTest, PathHoldsNoLink) {
  TempDirectory outer;
  std::string real = outer.folder("real");
  fs::create_directory_symlink(real, outer.file("link"));
  TemporaryDirectoryVariable tmpdir(outer.file("link"));
  TempDirectory inner;
  EXPECT_EQ(fs::path(inner.path()).parent_path().string(), real);
}

// Had it gone on with an empty or relative path, the test would write at the root or
// in whatever the current directory is.
TEST(TempDirectoryTest, ThrowsWhenItCannotMakeItsDirectory) {
  TempDirectory outer;
  outer.write("FILE", "not a directory");
  // /proc takes no new folder, from root either, where a folder without write
  // permission would.
  const std::string unusable[] = {outer.file("FILE"), outer.file("gone"), "/proc"};
  for (const std::string& tmpdir : unusable) {
    TemporaryDirectoryVariable variable(tmpdir);
    EXPECT_THROW(TempDirectory(), std::exception) << tmpdir;
  }
  EXPECT_EQ(outer.read("FILE"), "not a directory");
}

TEST(CurrentDirectoryTest, EntersForItsScopeAndGoesBack) {
  TempDirectory dir;
  fs::path before = fs::current_path();
  {
    CurrentDirectory here(dir.path());
    EXPECT_EQ(fs::current_path().string(), dir.path());
  }
  EXPECT_EQ(fs::current_path(), before);
  EXPECT_THROW(CurrentDirectory(dir.file("gone")), std::exception);
  EXPECT_EQ(fs::current_path(), before);
}

}  // namespace
}  // namespace korvane
