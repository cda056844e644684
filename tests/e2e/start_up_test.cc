// The runs that end before any command is run: the usage text, a listing that cannot
// be opened, and a listing that the run itself would overwrite.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "e2e/e2e_support.h"

namespace korvane::e2e {
namespace {

// Starts the program through runKorvane in a ScratchDir and, in nearly every test, compares the
// whole console text with one joined from titleBlock() and the report builders below, so an extra
// or missing line fails too. The directory is then usually listed or read back, which shows a
// scratch file left behind or a listing that was changed. Where the exit status is checked, it is
// 0 for the usage text, 1 for a path or listing that is turned down and 2 for a bad setting.
const std::string kUsage = consoleLines({
    "Usage: KORVANE FileList DiskDir [Maximum Lines] [-V]",
    "",
    "Where: FileList = FILE LISTING for PCBoard to be processed",
    "        DiskDir = DISK DIRECTORY for files within the FileList",
    "  Maximum Lines = MAXIMUM # OF LINES for descriptions (Default = 24 )",
    "             -V = VERBOSITY ON (show descriptions as they are extracted)",
    "",
    "Example: KORVANE C:\\PCB\\MAIN\\DIR20 D:\\DL20 10 -V",
    "",
    "KORVANE will compare your PCBoard file listing with the directory listing",
    "of the disk directory you specify and include any new files it can extract",
    "a FILE_ID.DIZ or DESC.SDI description for. Will ignore existing filenames.",
    "",
    "Use the -V switch to turn on verbosity. This will display each description",
    "as it is extracted from the archives.",
});

// The test double of the command interpreter, with its default version text and no
// directory output.
const std::string kFakeComspec = "COMSPEC=" FAKE_COMSPEC_BINARY;

// The path is the one the program shows, not the one typed: "nosuch\dir20" has to be passed as
// "NOSUCH\DIR20". A reason line, where one is due, is appended by the caller.
std::string listingReport(const std::string& path) {
  return std::string(1, kBell) +
         consoleLines(
             {"", "ERROR! Could not open the PCBoard File Listing you specified...", "",
              "Listing Specified: " + path, "",
              "Please make sure the path\\filename is correct and run again...", ""});
}

// Unlike listingReport, this text has no advice to correct the path and run again. The path keeps
// its slashes and its ".." parts as typed, with the letters in upper case.
std::string scratchListingReport(const std::string& path) {
  return std::string(1, kBell) +
         consoleLines({"",
                       "ERROR! The PCBoard File Listing can not be a file that KORVANE "
                       "creates...",
                       "", "Listing Specified: " + path, ""});
}

TEST(StartUpTest, FewerThanTwoArgumentsPrintTheUsageAndTouchNothing) {
  // The first element is spelled out because it gives the braced list its element type; the other
  // two convert to it. The last case holds two words but only one path: "-v" is a switch, so the
  // disk directory is still absent.
  for (std::vector<std::string> arguments :
       {std::vector<std::string>{}, {"DIR20"}, {"-v", "dir20"}}) {
    ScratchDir dir;
    Result result = runKorvane({.arguments = arguments, .directory = dir.path()});
    EXPECT_EQ(result.console, titleBlock() + kUsage) << arguments.size();
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_TRUE(dir.list().empty());
  }
}

// With no arguments the run takes the usage route, so the expected text and status are those of a
// run whose input is open.
TEST(StartUpTest, ClosedStandardStreamsDoNotStopTheRun) {
  ScratchDir dir;
  Result result = runKorvane({.directory = dir.path(), .closedInput = true});
  EXPECT_EQ(result.console, titleBlock() + kUsage);
  EXPECT_EQ(result.exitStatus, 0);
}

// A listing that is merely missing is looked for after the version query, so the run needs an
// interpreter to talk to. The exact comparison also shows that no reason line follows here.
TEST(StartUpTest, MissingListingIsReported) {
  ScratchDir dir;
  Result result = runKorvane({.arguments = {"nosuch\\dir20", "d:\\dl20"},
                              .directory = dir.path(),
                              .environment = {kFakeComspec}});
  EXPECT_EQ(result.console, titleBlock() + listingReport("NOSUCH\\DIR20"));
  EXPECT_EQ(result.exitStatus, 1);
}

// A listing that is there but cannot be opened is no typo in its path: the report is
// followed by the reason, which for a drive that is not mapped names the variable.
TEST(StartUpTest, ListingThatCannotBeOpenedIsReportedWithItsReason) {
  struct Case {
    const char* what;
    std::vector<std::string> arguments;
    std::string shownPath;
    std::string reasonLine;
  } cases[] = {
      {"the usage text's example, drive C: not mapped",
       {"C:\\PCB\\MAIN\\DIR20", "D:\\DL20"},
       "C:\\PCB\\MAIN\\DIR20",
       "opening C:\\PCB\\MAIN\\DIR20: drive C: is not mapped (KORVANE_DRIVE_C is not "
       "set)"},
      {"listing and disk directory on drive Q:, not mapped",
       {"Q:\\PCB\\DIR20", "Q:\\DL20"},
       "Q:\\PCB\\DIR20",
       "opening Q:\\PCB\\DIR20: drive Q: is not mapped (KORVANE_DRIVE_Q is not set)"},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    // Both names exist in the working directory, so a run that dropped the unmapped drive letter
    // and used the last part of the path would find a listing and not print the report.
    dir.write("DIR20", "DEMO.ZIP\r\n");
    dir.folder("DL20");
    Result result = runKorvane({.arguments = c.arguments, .directory = dir.path()});
    EXPECT_EQ(result.console,
              titleBlock() + listingReport(c.shownPath) + consoleLines({c.reasonLine}))
        << c.what;
    EXPECT_EQ(result.exitStatus, 1) << c.what;
    EXPECT_EQ(dir.read("DIR20"), "DEMO.ZIP\r\n") << c.what;
    EXPECT_EQ(dir.list(), (std::vector<std::string>{"DIR20", "DL20"})) << c.what;
  }
}

TEST(StartUpTest, ListingOpenWithoutADescriptorLeftIsReportedWithItsReason) {
  if (kSanitizedBuild) GTEST_SKIP() << "the sanitizers need descriptors of their own";
  ScratchDir dir;
  dir.write("DIR20", "DEMO.ZIP\r\n");
  dir.folder("DL20");
  // A limit of 5 allows descriptors 0 to 4: the three standard streams and two more. The run
  // starts, but the listing cannot be opened once those are taken.
  Result result = runKorvane({.arguments = {"DIR20", "DL20"},
                              .directory = dir.path(),
                              .wrapper = {"prlimit", "--nofile=5"}});
  EXPECT_EQ(result.console, titleBlock() + listingReport("DIR20") +
                                consoleLines({"opening DIR20: Too many open files"}));
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(dir.read("DIR20"), "DEMO.ZIP\r\n");
}

// A folder in the listing's place gets the plain report, with no reason line after it, just like a
// missing file.
TEST(StartUpTest, ListingThatIsADirectoryIsReported) {
  ScratchDir dir;
  dir.folder("DIR20");
  Result result = runKorvane({.arguments = {"DIR20", "DL20"},
                              .directory = dir.path(),
                              .environment = {kFakeComspec}});
  EXPECT_EQ(result.console, titleBlock() + listingReport("DIR20"));
}

TEST(StartUpTest, ListingThatTheRunWouldOverwriteIsRefused) {
  // One directory serves all the cases, which works because a refused run must leave it as it was.
  ScratchDir dir;
  dir.write("LISTS/DIR20.BAK", "FOO.ZIP\r\n");
  dir.write("FILELIST.TMP", "FOO.ZIP\r\n");
  dir.write("FILE_ID.DIZ", "a description\r\n");
  // The cases reach the scratch names in lower case, with either slash, through ".\", through
  // "LISTS\..\" and through a drive mapped to the working directory, so comparing the typed text
  // with a fixed name is not enough. LISTS/DIR20.TMP, VER.TMP and DESC.SDI do not exist, yet get
  // this report and not the one for a missing listing: the refusal comes first.
  struct Case {
    std::vector<std::string> arguments;
    std::vector<std::string> environment;
    std::string shownPath;
  } cases[] = {
      {{"lists\\dir20.bak", "dl20"}, {}, "LISTS\\DIR20.BAK"},
      {{"LISTS/DIR20.TMP", "DL20"}, {}, "LISTS/DIR20.TMP"},
      {{"ver.tmp", "dl20"}, {}, "VER.TMP"},
      {{".\\FILELIST.TMP", "DL20"}, {}, ".\\FILELIST.TMP"},
      {{"LISTS\\..\\FILE_ID.DIZ", "DL20"}, {}, "LISTS\\..\\FILE_ID.DIZ"},
      {{"C:\\DESC.SDI", "DL20"}, {"KORVANE_DRIVE_C=" + dir.path()}, "C:\\DESC.SDI"},
  };
  for (const Case& c : cases) {
    Result result = runKorvane({.arguments = c.arguments,
                                .directory = dir.path(),
                                .environment = c.environment});
    // No COMSPEC is set: a command run before the refusal would end in a fatal error.
    EXPECT_EQ(result.console, titleBlock() + scratchListingReport(c.shownPath))
        << c.shownPath;
    EXPECT_EQ(result.exitStatus, 1);
    // The list holds top-level names only, so LISTS stands for the backup inside it.
    EXPECT_EQ(dir.list(),
              (std::vector<std::string>{"FILELIST.TMP", "FILE_ID.DIZ", "LISTS"}))
        << c.shownPath;
  }
}

// Each setting of `variable` ends the run with a fatal error that names it and says
// what it must be, before the listing is touched or anything is made beside it.
void expectEachSettingIsRefused(const std::string& variable,
                                std::initializer_list<const char*> settings,
                                const std::string& mustBe) {
  for (const char* setting : settings) {
    // A new directory for each setting keeps what one run might leave from being blamed on the
    // next.
    ScratchDir dir;
    dir.write("DIR20", "");
    Result result = runKorvane({.arguments = {"DIR20", "DL20"},
                                .directory = dir.path(),
                                .environment = {variable + "=" + setting}});
    // The setting is quoted exactly as given, so a trailing blank, as in "2 ", shows between the
    // quotes.
    EXPECT_EQ(result.console,
              titleBlock() + std::string(1, kBell) +
                  consoleLines({"", "FATAL ERROR: " + variable + " is \"" + setting +
                                        "\": it must be " + mustBe}))
        << setting;
    EXPECT_EQ(result.exitStatus, 2) << setting;
    EXPECT_EQ(dir.list(), std::vector<std::string>{"DIR20"}) << setting;
  }
}

// The values are no number, zero, a negative, a fraction, a number with a unit and one with ten
// digits. The last, 1234567890, still fits a 32-bit int, so it has to be refused by the range
// check and not by an overflow.
TEST(StartUpTest, ABadToolTimeLimitIsAFatalErrorBeforeAnythingIsDone) {
  expectEachSettingIsRefused("KORVANE_TOOL_TIME_LIMIT",
                             {"abc", "0", "-5", "1.5", "30s", "1234567890"},
                             "the number of seconds an outside archiver may run, a "
                             "whole number from 1 to 999999999");
}

// Zero is missing from these values because it is allowed here, unlike for the time limit. 10000
// is the first number above the range, and "2 " shows that a valid number with anything after it
// is refused.
TEST(StartUpTest, ABadReadAheadSettingIsAFatalErrorBeforeAnythingIsDone) {
  expectEachSettingIsRefused("KORVANE_READ_AHEAD", {"abc", "-1", "1.5", "10000", "2 "},
                             "the most worker threads that read archives ahead, a "
                             "whole number from 0 to 9999");
}

TEST(StartUpTest, APathThatWouldLoseCharactersIsRefusedBeforeAnythingIsDone) {
  ScratchDir dir;
  // The file exists under exactly this name, so the refusal comes from the characters and not from
  // a failed search. It ends with status 1, like the other path errors.
  dir.write("dir{20}", "");
  Result result =
      runKorvane({.arguments = {"dir{20}", "files"}, .directory = dir.path()});
  EXPECT_EQ(result.console,
            titleBlock() + std::string(1, kBell) +
                consoleLines({"",
                              "ERROR! A path you specified holds characters KORVANE can "
                              "not use...",
                              "", "Path Specified: DIR{20}", "",
                              "Paths may not hold { | } ~, character 127 or characters "
                              "above 127.",
                              ""}));
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(dir.list(), std::vector<std::string>{"dir{20}"});
}

// Three spellings meet here: the file is Lists/Dir20, the argument is lower case and the console
// shows upper case. The "Building list" line is printed only once the listing has been opened, so
// finding it proves the match; the rest of the run is not compared.
TEST(StartUpTest, ListingPathIsReadAsTypedInAnyCase) {
  ScratchDir dir;
  dir.write("Lists/Dir20", "FOO.ZIP        123  01-05-96  Foo\r\n");
  Result result = runKorvane({.arguments = {"lists\\dir20", "dl20"},
                              .directory = dir.path(),
                              .environment = {kFakeComspec}});
  EXPECT_NE(result.console.find("Building list of files already in the LISTS\\DIR20 file "
                                "listing...\r\n\r\n"),
            std::string::npos)
      << result.console;
}

}  // namespace
}  // namespace korvane::e2e
