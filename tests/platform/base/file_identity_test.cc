// A file is the one that was looked at only while nothing has changed it: its bytes,
// its status, or which file stands at its name.
#include "platform/base/file_identity.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "support/temp_directory.h"

namespace korvane {
namespace {

FileIdentity identityOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(0, ::stat(path.c_str(), &st)) << path;
  return FileIdentity::of(st);
}

TEST(FileIdentityTest, AnyChangeToTheFileOrItsNameMakesAnother) {
  TempDirectory dir;
  const std::string path = dir.file("DIR20");
  const struct {
    const char* change;
    std::function<void()> make;
  } cases[] = {
      {"nothing", [] {}},
      {"a line appended", [&] { std::ofstream(path, std::ios::app) << "B\r\n"; }},
      {"the same bytes rewritten", [&] { dir.write("DIR20", "A\r\n"); }},
      {"its mode", [&] { ASSERT_EQ(0, ::chmod(path.c_str(), 0600)); }},
      {"another file renamed over it",
       [&] {
         dir.write("NEW", "A\r\n");
         ASSERT_EQ(0, std::rename(dir.file("NEW").c_str(), path.c_str()));
       }},
  };
  for (const auto& c : cases) {
    dir.write("DIR20", "A\r\n");
    ASSERT_EQ(0, ::chmod(path.c_str(), 0644));
    const FileIdentity before = identityOf(path);
    EXPECT_TRUE(identityOf(path) == before) << c.change;
    // The kernel stamps times from a coarse clock (a tick of up to 10 ms): let it move
    // on.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    c.make();
    EXPECT_EQ(identityOf(path) == before, std::string(c.change) == "nothing") << c.change;
  }
}

}  // namespace
}  // namespace korvane
