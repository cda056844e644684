// The one write loop and the Status it returns: the file's name and the system's
// reason in the message, and the errno kept for a caller that words some reasons itself.
#include "platform/base/write_all.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/base/unique_fd.h"
#include "support/temp_directory.h"

namespace korvane {
namespace {

TEST(WriteAllTest, WritesEveryByte) {
  TempDirectory dir;
  const std::string path = dir.path() + "/OUT";
  const std::string text(200000, 'x');
  {
    UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
    ASSERT_TRUE(fd.valid());
    ASSERT_TRUE(writeAll(fd.get(), text.data(), text.size(), "OUT").ok());
  }
  EXPECT_EQ(dir.read("OUT"), text);
}

TEST(WriteAllTest, AFailureNamesTheFileAndKeepsTheSystemError) {
  const struct {
    const char* device;
    int flags;
    int err;
  } cases[] = {
      {"/dev/full", O_WRONLY, ENOSPC},  // a full disk
      {"/dev/null", O_RDONLY, EBADF},   // a descriptor that takes no writes
  };
  for (const auto& c : cases) {
    UniqueFd fd(::open(c.device, c.flags | O_CLOEXEC));
    ASSERT_TRUE(fd.valid()) << c.device;
    Status s = writeAll(fd.get(), "ABC", 3, "C:\\OUT.TXT");
    ASSERT_FALSE(s.ok()) << c.device;
    EXPECT_EQ(s.systemError(), c.err) << c.device;
    EXPECT_EQ(s.message(), std::string("writing C:\\OUT.TXT: ") + std::strerror(c.err))
        << c.device;
  }
}

TEST(StatusTest, OnlyASystemCallsFailureHasASystemError) {
  EXPECT_EQ(Status::Ok().systemError(), 0);
  EXPECT_EQ(Status::Failure("Access denied", 5).systemError(), 0);
  Status failed = Status::FromErrno("opening", "A.ZIP", ENOENT);
  EXPECT_EQ(failed.systemError(), ENOENT);
  EXPECT_EQ(failed.code(), 0);
  EXPECT_EQ(failed.message(), std::string("opening A.ZIP: ") + std::strerror(ENOENT));
}

}  // namespace
}  // namespace korvane
