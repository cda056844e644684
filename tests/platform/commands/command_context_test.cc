/*
 * Checks when a CommandContext touches its output target and what it prints when the target cannot
 * be made. The resolver's lookup answers nullptr for every name, so drive Q stays unknown.
 * Contexts live in inner scopes, and the directory is compared after they are destroyed.
 */
#include "platform/commands/command_context.h"

#include <gtest/gtest.h>

#include <string>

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
    // Opening alone empties OLD: its three bytes are gone although nothing is written.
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
      // A write after the failed open must neither show its text nor repeat the message, so the
      // captured output is exactly one message.
      context.writeLine("lost");
    });
    EXPECT_EQ(c.message, output) << c.target;
  }
  EXPECT_EQ(visible(Entries{{"D", kDirectory}}), visible(ScratchDirectory::entries()));
}

}  // namespace
}  // namespace korvane
