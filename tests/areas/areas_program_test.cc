/*
 * Runs the korvane-areas program inside the test process and checks its exit status and both
 * output streams. The helper run builds the argument array, calls runAreasProgram with string
 * streams and returns what it gave back. The tests expect 0 when there is nothing to report, 1
 * when the arguments or input files cannot be used, and 4 when an area fails or the check finds
 * something.
 */
#include "areas/areas_program.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <sstream>
#include <string>
#include <vector>

#include "areas/pcboard_system.h"
#include "support/temp_directory.h"

namespace korvane {
namespace {

struct Ran {
  int status = -1;
  std::string out;
  std::string err;
};

// Takes the arguments without the program's name, which is put in front here. Given a root, it
// shows that folder as R in both streams, so expected text can name files in a temporary folder.
Ran run(std::vector<std::string> arguments, const std::string& root = "") {
  arguments.insert(arguments.begin(), "korvane-areas");
  std::vector<const char*> argv;
  // The pointers lead into the strings of arguments, which must not change until the program has
  // returned. The closing null is not part of the count passed below.
  for (const std::string& a : arguments) argv.push_back(a.c_str());
  argv.push_back(nullptr);
  std::ostringstream out, err;
  Ran ran;
  ran.status = runAreasProgram(static_cast<int>(arguments.size()), argv.data(), out, err);
  ran.out = out.str();
  ran.err = err.str();
  // An empty root would be found at every position, and the replacing would never end.
  if (!root.empty()) {
    for (std::string* text : {&ran.out, &ran.err}) {
      for (std::size_t at; (at = text->find(root)) != std::string::npos;) {
        text->replace(at, root.size(), "R");
      }
    }
  }
  return ran;
}

TEST(AreasProgramTest, EndsWithTheDocumentedStatus) {
  TempDirectory root;
  root.write("areas", "a b 5\n");
  root.write("bad-areas", "a\n");
  struct Case {
    std::vector<std::string> arguments;
    int status;
    std::string err;  // its start
  } cases[] = {
      {{"--help"}, 0, ""},
      {{"--version"}, 0, ""},
      {{}, 1, "korvane-areas: no areas: give --pcboard, --dir-list or --areas"},
      {{"--bogus"}, 1, "The following argument was not expected: --bogus"},
      {{"--areas", root.file("areas"), "--max-lines", "0"},
       1,
       "--max-lines: Value 0 not"},
      {{"--areas", root.file("areas"), "--drive", "C"},
       1,
       "korvane-areas: --drive C: not"},
      {{"--areas", root.file("none"), "--list-areas"},
       1,
       "korvane-areas: reading R/none: No such file or directory"},
      {{"--areas", root.file("bad-areas"), "--list-areas"},
       1,
       "korvane-areas: R/bad-areas: line 1 (byte offset 0): 1 word, not LISTING "
       "DIRECTORY"},
      {{"--pcboard", root.file("areas"), "--list-areas"},
       1,
       "korvane-areas: R/areas: line 1 (byte offset 0) does not start with \"*** "
       "PCBoard\""},
      {{"--areas", root.file("areas"), "--list-areas", "--check"},
       1,
       "--list-areas "
       "excludes --check"},
      {{"--areas", root.file("areas"), "--korvane", root.file("none")},
       1,
       "korvane-areas: no korvane to run at R/none; give --korvane PATH"},
      {{"--areas", root.file("areas"), "--jobs", "9"}, 1, "--jobs: Value 9 not in range"},
      // Area a with directory b does not exist there: the area fails.
      {{"--areas", root.file("areas"), "--list-areas"}, 4, ""},
      {{"--areas", root.file("areas"), "--check"}, 4, ""},
  };
  for (const Case& c : cases) {
    Ran ran = run(c.arguments, root.path());
    EXPECT_EQ(ran.status, c.status) << c.arguments.size() << ran.err;
    // Only the start is compared, so a case with an empty text accepts any error output and checks
    // the status alone.
    EXPECT_EQ(ran.err.substr(0, c.err.size()), c.err);
  }
  EXPECT_EQ(run({"--version"}).out, "korvane-areas 4.0.0\n");
  EXPECT_NE(run({"--help"}).out.find("--list-areas"), std::string::npos);
}

TEST(AreasProgramTest, ListsTheAreasOfThePcboardSystem) {
  PcboardSystem system;
  // The program reads the real environment, so PCBHOME is set there for the DIR.LST path of the
  // GAMES conference. Without it that conference would give one failed entry in place of its five
  // areas, and the total at the end would not be 17.
  setenv("PCBHOME", "C:\\PCB", 1);
  Ran ran = run({"--pcboard", system.pcboardDat(), "--drive", "C=" + system.onC(""),
                 "--list-areas"},
                system.root().path());
  // Removed again so that later tests in this process do not see it.
  unsetenv("PCBHOME");
  EXPECT_EQ(ran.status, 4) << ran.err;
  EXPECT_EQ(ran.err, "");
  // An area that runs, one left out and one that fails, as the sysop reads them.
  const std::string runs =
      "conference 0 (MAIN) area 1: runs\n"
      "  listing    C:\\PCB\\MAIN\\DIR1 -> R/c/PCB/MAIN/DIR1\n"
      "  directory  C:\\FILES\\UTIL\\ -> R/c/FILES/UTIL\n"
      "  line limit 12\n"
      "  from       R/c/PCB/MAIN/DIR.LST: record 1 (byte offset 0)\n"
      "  warning    the same listing as conference 0 (MAIN) area 5, with another "
      "directory: both run, one after the other\n"
      "  warning    the same directory as conference 3 (SYSOP) area 1, with another "
      "listing: both run\n";
  // With drive D unmapped there is no host path to show, so the directory has no arrow, whereas
  // the listing on drive C still has one.
  const std::string fails =
      "conference 0 (MAIN) area 2: FAILS (unmapped drive)\n"
      "  listing    C:\\PCB\\MAIN\\DIR2 -> R/c/PCB/MAIN/DIR2\n"
      "  directory  D:\\GAMES\\\n"
      "  from       R/c/PCB/MAIN/DIR.LST: record 2 (byte offset 96)\n"
      "  why        conference 0 (MAIN) area 2: the directory D:\\GAMES\\: drive D: is "
      "not "
      "mapped (KORVANE_DRIVE_D is not set); set it, or give --drive D=DIRECTORY\n";
  // A relative path appears in three forms: as written in the DIR.LST, joined to its base folder,
  // and as the host file it leads to.
  const std::string relative =
      "conference 3 (SYSOP) area 1: runs\n"
      "  listing    SYSOP\\DIR1 = R/c/PCB/SYSOP\\DIR1 -> R/c/PCB/SYSOP/DIR1\n";
  for (const std::string& part : {runs, fails, relative}) {
    EXPECT_NE(ran.out.find(part), std::string::npos) << part << "\nnot in\n" << ran.out;
  }
  // MAIN has areas 0 to 6, GAMES and SYSOP five each: 7 + 5 + 5 = 17. One failing area is enough
  // for status 4, though five would run.
  EXPECT_TRUE(ran.out.ends_with("17 areas: 5 would run, 5 would fail, 7 left out\n"))
      << ran.out;
}

// The two FOO.ZIP files differ in size, so they match by name only; COPY.ZIP and RENAMED.ZIP hold
// the same 300 bytes under different names. Each pair thus triggers exactly one of the two
// duplicate reports. COPY.ZIP is listed with 301 bytes, one too many, and GONE.ZIP has no file.
TEST(AreasProgramTest, CheckFindsPlantedEntriesAndDuplicates) {
  TempDirectory root;
  root.write("one/FOO.ZIP", std::string(100, 'f'));
  root.write("one/COPY.ZIP", std::string(300, 'c'));
  root.write("two/FOO.ZIP", std::string(200, 'g'));
  root.write("two/RENAMED.ZIP", std::string(300, 'c'));
  root.write("DIR1",
             "FOO.ZIP           100  01-05-96  Right\r\n"
             "COPY.ZIP          301  01-05-96  Another size\r\n");
  root.write("DIR2",
             "FOO.ZIP           200  01-05-96  Right\r\n"
             "GONE.ZIP           10  01-05-96  Gone\r\n");
  root.write("areas", "DIR1 one\nDIR2 two\n");
  root.write("clean", "DIR1 one\n");
  root.write("DIR1",
             "FOO.ZIP           100  01-05-96  Right\r\n"
             "COPY.ZIP          301  01-05-96  Another size\r\n");
  Ran ran = run({"--areas", root.file("areas"), "--check"}, root.path());
  EXPECT_EQ(ran.status, 4) << ran.err;
  EXPECT_EQ(
      ran.out,
      "R/areas line 1: COPY.ZIP (line 2 of the listing): the listing gives 301 bytes, "
      "the file has 300\n"
      "R/areas line 2: GONE.ZIP (line 2 of the listing): listed, but the directory "
      "holds no such file\n"
      "same name: FOO.ZIP: FOO.ZIP in R/areas line 1 (R/one/FOO.ZIP), FOO.ZIP in "
      "R/areas line 2 (R/two/FOO.ZIP)\n"
      "same content: the same 300 bytes: COPY.ZIP in R/areas line 1 "
      "(R/one/COPY.ZIP), RENAMED.ZIP in R/areas line 2 (R/two/RENAMED.ZIP)\n");
  // COPY.ZIP stays on disk but loses its line in the listing, and an unlisted file is no finding.
  // The "clean" file names only the first area, so there is no second one to hold duplicates, and
  // the check ends with status 0 and no output.
  root.write("DIR1", "FOO.ZIP           100  01-05-96  Right\r\n");
  ran = run({"--areas", root.file("clean"), "--check"}, root.path());
  EXPECT_EQ(ran.status, 0) << ran.out << ran.err;
  EXPECT_EQ(ran.out, "");
}

}  // namespace
}  // namespace korvane
