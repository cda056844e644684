/*
 * Checks commandTailProblem, which tells why a path would not come through korvane's command line
 * unchanged, and asKorvaneReadsIt, which gives the path in capitals. A path that passes yields an
 * empty string, otherwise the reason is compared word for word.
 */
#include "areas/tail_check.h"

#include <gtest/gtest.h>

#include <string>

namespace korvane {
namespace {

TEST(CommandTailProblemTest, FindsWhatKorvaneWouldReadOtherwise) {
  // The range 33 to 111 has to be judged on the capitals: "s" is 115 and "v" 118, yet "/srv"
  // passes, while "~" (126) and the braces do not. The characters dropped are listed in the order
  // they occur, unprintable ones as hex. A tab counts as one of these, not as a blank.
  struct Case {
    std::string path;
    std::string problem;  // empty: read as it stands
  } cases[] = {
      {"C:\\PCB\\MAIN\\DIR20", ""},
      {"/srv/bbs/main/dir20", ""},
      {"/srv/bbs/files_1/area.20", ""},
      {"", "it is empty"},
      {"/srv/bbs/my files",
       "it holds a blank, at which korvane's command line splits it"},
      {"D:\\DL-VIDEO",
       "it holds \"-V\" (in either case), which korvane takes for its switch "
       "and removes"},
      {"/srv/dl-video",
       "it holds \"-V\" (in either case), which korvane takes for its "
       "switch and removes"},
      {"C:\\PROGRA~1\\DIR20",
       "it holds characters that korvane's command line drops (only "
       "ASCII 33 to 111 are kept): \"~\""},
      {"/srv/{a}|b",
       "it holds characters that korvane's command line drops (only ASCII 33 "
       "to 111 are kept): \"{}|\""},
      {"C:\\CAF\x82\\DIR1",
       "it holds characters that korvane's command line drops (only "
       "ASCII 33 to 111 are kept): \"\\x82\""},
      {"/srv/a\tb",
       "it holds characters that korvane's command line drops (only ASCII 33 "
       "to 111 are kept): \"\\x09\""},
      {"/srv/a\rb",
       "it holds a carriage return or a NUL, where korvane's command line ends"},
  };
  for (const Case& c : cases) EXPECT_EQ(commandTailProblem(c.path), c.problem) << c.path;
}

TEST(CommandTailProblemTest, KorvaneReadsAPathInCapitals) {
  EXPECT_EQ(asKorvaneReadsIt("/srv/bbs/Main/dir20"), "/SRV/BBS/MAIN/DIR20");
  // A path already in capitals comes back unchanged, backslashes and colon included.
  EXPECT_EQ(asKorvaneReadsIt("C:\\PCB\\MAIN"), "C:\\PCB\\MAIN");
}

}  // namespace
}  // namespace korvane
