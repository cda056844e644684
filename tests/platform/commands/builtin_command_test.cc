/*
 * Checks which names count as DOS names, how letters are upper-cased, and how a command's context
 * handles its output target. The target is made or emptied on opening or on the first write, not
 * on construction. If it cannot be made, a message goes to standard output and later text is
 * dropped.
 */
#include "platform/commands/builtin_command.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/files/dos_path_resolver.h"
#include "support/scratch_directory.h"

namespace korvane {
namespace {

TEST(IsDosNameTest, AcceptsOnly83Names) {
  const char* valid[] = {
      "A",       "FILE_ID.DIZ", "DESC.SDI", "ABCDEFGH.ABC", "A.B",
      "A-B.ZIP", "$~!#%&'(.)@", "{}^`.ZIP", "\x80\xff.ZIP", "12345678"};
  for (const char* name : valid) EXPECT_TRUE(isDosName(name)) << name;
  // Eight characters and an extension of three are the limits: ABCDEFGHI has nine and ABCD four. A
  // dot needs something on both sides and may occur once.
  const char* invalid[] = {"",          ".",     "..", ".ZIP",    "ABCDEFGHI.ZIP",
                           "A.ABCD",    "A.B.C", "A.", "A B.ZIP", "A\x01.ZIP",
                           "A\x7f.ZIP", "A\"",   "A*", "A+",      "A,",
                           "A/B",       "A:",    "A;", "A<",      "A=",
                           "A>",        "A?",    "A[", "A\\B",    "A]",
                           "A|"};
  for (const char* name : invalid) EXPECT_FALSE(isDosName(name)) << name;
}

TEST(DosUpperTest, ChangesOnlyAToZ) {
  EXPECT_EQ("ABC.ZIP_{}\x80\xe9", dosUpper("abc.Zip_{}\x80\xe9"));
}

class CommandContextTest : public ::testing::Test {
 protected:
  ScratchDirectory scratch_;
  // The lookup answers null whatever name it is asked for, so the resolver gets no values from the
  // machine the test runs on.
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
  // Opening alone emptied OLD. writeLine() adds CR LF and write() adds nothing, which gives
  // "one\r\ntwo"; the unused context left no file.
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
      // The captured output must hold the message once and not this text: after a failed opening,
      // a write neither falls back to standard output nor reports the error again.
      context.writeLine("lost");
    });
    EXPECT_EQ(c.message, output) << c.target;
  }
  EXPECT_EQ(visible(Entries{{"D", kDirectory}}), visible(ScratchDirectory::entries()));
}

}  // namespace
}  // namespace korvane
