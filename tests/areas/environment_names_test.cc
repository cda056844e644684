/*
 * Checks two steps in turning a PCBoard path into a host path: expandEnvironmentNames, which puts
 * values in place of %NAME%, and DriveMap, which finds the directory for a drive letter. Both take
 * their environment as a function from a name to a value, so the tests supply their own and leave
 * the process environment alone.
 */
#include "areas/environment_names.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace korvane {
namespace {

TEST(EnvironmentNamesTest, ReplacesEachNameThatIsSet) {
  const std::map<std::string, std::string> set = {
      {"PCB", "C:\\PCB"}, {"NODE_1", "7"}, {"EMPTY", ""}};
  // nullptr means not set, which differs from set but empty: %EMPTY% vanishes from the text, while
  // %UNSET% makes the expansion fail. The pointer returned belongs to the map, which has to
  // outlive the lookup.
  DriveMap::Environment lookup = [&set](const char* name) -> const char* {
    auto found = set.find(name);
    return found == set.end() ? nullptr : found->second.c_str();
  };
  struct Case {
    std::string text;
    std::string expected;  // or the failure's message
  } cases[] = {
      {"C:\\PCB\\DIR1", "C:\\PCB\\DIR1"},
      {"%PCB%\\MAIN\\DIR.LST", "C:\\PCB\\MAIN\\DIR.LST"},
      {"%PCB%\\N%NODE_1%%EMPTY%.LST", "C:\\PCB\\N7.LST"},
      {"100%\\A%B", "100%\\A%B"},  // no closing "%": stays
      {"%%PCB%", "%C:\\PCB"},      // "%%" names nothing
      {"%A B%", "%A B%"},          // a blank is no name's
      {"%UNSET%\\DIR1", "%UNSET%\\DIR1: %UNSET% is not set in the environment"},
  };
  for (const Case& c : cases) {
    std::string expanded;
    Status s = expandEnvironmentNames(c.text, lookup, &expanded);
    EXPECT_EQ(s.ok() ? expanded : s.message(), c.expected) << c.text;
  }
}

TEST(DriveMapTest, TakesDrivesBeforeTheEnvironment) {
  // Only drive C comes from this environment, so the later checks can tell a drive given with set
  // from one found here.
  DriveMap drives([](const char* name) -> const char* {
    return std::string(name) == "KORVANE_DRIVE_C" ? "/from/env" : nullptr;
  });
  EXPECT_STREQ(drives.lookup("KORVANE_DRIVE_C"), "/from/env");
  // The lower-case letter must end up in the same variable as an upper-case one.
  ASSERT_TRUE(drives.set("c=/srv/pcb").ok());
  ASSERT_TRUE(drives.set("D=/srv/files").ok());
  EXPECT_STREQ(drives.lookup("KORVANE_DRIVE_C"), "/srv/pcb");
  EXPECT_STREQ(drives.lookup("KORVANE_DRIVE_D"), "/srv/files");
  EXPECT_EQ(drives.lookup("KORVANE_DRIVE_E"), nullptr);
  auto variables = drives.childVariables();
  // Just the drives given with set are listed, C with its new value and not the one from the
  // environment.
  ASSERT_EQ(variables.size(), 2u);
  EXPECT_EQ(variables[0].first + "=" + variables[0].second, "KORVANE_DRIVE_C=/srv/pcb");
  // In turn: nothing, no "=", no directory, a relative one, a digit, two letters, and a colon in
  // place of "=".
  for (const char* bad : {"", "C", "C=", "C=relative", "1=/x", "CD=/x", "C:/x"}) {
    Status s = drives.set(bad);
    EXPECT_EQ(s.message(), "--drive " + std::string(bad) +
                               ": not a drive letter, \"=\" and an absolute directory "
                               "(--drive D=/srv/bbs/files)");
  }
}

}  // namespace
}  // namespace korvane
