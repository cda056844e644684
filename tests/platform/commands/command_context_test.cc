/*
 * Checks when a command's output target comes into being and what standard output shows when it
 * cannot. Each test fills the scratch directory, builds contexts over a resolver whose lookup
 * answers null to every name, then compares the bytes shown or the files left. Contexts end with
 * their scope before the directory is read.
 */
#include "platform/commands/command_context.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "platform/base/held_console_text.h"
#include "platform/files/dos_path_resolver.h"
#include "support/scratch_directory.h"

namespace korvane {
namespace {

class CommandContextTest : public ::testing::Test {
 protected:
  ScratchDirectory scratch_;
  DosPathResolver resolver_{[](const char*) -> const char* { return nullptr; }};
};

TEST_F(CommandContextTest, OutputIsCreatedOnlyWhenOpenedOrWritten) {
  scratch_.reset({{"OLD", "old"}});
  { CommandContext quiet(resolver_, "OUT"); }
  EXPECT_EQ(visible(Entries{{"OLD", "old"}}), visible(ScratchDirectory::entries()));
  {
    CommandContext opened(resolver_, "OLD");
    EXPECT_TRUE(opened.openOutput());
  }
  {
    CommandContext written(resolver_, "OUT");
    written.writeLine("one");
    written.write("two");
  }
  EXPECT_EQ(visible(Entries{{"OLD", ""}, {"OUT", "one\r\ntwo"}}),
            visible(ScratchDirectory::entries()));
}

// Whatever a command writes to standard output itself, its own text or the report of
// an output it could not create, comes after what the console held back.
TEST_F(CommandContextTest, HeldConsoleTextStandsBeforeWhatACommandShows) {
  scratch_.reset({{"D", kDirectory}});
  // Static storage lets the lambda reach the flag without a capture. It is cleared on release, so
  // the test raises it again before the second command.
  static bool held = false;
  setHeldConsoleTextRelease([] {
    if (held && ::write(1, "HELD|", 5) != 5)
      ADD_FAILURE() << "the marker was not written";
    held = false;
  });
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  // Putting this copy back on descriptor 1 and closing fds[1] removes the pipe's last write ends;
  // otherwise the read loop would never meet end of file.
  const int saved = ::dup(1);
  ::fflush(stdout);
  ::dup2(fds[1], 1);
  held = true;
  CommandContext(resolver_, std::nullopt).writeLine("its own text");
  held = true;
  CommandContext(resolver_, "D").writeLine("not shown");
  ::dup2(saved, 1);
  ::close(saved);
  ::close(fds[1]);
  setHeldConsoleTextRelease(nullptr);
  std::string shown;
  char chunk[256];
  for (ssize_t n; (n = ::read(fds[0], chunk, sizeof chunk)) > 0;) shown.append(chunk, n);
  ::close(fds[0]);
  // 5 bytes of marker, 12 of text and 2 of line end make 19, where the second marker must begin.
  EXPECT_EQ(shown.substr(0, 19), "HELD|its own text\r\n");
  EXPECT_EQ(shown.find("HELD|", 19), std::size_t{19}) << shown;
  EXPECT_EQ(shown.find("not shown"), std::string::npos) << shown;
}

TEST_F(CommandContextTest, TargetThatCannotBeCreatedIsReported) {
  scratch_.reset({{"D", kDirectory}});
  const struct {
    const char* target;
    const char* message;
  } cases[] = {{"D", "File creation error\r\n"},
               {"NOSUCH\\F", "File creation error\r\n"},
               {"Q:\\F", "Invalid drive specification\r\n"}};
  for (const auto& c : cases) {
    std::string output = captureStandardOutput([&] {
      CommandContext context(resolver_, c.target);
      EXPECT_FALSE(context.openOutput()) << c.target;
      // The failure was already reported by openOutput, so this adds neither its text nor a second
      // message.
      context.writeLine("lost");
    });
    EXPECT_EQ(c.message, output) << c.target;
  }
  EXPECT_EQ(visible(Entries{{"D", kDirectory}}), visible(ScratchDirectory::entries()));
}

}  // namespace
}  // namespace korvane
