// Opening a scratch file as a new file: a link at the name (symbolic or hard) is
// replaced, never written through, and a failure names the file in the caller's words.
#include "platform/base/open_for_writing.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

#include "support/temp_directory.h"

namespace korvane {
namespace {

TEST(OpenForWritingTest, ALinkAtTheNameIsReplacedAndWhatItNamesIsLeftAlone) {
  for (bool symbolic : {true, false}) {
    TempDirectory dir;
    dir.write("KEPT", "kept");
    if (symbolic) {
      std::filesystem::create_symlink(dir.file("KEPT"), dir.file("OUT"));
    } else {
      std::filesystem::create_hard_link(dir.file("KEPT"), dir.file("OUT"));
    }
    UniqueFd fd;
    ASSERT_TRUE(
        openNewForWriting(dir.file("OUT").c_str(), 0, {"creating", "OUT"}, &fd).ok())
        << symbolic;
    ASSERT_TRUE(fd.valid());
    ASSERT_EQ(::write(fd.get(), "new", 3), 3);
    EXPECT_FALSE(std::filesystem::is_symlink(dir.file("OUT"))) << symbolic;
    EXPECT_EQ(dir.read("OUT"), "new") << symbolic;
    EXPECT_EQ(dir.read("KEPT"), "kept") << symbolic;
  }
}

TEST(OpenForWritingTest, AFailureIsWordedByTheCaller) {
  TempDirectory dir;
  dir.folder("OUT");
  const struct {
    std::string path;
    int err;
  } cases[] = {
      {dir.file("OUT"), EISDIR},         // a folder at the name stays
      {dir.file("NOSUCH/OUT"), ENOENT},  // no folder to hold it
  };
  for (const auto& c : cases) {
    UniqueFd fd;
    Status s = openNewForWriting(c.path.c_str(), 0, {"creating", "C:\\OUT"}, &fd);
    ASSERT_FALSE(s.ok()) << c.path;
    EXPECT_FALSE(fd.valid()) << c.path;
    EXPECT_EQ(s.systemError(), c.err) << c.path;
    EXPECT_EQ(s.message(), std::string("creating C:\\OUT: ") + std::strerror(c.err))
        << c.path;
  }
}

}  // namespace
}  // namespace korvane
