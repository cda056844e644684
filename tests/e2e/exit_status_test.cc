// The exit status of every way a run can end, as a script calling the program sees it.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "e2e/e2e_support.h"

namespace korvane::e2e {
namespace {

// The rows below fill these fields by position, so a new field belongs at the end with a default
// value, or the existing rows shift.
struct Case {
  const char* what;
  // Runs after the common tree is made and before the program starts, so it can add to that tree
  // or block a path in it.
  std::function<void(ScratchDir&)> prepare;
  std::vector<std::string> arguments;
  int status;
  std::vector<std::string> environment = {};
  std::string keys = "";
};

TEST(ExitStatusTest, EachWayOfEndingHasItsOwnStatus) {
  const std::string tooLong(120, 'D');
  const Case cases[] = {
      {"usage text", [](ScratchDir&) {}, {}, 0},
      {"entries added",
       [](ScratchDir& d) {
         d.write("src/FILE_ID.DIZ", "A new tool\r\n");
         // zip runs inside src so that the member is stored as plain FILE_ID.DIZ, with no folder
         // in front.
         runTool({"zip", "-q", d.path() + "/Files/NEW.ZIP", "FILE_ID.DIZ"},
                 d.path() + "/src");
       },
       {"../DIR20", "../Files"},
       0},
      {"nothing to do", [](ScratchDir&) {}, {"../DIR20", "../Files"}, 0},
      {"listing missing", [](ScratchDir&) {}, {"../NOSUCH", "../Files"}, 1},
      {"listing refused", [](ScratchDir&) {}, {"VER.TMP", "../Files"}, 1},
      {"scratch output",
       [](ScratchDir& d) { d.folder("DIR20.TMP"); },
       {"../DIR20", "../Files"},
       1},
      {"disk directory missing", [](ScratchDir&) {}, {"../DIR20", "../NOSUCH"}, 1},
      // A path too long for the DOS interpreter the run hands its lines to.
      {"fatal error",
       [&](ScratchDir& d) { d.folder(tooLong); },
       {"../DIR20", "../" + tooLong},
       2,
       {"COMSPEC=" FAKE_COMSPEC_BINARY}},
      {"bad setting",
       [](ScratchDir&) {},
       {"../DIR20", "../Files"},
       2,
       {"KORVANE_TOOL_TIME_LIMIT=soon"}},
      {"ESC", [](ScratchDir&) {}, {"../DIR20", "../Files"}, 3, {}, "\x1b"},
  };
  for (const Case& c : cases) {
    // A new tree for each row keeps the files and the listing of one run out of the next.
    ScratchDir dir;
    dir.folder("Work");
    dir.folder("Files");
    dir.write("DIR20", "");
    c.prepare(dir);
    Result result = runKorvane({.arguments = c.arguments,
                                .directory = dir.path() + "/Work",
                                .environment = c.environment,
                                .keys = c.keys});
    EXPECT_EQ(result.exitStatus, c.status) << c.what << "\n" << result.console;
    // Three rows expect status 0, so the status alone cannot show that an entry was written; the
    // listing is read as well. The text compared here must stay equal to that row's `what`, or the
    // check is silently passed over.
    if (std::string(c.what) == "entries added") {
      EXPECT_NE(dir.read("DIR20").find("NEW.ZIP"), std::string::npos) << result.console;
    }
  }
}

}  // namespace
}  // namespace korvane::e2e
