// Whole runs through the test double of the command interpreter: the console, the
// ordered command lines, and the listing, backup and scratch files afterwards.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/e2e_support.h"
#include "e2e/fake_area.h"

namespace korvane::e2e {
namespace {

using Lines = std::vector<std::string>;

// Takes a FakeArea holding a listing, a directory output and archive descriptions through a run,
// then compares the console, the recorded command lines and the files left on disk. The constants
// are the building blocks of those expectations, in the order a run goes through them: version
// query, directory capture, removal of stale files, a removal and an extraction per new archive,
// then the merge if an entry was written, and the clean-up. Commands are compared as exact text in
// exact order, so a changed blank or a swapped step fails. The DOS path C:\PCB\MAIN is the folder
// c/PCB/MAIN inside the area.
const std::string kOldListing =
    "FOO.ZIP        123456  01-05-96  Sample archive of utilities\r\n"
    "                               | for the example listing\r\n";
const std::string kDemoDiz = "DEMO TOOL 1.0\r\nConverts text files\r\nEasy to use\r\n";
// The entry that kDemoDiz must turn into. Name, size and date fill 33 columns, and a continuation
// line fills the same width with blanks, a bar and a blank, so the texts line up.
const std::string kDemoEntry =
    "DEMO.ZIP       123456  01-05-96  DEMO TOOL 1.0\r\n"
    "                               | Converts text files\r\n"
    "                               | Easy to use\r\n";

// None of these lines names an archive, so the run has to pass over them without a console line.
// Each still costs one poll of the keyboard, which matters to the tests that send keys.
const Lines kDirHeading = {" Volume in drive D is FILES", " Directory of D:\\DL20", "",
                           ".            <DIR>        01-05-96  10:15p",
                           "..           <DIR>        01-05-96  10:15p"};
// The total matches the two archives of SetUp: 123,456 + 870 = 124,326.
const Lines kDirSummary = {"        2 file(s)        124,326 bytes",
                           "                     12,345,678 bytes free"};

Lines directoryOf(const Lines& files) {
  Lines lines = kDirHeading;
  lines.insert(lines.end(), files.begin(), files.end());
  lines.insert(lines.end(), kDirSummary.begin(), kDirSummary.end());
  return lines;
}

// Done once, before the first directory line is handled. DEL does not remove a hidden, read-only
// or system file, so ATTRIB clears those attributes and a second DEL takes whatever the first one
// left.
const Lines kStaleRemovals = {
    "IF EXIST FILE_ID.DIZ DEL FILE_ID.DIZ >NUL",
    "IF EXIST FILE_ID.DIZ ATTRIB -H -R -S FILE_ID.DIZ >NUL",
    "IF EXIST FILE_ID.DIZ DEL FILE_ID.DIZ >NUL",
    "IF EXIST DESC.SDI DEL DESC.SDI >NUL",
    "IF EXIST DESC.SDI ATTRIB -H -R -S DESC.SDI >NUL",
    "IF EXIST DESC.SDI DEL DESC.SDI >NUL",
};
// Comes before each extraction, so that a description left by one archive is not taken for the
// next one's, and again after a description has been imported.
const Lines kDescriptionRemovals = {"IF EXIST FILE_ID.DIZ DEL FILE_ID.DIZ >NUL",
                                    "IF EXIST DESC.SDI DEL DESC.SDI >NUL"};
const Lines k4DosDescriptionRemovals = {"IF EXIST FILE_ID.DIZ *DEL/QYZ FILE_ID.DIZ >NUL",
                                        "IF EXIST DESC.SDI *DEL/QYZ DESC.SDI >NUL"};
// The order protects the listing: the backup is made before the listing is deleted, and the new
// listing is joined from the backup and the scratch output. Between the DEL and the end of the
// second COPY, the backup is the only whole copy of the old entries.
const Lines kMerge = {
    "IF EXIST C:\\PCB\\MAIN\\DIR20.BAK DEL C:\\PCB\\MAIN\\DIR20.BAK>NUL",
    "COPY C:\\PCB\\MAIN\\DIR20 C:\\PCB\\MAIN\\DIR20.BAK>NUL",
    "IF EXIST C:\\PCB\\MAIN\\DIR20 DEL C:\\PCB\\MAIN\\DIR20>NUL",
    "COPY C:\\PCB\\MAIN\\DIR20.BAK + C:\\PCB\\MAIN\\DIR20.TMP C:\\PCB\\MAIN\\DIR20>NUL",
    "IF EXIST C:\\PCB\\MAIN\\DIR20.MRG DEL C:\\PCB\\MAIN\\DIR20.MRG>NUL",
};
// Runs after a merge, after a run with nothing to add and after an abort by ESC. ATTRIB comes
// first here, so one DEL for each description file is enough.
const Lines kCleanUp = {
    "IF EXIST C:\\PCB\\MAIN\\DIR20.TMP DEL C:\\PCB\\MAIN\\DIR20.TMP >NUL",
    "IF EXIST FILELIST.TMP DEL FILELIST.TMP >NUL",
    "IF EXIST FILE_ID.DIZ ATTRIB -H -R -S FILE_ID.DIZ >NUL",
    "IF EXIST FILE_ID.DIZ DEL FILE_ID.DIZ >NUL",
    "IF EXIST DESC.SDI ATTRIB -H -R -S DESC.SDI >NUL",
    "IF EXIST DESC.SDI DEL DESC.SDI >NUL",
};

// Joins the parts in the order given and keeps repeats, which are expected: the same removals come
// back for each archive.
Lines concat(std::initializer_list<Lines> parts) {
  Lines all;
  for (const Lines& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

const std::string kBuilding = consoleLines(
    {"Building list of files already in the C:\\PCB\\MAIN\\DIR20 file listing...", ""});
const std::string kWorking =
    consoleLines({"*** Working ***  Press <ESC> to ABORT processing at any time...", ""});
const std::string kMerging =
    consoleLines({"", "Making Backup and appending new file descriptions...", "",
                  "Cleaning house..."});
// Takes the place of kMerging when no entry was written, so a test that finds one of the two knows
// whether a merge was announced.
const std::string kNothingToDo =
    consoleLines({"", "No modifications neccesary...", "", "Cleaning house..."});
// Starts with the bell and a line end, so it can follow a finished line or break off a progress
// line that has no status yet.
const std::string kEscAbort =
    std::string(1, kBell) +
    consoleLines({"", "<ESC> Pressed - Program ABORTED! - Changes lost...", "", "",
                  "Cleaning house..."});

class WholeRunTest : public testing::Test {
 protected:
  void SetUp() override {
    area_.writeListing(kOldListing);
    // One archive with a description and one without, so a plain run adds one entry and skips one
    // archive.
    area_.setDirectory(directoryOf({plainDirLine("DEMO", "ZIP", "123456", "01-05-96"),
                                    plainDirLine("OLD", "ARJ", "870", "12-31-95")}));
    area_.addDescription("DEMO.ZIP", "FILE_ID.DIZ", kDemoDiz);
  }

  FakeArea area_;
};

TEST_F(WholeRunTest, TwoNewArchivesOneWithADescription) {
  Result result = area_.run({"C:\\PCB\\MAIN\\DIR20", "D:\\DL20"});
  EXPECT_EQ(
      result.console,
      titleBlock() + kBuilding + kWorking +
          consoleLines({"Working on DEMO.ZIP...     Searching... FILE_ID.DIZ found...  "
                        "     SUCCESSFUL",
                        "Working on OLD.ARJ...      Searching... No descriptions "
                        "found...   SKIPPED"}) +
          kMerging);
  EXPECT_EQ(result.exitStatus, 0);
  // kDescriptionRemovals stands twice in a row because the first follows the import from DEMO.ZIP
  // and the second precedes the extraction from OLD.ARJ. Nothing was found in OLD.ARJ, so no
  // removal follows it and the merge comes next.
  EXPECT_EQ(area_.commands(),
            concat({{"VER >VER.TMP", "IF EXIST VER.TMP DEL VER.TMP >NUL",
                     "DIR D:\\DL20\\ >FILELIST.TMP"},
                    kStaleRemovals,
                    kDescriptionRemovals,
                    {"PKUNZIP -O D:\\DL20\\DEMO.ZIP FILE_ID.DIZ DESC.SDI >NUL"},
                    kDescriptionRemovals,
                    kDescriptionRemovals,
                    {"ARJ E D:\\DL20\\OLD.ARJ FILE_ID.DIZ DESC.SDI >NUL"},
                    kMerge,
                    kCleanUp}));
  EXPECT_EQ(area_.listing(), kOldListing + kDemoEntry);
  EXPECT_EQ(area_.backup(), kOldListing);
  EXPECT_FALSE(area_.dir().exists("c/PCB/MAIN/DIR20.TMP"));
  EXPECT_TRUE(area_.workFiles().empty());
}

TEST_F(WholeRunTest, VerboseShowsTheDescriptionBetweenRules) {
  Result result = area_.run({"C:\\PCB\\MAIN\\DIR20", "D:\\DL20", "-V"});
  // With -V the description between two rules replaces the word SUCCESSFUL, and a summary follows
  // the clean-up. The heading and summary lines of the directory do not count as ignored: that
  // number stays 0.
  EXPECT_EQ(
      result.console,
      titleBlock() + kBuilding + kWorking +
          "Working on DEMO.ZIP...     Searching... FILE_ID.DIZ found...       \r\n" +
          consoleLines({rule(79), "DEMO TOOL 1.0", "Converts text files", "Easy to use",
                        rule(79),
                        "Working on OLD.ARJ...      Searching... No descriptions "
                        "found...   SKIPPED"}) +
          kMerging +
          consoleLines(
              {"", "Summary: 1 added, 1 skipped (1 no-description), 0 ignored"}));
  EXPECT_EQ(area_.listing(), kOldListing + kDemoEntry);
}

// The text beside the file name counts as the first line, so a limit of 2 leaves one continuation
// line and drops "Easy to use".
TEST_F(WholeRunTest, LineLimitAppliesToTheEntry) {
  area_.run({"C:\\PCB\\MAIN\\DIR20", "D:\\DL20", "2"});
  EXPECT_EQ(area_.listing(),
            kOldListing +
                "DEMO.ZIP       123456  01-05-96  DEMO TOOL 1.0\r\n"
                "                               | Converts text files\r\n");
}

TEST_F(WholeRunTest, EarlierBackupIsReplaced) {
  area_.dir().write("c/PCB/MAIN/DIR20.BAK", "an older generation\r\n");
  area_.run({"C:\\PCB\\MAIN\\DIR20", "D:\\DL20"});
  EXPECT_EQ(area_.backup(), kOldListing);
  EXPECT_EQ(area_.listing(), kOldListing + kDemoEntry);
}

TEST_F(WholeRunTest, DescSdiServesWhenThereIsNoFileIdDiz) {
  area_.addDescription("OLD.ARJ", "DESC.SDI", "Old tool\r\n");
  Result result = area_.run({"C:\\PCB\\MAIN\\DIR20", "D:\\DL20"});
  // The status starts 27 characters after "Searching... ": "DESC.SDI found..." has 17 and gets 10
  // blanks, "FILE_ID.DIZ found..." has 20 and gets 7.
  EXPECT_NE(
      result.console.find("Working on OLD.ARJ...      Searching... DESC.SDI found...  "
                          "        SUCCESSFUL\r\n"),
      std::string::npos)
      << result.console;
  // The size is right-aligned: 870 ends in the same column as 123456 in the entry above it.
  EXPECT_EQ(area_.listing(),
            kOldListing + kDemoEntry + "OLD.ARJ           870  12-31-95  Old tool\r\n");
}

TEST_F(WholeRunTest, NothingNewLeavesListingAndBackupAlone) {
  // Only the name decides whether an archive is already listed. demo.zip differs in case, size and
  // date, and OLD.ARJ stands alone on its line, yet both count.
  area_.writeListing(
      kOldListing + "demo.zip          1  01-01-96  Listed in lower case\r\nOLD.ARJ\r\n");
  area_.dir().write("c/PCB/MAIN/DIR20.BAK", "an older generation\r\n");
  Result result = area_.run({"C:\\PCB\\MAIN\\DIR20", "D:\\DL20"});
  EXPECT_EQ(result.console, titleBlock() + kBuilding + kWorking + kNothingToDo);
  // With both names known there is no extraction, no removal for an archive and no kMerge, which
  // is why the older backup survives.
  EXPECT_EQ(area_.commands(),
            concat({{"VER >VER.TMP", "IF EXIST VER.TMP DEL VER.TMP >NUL",
                     "DIR D:\\DL20\\ >FILELIST.TMP"},
                    kStaleRemovals,
                    kCleanUp}));
  EXPECT_EQ(area_.backup(), "an older generation\r\n");
  EXPECT_TRUE(area_.workFiles().empty());
}

TEST_F(WholeRunTest, ArchiveWithAnEmptyDescriptionGetsNoEntry) {
  // Blank lines and a Ctrl-Z, the DOS end-of-file mark, leave no text for an entry. The file was
  // found all the same, so the console says SUCCESSFUL.
  area_.addDescription("OLD.ARJ", "FILE_ID.DIZ", "\r\n  \r\n\x1a");
  // DEMO.ZIP is listed beforehand; otherwise its entry would cause a merge and hide that OLD.ARJ
  // added nothing.
  area_.writeListing(kOldListing + "DEMO.ZIP\r\n");
  Result result = area_.run({"C:\\PCB\\MAIN\\DIR20", "D:\\DL20"});
  EXPECT_NE(
      result.console.find("Working on OLD.ARJ...      Searching... FILE_ID.DIZ found..."
                          "       SUCCESSFUL\r\n" +
                          kNothingToDo),
      std::string::npos)
      << result.console;
}

// At most 1 MiB of a description is read, as the manual says: the interpreter here
// extracts the whole member, so the bound is the reader's. A line that begins three
// bytes before the bound keeps its first three characters; one that begins at the
// bound is never read, and the description holds nothing.
TEST_F(WholeRunTest, ADescriptionIsReadUpToOneMebibyte) {
  constexpr std::size_t kMebibyte = 1024 * 1024;
  const struct {
    std::size_t blankLines;
    std::string added;
  } cases[] = {
      {kMebibyte - 3, "DEMO.ZIP       123456  01-05-96  ABC\r\n"},
      {kMebibyte, ""},
  };
  area_.setDirectory(directoryOf({plainDirLine("DEMO", "ZIP", "123456", "01-05-96")}));
  for (const auto& c : cases) {
    // Puts the old listing back, since the first case adds DEMO.ZIP and the second would then pass
    // over it as known.
    area_.writeListing(kOldListing);
    area_.addDescription("DEMO.ZIP", "FILE_ID.DIZ",
                         std::string(c.blankLines, '\n') + "ABCDEF\r\n");
    Result result = area_.run({"C:\\PCB\\MAIN\\DIR20", "D:\\DL20"});
    EXPECT_EQ(result.exitStatus, 0) << c.blankLines;
    EXPECT_NE(result.console.find(progress("DEMO.ZIP") +
                                  "FILE_ID.DIZ found...       SUCCESSFUL\r\n" +
                                  (c.added.empty() ? kNothingToDo : kMerging)),
              std::string::npos)
        << c.blankLines << "\n"
        << result.console;
    EXPECT_EQ(area_.listing(), kOldListing + c.added) << c.blankLines;
  }
}

TEST_F(WholeRunTest, EscBeforeTheFirstPass) {
  // The key is already waiting at the first poll, so the run stops before it handles a directory
  // line. The stale files are gone by then and the clean-up still runs, but no archiver is
  // started.
  Result result = area_.run({"C:\\PCB\\MAIN\\DIR20", "D:\\DL20"}, "\x1b");
  EXPECT_EQ(result.console, titleBlock() + kBuilding + kWorking + kEscAbort);
  EXPECT_EQ(result.exitStatus, 3);
  EXPECT_EQ(area_.commands(),
            concat({{"VER >VER.TMP", "IF EXIST VER.TMP DEL VER.TMP >NUL",
                     "DIR D:\\DL20\\ >FILELIST.TMP"},
                    kStaleRemovals,
                    kCleanUp}));
  EXPECT_EQ(area_.listing(), kOldListing);
  EXPECT_FALSE(area_.dir().exists("c/PCB/MAIN/DIR20.BAK"));
  EXPECT_FALSE(area_.dir().exists("c/PCB/MAIN/DIR20.TMP"));
  EXPECT_TRUE(area_.workFiles().empty());
}

TEST_F(WholeRunTest, EscDuringAnImport) {
  // The archive stands on the first line; every pass polls once, rejected lines too.
  area_.setDirectory({plainDirLine("DEMO", "ZIP", "123456", "01-05-96")});
  // The poll for the first directory line takes "x", which has no effect, and DEMO.ZIP is
  // extracted. The next poll comes during the import and takes the ESC, so the abort text follows
  // "found..." where SUCCESSFUL would have stood.
  Result result = area_.run({"C:\\PCB\\MAIN\\DIR20", "D:\\DL20"}, "x\x1b");
  EXPECT_EQ(result.console,
            titleBlock() + kBuilding + kWorking +
                "Working on DEMO.ZIP...     Searching... FILE_ID.DIZ found...       " +
                kEscAbort);
  // The abort skips the removal after the import, so the extracted FILE_ID.DIZ is left for
  // kCleanUp to delete.
  EXPECT_EQ(area_.commands(),
            concat({{"VER >VER.TMP", "IF EXIST VER.TMP DEL VER.TMP >NUL",
                     "DIR D:\\DL20\\ >FILELIST.TMP"},
                    kStaleRemovals,
                    kDescriptionRemovals,
                    {"PKUNZIP -O D:\\DL20\\DEMO.ZIP FILE_ID.DIZ DESC.SDI >NUL"},
                    kCleanUp}));
  EXPECT_EQ(area_.listing(), kOldListing);
  EXPECT_TRUE(area_.workFiles().empty());
}

TEST_F(WholeRunTest, VersionFailureAssumesPlainDos) {
  const std::string report =
      std::string(1, kBell) +
      consoleLines({"", "ERROR! Could not determine version of operating system.", "",
                    "Will assume typical MS-DOS environment.", ""});
  for (bool noFile : {true, false}) {
    // Each case has an area of its own, not area_, so that commands().at(1) is the second command
    // of this very run.
    FakeArea area;
    area.writeListing(kOldListing);
    if (noFile) {
      area.setNoVersionFile();
    } else {
      area.setVersion("\r\n");  // one line only
    }
    area.setDirectory({plainDirLine("DEMO", "ZIP", "123456", "01-05-96")});
    area.addDescription("DEMO.ZIP", "FILE_ID.DIZ", kDemoDiz);
    Result result = area.run({"C:\\PCB\\MAIN\\DIR20", "D:\\DL20"});
    // Only the start of the console is compared: the report has to stand between the title and the
    // "Building list" line. The listing check below shows that the run then carries on as usual.
    EXPECT_EQ(
        result.console.substr(0, titleBlock().size() + report.size() + kBuilding.size()),
        titleBlock() + report + kBuilding)
        << noFile;
    EXPECT_EQ(area.commands().at(1), "IF EXIST VER.TMP DEL VER.TMP >NUL") << noFile;
    EXPECT_EQ(area.listing(), kOldListing + kDemoEntry) << noFile;
    EXPECT_TRUE(area.workFiles().empty()) << noFile;
  }
}

TEST_F(WholeRunTest, MissingListingStopsBeforeTheDirectoryIsCaptured) {
  Result result = area_.run({"C:\\PCB\\MAIN\\NOSUCH", "D:\\DL20"});
  EXPECT_EQ(
      result.console,
      titleBlock() + std::string(1, kBell) +
          consoleLines(
              {"", "ERROR! Could not open the PCBoard File Listing you specified...", "",
               "Listing Specified: C:\\PCB\\MAIN\\NOSUCH", "",
               "Please make sure the path\\filename is correct and run again...", ""}));
  EXPECT_EQ(result.exitStatus, 1);
  // The version query precedes the opening of the listing, and the directory capture would follow
  // it. VER.TMP is deleted at once, so this early end leaves no work file.
  EXPECT_EQ(area_.commands(),
            (Lines{"VER >VER.TMP", "IF EXIST VER.TMP DEL VER.TMP >NUL"}));
  EXPECT_TRUE(area_.workFiles().empty());
}

TEST_F(WholeRunTest, ScratchOutputThatCannotBeOpenedLeavesFileListBehind) {
  // A folder with the name of the scratch output makes opening it fail, although the listing
  // itself can be read.
  area_.dir().folder("c/PCB/MAIN/DIR20.TMP");
  Result result = area_.run({"C:\\PCB\\MAIN\\DIR20", "D:\\DL20"});
  EXPECT_EQ(result.console,
            titleBlock() + kBuilding + std::string(1, kBell) +
                consoleLines(
                    {"", "ERROR! Could not open temporary output file for processing...",
                     "", "Temporary File: C:\\PCB\\MAIN\\DIR20.TMP",
                     "opening C:\\PCB\\MAIN\\DIR20.TMP (" + area_.dir().path() +
                         "/c/PCB/MAIN/DIR20.TMP): not a regular file",
                     "", "Please try to correct the problem and run again...", ""}));
  EXPECT_EQ(result.exitStatus, 1);
  // The output is opened after the directory capture, and this error ends the run without the
  // clean-up, so FILELIST.TMP stays. VER.TMP was already removed at the start.
  EXPECT_EQ(area_.workFiles(), (Lines{"FILELIST.TMP"}));
  EXPECT_EQ(area_.listing(), kOldListing);
}

}  // namespace
}  // namespace korvane::e2e
