// Two runs at once: the second one, started while the first holds its listing or its
// current directory, ends at once with its report and touches nothing. The second run
// is started by the first one's command interpreter, so it surely runs meanwhile.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "e2e/e2e_support.h"

namespace korvane::e2e {
namespace {

using Lines = std::vector<std::string>;

struct Second {
  std::string console;
  std::string status;
};

// Runs KORVANE on ../Lists/DIR20 from Work, with a COMSPEC that, on the first command
// line it gets, runs a second KORVANE with `arguments` in `directory` (relative to the
// scratch tree), with the same COMSPEC when `comspecToo` (which does nothing then),
// and keeps what it printed.
Second secondRunDuringFirst(ScratchDir& dir, const std::string& directory,
                            const Lines& arguments, bool comspecToo = false) {
  std::string args;
  for (const std::string& a : arguments) args += " '" + a + "'";
  dir.writeProgram("interpreter.sh",
                   "#!/bin/sh\n"
                   "if [ ! -e '" +
                       dir.path() +
                       "/started' ]; then\n"
                       "  : > '" +
                       dir.path() +
                       "/started'\n"
                       "  cd '" +
                       dir.path() + "/" + directory +
                       "' &&\n"
                       "  env " +
                       (comspecToo ? "" : "-u COMSPEC ") + "'" KORVANE_BINARY "'" + args +
                       " < /dev/null > '" + dir.path() +
                       "/second.txt' 2>&1\n"
                       "  echo $? > '" +
                       dir.path() +
                       "/second.status'\n"
                       "fi\n"
                       "exit 0\n");
  runKorvane({.arguments = {"../Lists/DIR20", "../Files"},
              .directory = dir.path() + "/Work",
              .environment = {"COMSPEC=" + dir.path() + "/interpreter.sh"}});
  std::string status = dir.read("second.status");
  if (!status.empty() && status.back() == '\n') status.pop_back();
  return {dir.read("second.txt"), status};
}

TEST(ConcurrentRunsTest, ASecondRunOnTheSameListingOrDirectoryStopsAtOnce) {
  struct Case {
    const char* what;
    std::string directory;
    Lines arguments;
    Lines report;
    bool comspecToo = false;
  } cases[] = {
      {"same listing, another directory",
       "Other",
       {"../lists/dir20", "../files"},
       {"ERROR! Another KORVANE run is using this listing...", "",
        "Listing Specified: ../LISTS/DIR20"}},
      {"same listing through a link",
       "Other",
       {"../link20", "../files"},
       {"ERROR! Another KORVANE run is using this listing...", "",
        "Listing Specified: ../LINK20"}},
      {"a listing with the same backup name",
       "Other",
       {"../lists/dir20.b", "../files"},
       {"ERROR! Another KORVANE run is using this listing...", "",
        "Listing Specified: ../LISTS/DIR20.B"}},
      {"another listing, same directory, both with an outside interpreter",
       "Work",
       {"../lists/dir21", "../files"},
       {"ERROR! Another KORVANE run is using this directory...", "", "Directory: "},
       true},
  };
  for (Case& c : cases) {
    ScratchDir dir;
    dir.folder("Work");
    dir.folder("Other");
    dir.folder("Files");
    dir.write("Lists/DIR20", "");
    dir.write("Lists/DIR21", "");
    dir.write("Lists/DIR20.B", "");
    std::filesystem::create_symlink("Lists/DIR20", dir.path() + "/LINK20");
    if (c.directory == "Work") c.report[2] += dir.path() + "/Work";
    Second second = secondRunDuringFirst(dir, c.directory, c.arguments, c.comspecToo);
    std::string report = titleBlock() + kBell + "\r\n";
    for (const std::string& line : c.report) report += line + "\r\n";
    // What the first run wrote into the lock: its process id, user and start time.
    report += "Held By: process ";
    EXPECT_EQ(second.console.substr(0, report.size()), report) << c.what;
    EXPECT_NE(second.console.find(", started "), std::string::npos) << second.console;
    EXPECT_EQ(second.status, "1") << c.what;
    EXPECT_EQ(dir.list("Other"), Lines{}) << c.what;
  }
}

// The locks go with their process, however it ends: a run killed while it held them
// keeps no later run away.
TEST(ConcurrentRunsTest, AKilledRunLeavesNoLockBehind) {
  ScratchDir dir;
  dir.folder("Work");
  dir.folder("Files");
  dir.write("Lists/DIR20", "");
  // The interpreter lets go of the console, so that the run's end is seen at once.
  dir.writeProgram("interpreter.sh", "#!/bin/sh\necho $$ > '" + dir.path() +
                                         "/started'\nexec sleep 60 > /dev/null 2>&1\n");
  Result killed =
      runKorvane({.arguments = {"../Lists/DIR20", "../Files"},
                  .directory = dir.path() + "/Work",
                  .environment = {"COMSPEC=" + dir.path() + "/interpreter.sh"},
                  .interruptSignal = SIGKILL,
                  .interruptWhenExists = dir.path() + "/started"});
  EXPECT_EQ(killed.exitStatus, 128 + SIGKILL);
  int interpreter = std::atoi(dir.read("started").c_str());
  if (interpreter > 0) ::kill(interpreter, SIGKILL);
  Result next = runKorvane(
      {.arguments = {"../Lists/DIR20", "../Files"}, .directory = dir.path() + "/Work"});
  EXPECT_EQ(next.exitStatus, 0) << next.console;
  EXPECT_NE(next.console.find("No modifications neccesary..."), std::string::npos)
      << next.console;
}

}  // namespace
}  // namespace korvane::e2e
