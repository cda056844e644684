/*
 * Checks how the console keeps text within 80 screen columns, how it prints numbers and rules, and
 * how it passes keys on. The Console writes to a recording output and reads scripted keys, so the
 * tests can compare the exact characters sent. Its column carries over from one print to the next
 * and decides whether a line end goes before the next text.
 */
#include "run/context/console.h"

#include <gtest/gtest.h>

#include <string>

#include "support/fake_platform.h"

namespace korvane {
namespace {

class ConsoleTest : public testing::Test {
 protected:
  RecordingConsole output_;
  ScriptedKeys keys_{{'x', 27}};
  // Members are constructed in the order of their declaration, so the output and the keys exist
  // before the console is built over them.
  Console console_{output_, keys_};
};

// A text may fill the line exactly: 19 + 61 = 80 stays, 19 + 62 = 81 moves down. At column 0 a
// text of 100 gets no line end, since a new line would not help it fit. After 80 columns, one more
// character needs a new line but an empty text does not.
TEST_F(ConsoleTest, TextThatDoesNotFitStartsTheNextLine) {
  struct Case {
    std::size_t used;    // columns already written
    std::size_t length;  // length of the next text
    bool newLine;        // whether a line end comes first
  } cases[] = {
      {19, 61, false}, {19, 62, true},  {16, 64, false}, {16, 65, true}, {67, 13, false},
      {67, 79, true},  {0, 100, false}, {80, 1, true},   {80, 0, false},
  };
  for (const Case& c : cases) {
    RecordingConsole output;
    Console console(output, keys_);
    console.printText(std::string(c.used, 'a'));
    console.printText(std::string(c.length, 'b'));
    std::string expected =
        std::string(c.used, 'a') + (c.newLine ? "\r\n" : "") + std::string(c.length, 'b');
    EXPECT_EQ(output.text(), expected) << c.used << " + " << c.length;
  }
}

TEST_F(ConsoleTest, LongTextRunsOnAndTheColumnFollowsIt) {
  console_.printText(std::string(100, 'a'));
  // 100 characters fill one line of 80 and leave 20 on the next.
  EXPECT_EQ(console_.column(), 20u);
  console_.printText(std::string(60, 'b'));  // exactly fills the second screen line
  EXPECT_EQ(output_.text(), std::string(100, 'a') + std::string(60, 'b'));
}

// A number has a blank or a minus sign in front and a blank behind, so -5 followed by 0 shows two
// blanks between them. The rule ends its own line.
TEST_F(ConsoleTest, RuleNumberAndLine) {
  console_.printRule(3);
  console_.printNumber(24);
  console_.printNumber(-5);
  console_.printNumber(0);
  console_.printLine(")");
  std::string rule(3, static_cast<char>(196));
  EXPECT_EQ(output_.text(), rule + "\r\n 24 -5  0 )\r\n");
  EXPECT_EQ(console_.column(), 0u);
}

// 67 + 79 = 146 is more than 80, so the rule moves down as any text would.
TEST_F(ConsoleTest, RuleOf79AfterAProgressLineStartsANewLine) {
  console_.printText(std::string(67, 'p'));
  console_.printRule(79);
  EXPECT_EQ(output_.text(), std::string(67, 'p') + "\r\n" +
                                std::string(79, static_cast<char>(196)) + "\r\n");
}

// With 79 columns used, "b" just fits. If the beep counted as a column, a line end would come
// before it.
TEST_F(ConsoleTest, BeepTakesNoColumn) {
  console_.printText(std::string(79, 'a'));
  console_.beep();
  console_.printText("b");
  EXPECT_EQ(output_.text(), std::string(79, 'a') + "<BEL>b");
}

TEST_F(ConsoleTest, PollKeyPassesKeysThrough) {
  EXPECT_EQ(console_.pollKey(), 'x');
  EXPECT_EQ(console_.pollKey(), kEscKey);
  // Both scripted keys are used up, and 0 says that no key is waiting.
  EXPECT_EQ(console_.pollKey(), 0);
}

}  // namespace
}  // namespace korvane
