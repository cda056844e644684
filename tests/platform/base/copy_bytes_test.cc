// The copy loop of COPY and the rebuild: up to where the text ends, in any size of
// buffer, with the source left at the Ctrl-Z.
#include "platform/base/copy_bytes.h"

#include <fcntl.h>
#include <gtest/gtest.h>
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

}  // namespace
}  // namespace korvane
