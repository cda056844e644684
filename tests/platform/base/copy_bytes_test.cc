// The copy loop of COPY and the rebuild: up to where the text ends, in any size of
// buffer, with the source left at the Ctrl-Z.
#include "platform/base/copy_bytes.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/base/unique_fd.h"
#include "support/temp_directory.h"

namespace korvane {
namespace {

TEST(CopyBytesTest, StopsBeforeTheFirstCtrlZAndLeavesTheSourceThere) {
  const struct {
    std::string bytes;
    std::string text;
  } cases[] = {
      {"", ""},
      {"A.ZIP  1\r\n", "A.ZIP  1\r\n"},
      {"\x1aREST", ""},
      {"A\r\n\x1aREST\r\n", "A\r\n"},
      {"A.ZIP  1\r\n\x1a", "A.ZIP  1\r\n"},
      {"A\r\n\x1aTAIL\x1aMORE", "A\r\n"},
  };
  TempDirectory dir;
  for (const auto& c : cases) {
    for (std::size_t capacity : {1, 2, 3, 64}) {
      dir.write("FROM", c.bytes);
      UniqueFd from(::open(dir.file("FROM").c_str(), O_RDONLY | O_CLOEXEC));
      UniqueFd to(
          ::open(dir.file("TO").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
      ASSERT_TRUE(from.valid() && to.valid());
      std::vector<char> buffer(capacity);
      ASSERT_TRUE(copyBytes(from.get(), to.get(), true, buffer, {}).ok());
      EXPECT_EQ(dir.read("TO"), c.text) << testing::PrintToString(c.bytes) << capacity;
      // The rest, Ctrl-Z and all, is what a plain copy goes on with.
      ASSERT_TRUE(copyBytes(from.get(), to.get(), false, buffer, {}).ok());
      EXPECT_EQ(dir.read("TO"), c.bytes) << testing::PrintToString(c.bytes) << capacity;
    }
  }
}

// From where the source stands, over many buffers of text (a listing of megabytes): the
// same text, the source left at the Ctrl-Z; and from a pipe, which cannot be read
// ahead (nor given back what was read past a Ctrl-Z: only text without one).
TEST(CopyBytesTest, FindsTheCtrlZFromWhereTheSourceStandsInAFileOrAPipe) {
  std::string big;
  for (int i = 0; big.size() < 300'000; ++i) big += "F" + std::to_string(i) + ".ZIP\r\n";
  const struct {
    std::string bytes;
    std::size_t start;
  } cases[] = {
      {big + "\x1aTAIL", 0},        {big + "\x1aTAIL", 5}, {big, 7},
      {"AB\x1a" + big + "\x1a", 3}, {"AB\x1a" + big, 2},
  };
  TempDirectory dir;
  for (const auto& c : cases) {
    const std::string rest = c.bytes.substr(c.start);
    const std::string text = rest.substr(0, rest.find('\x1a'));
    for (bool pipe : {false, true}) {
      if (pipe && text.size() != rest.size()) continue;
      dir.write("FROM", c.bytes);
      UniqueFd from(::open(dir.file("FROM").c_str(), O_RDONLY | O_CLOEXEC));
      UniqueFd to(
          ::open(dir.file("TO").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
      ASSERT_TRUE(from.valid() && to.valid());
      ASSERT_EQ(::lseek(from.get(), static_cast<off_t>(c.start), SEEK_SET),
                static_cast<off_t>(c.start));
      std::vector<char> buffer(4096);
      if (!pipe) {
        ASSERT_TRUE(copyBytes(from.get(), to.get(), true, buffer, {}).ok());
        EXPECT_EQ(::lseek(from.get(), 0, SEEK_CUR),
                  static_cast<off_t>(c.start + text.size()));
      } else {
        // The child writes the rest into the pipe and ends; the copy reads it.
        int ends[2];
        ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
        UniqueFd readEnd(ends[0]), writeEnd(ends[1]);
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
          std::size_t at = 0;
          while (at < rest.size()) {
            ssize_t n = ::write(writeEnd.get(), rest.data() + at, rest.size() - at);
            if (n <= 0) ::_exit(1);
            at += static_cast<std::size_t>(n);
          }
          ::_exit(0);
        }
        writeEnd.reset();
        CopyOutcome copied = copyBytes(readEnd.get(), to.get(), true, buffer, {});
        readEnd.reset();
        int status = 0;
        ::waitpid(child, &status, 0);
        ASSERT_TRUE(copied.ok());
      }
      EXPECT_EQ(dir.read("TO"), text) << c.start << (pipe ? " pipe" : " file");
    }
  }
}

}  // namespace
}  // namespace korvane
