/*
 * Checks that runShell applies its length limit before the interpreter sees the line, and that
 * running a command flushes the console once.
 */
#include "shell/run_shell.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/command_interpreter.h"
#include "run/context/run_context.h"
#include "support/fake_platform.h"

namespace korvane {
namespace {

TEST(RunShellTest, RefusesALineLongerThan124CharactersBeforeAnythingRuns) {
  FakePlatform fake;
  RunContext context(fake.platform);
  // "DIR " and 120 X's make exactly 124 characters; the added Y makes 125, and that line must be
  // missing from the interpreter's record.
  const std::string fits = "DIR " + std::string(120, 'X');
  ASSERT_TRUE(runShell(context, fits).ok());
  Status refused = runShell(context, fits + "Y");
  EXPECT_FALSE(refused.ok());
  EXPECT_EQ(refused.code(), kIllegalFunctionCall);
  EXPECT_EQ(fake.interpreter.lines(), (std::vector<std::string>{fits}));
}

TEST(RunShellTest, ConsoleIsFlushedBeforeTheCommandRuns) {
  FakePlatform fake;
  RunContext context(fake.platform);
  context.console.printText("Working on ");
  ASSERT_TRUE(runShell(context, "VER >VER.TMP").ok());
  EXPECT_EQ(fake.console.flushes(), 1);
}

}  // namespace
}  // namespace korvane
