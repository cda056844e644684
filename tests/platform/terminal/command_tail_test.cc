#include "platform/terminal/command_tail.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace korvane {
namespace {

std::string tailOf(std::vector<std::string> arguments) {
  std::vector<char*> argv;
  std::string program = "korvane";
  argv.push_back(program.data());
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  return commandTailFromArguments(static_cast<int>(argv.size()) - 1, argv.data());
}

std::string shown(const std::vector<std::string>& arguments) {
  std::string text;
  for (const std::string& argument : arguments) text += "[" + argument + "]";
  return text;
}

TEST(CommandTailTest, RebuildsTheTextTypedAfterTheProgramName) {
  struct Case {
    std::vector<std::string> arguments;
    std::string tail;
  };
  const Case cases[] = {
      {{}, ""},
      {{"dir20", "d:\\dl20"}, "DIR20 D:\\DL20"},
      {{"C:\\PCB\\MAIN\\DIR20", "D:\\DL20", "10", "-v"},
       "C:\\PCB\\MAIN\\DIR20 D:\\DL20 10 -V"},
      // An argument holding blanks splits, as on a DOS command line.
      {{"dir20 d:\\dl20"}, "DIR20 D:\\DL20"},
      // Only leading blanks go; inner and trailing ones stay.
      {{"  dir20", "d:"}, "DIR20 D:"},
      {{"", "dir20"}, "DIR20"},
      {{"dir20", ""}, "DIR20 "},
      {{"dir20", "d:  "}, "DIR20 D:  "},
      {{" ", " "}, ""},
      // A tab is no blank: it is neither removed nor changed.
      {{"\tdir20"}, "\tDIR20"},
      // A CR ends the tail, whatever follows it.
      {{"dir20\rd:", "x"}, "DIR20"},
      {{"dir20", "\rd:"}, "DIR20 "},
      {{"  \rdir20"}, ""},
      // Only a-z change; digits, signs and bytes from 128 up stay as they are.
      {{"a~{}|z09@[`"}, "A~{}|Z09@[`"},
      {{"\xe4\x84\x81x"}, "\xe4\x84\x81X"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(tailOf(c.arguments), c.tail) << shown(c.arguments);
  }
}

}  // namespace
}  // namespace korvane
