// A run touches only its own files: the backup and the scratch output are made beside
// the listing from its own name, names that match more than one file in letter case
// are refused before any work, and an archive whose name the listing cannot hold is
// never written. Each case is a tree with one archive, ONE.ZIP, and a run on it.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "e2e/e2e_support.h"

namespace korvane::e2e {
namespace {

using Lines = std::vector<std::string>;

// Has the columns that entry() builds, with the size ending at column 21. LISTED.ZIP is not among
// the files a case creates, so its line also shows that a run keeps entries whose archive is not
// on the disk.
const std::string kOldListing = "LISTED.ZIP        201  12-01-96  Already listed\r\n";

// Cases name the fields they set, which C++ allows only in the order of declaration. A field left
// out keeps its default: status 0, one run and nothing to check for an empty list.
struct Case {
  const char* what;
  Lines listings;  // written with the old listing's text
  // May be left empty. It runs last in make, so it can rely on the listings and on Files/ONE.ZIP.
  std::function<void(ScratchDir&)> setUp;
  std::string directory;  // the program's current directory
  Lines arguments;
  int status = 0;
  Lines console;  // texts the console holds, each in one piece
  // The names must be written in the order ScratchDir::list sorts them, capitals before small
  // letters: LIST, Work, list. The list has to be complete, since one extra file such as a
  // forgotten DIR20.TMP fails the comparison.
  std::vector<std::pair<std::string, Lines>> folders;  // what each holds afterwards
  Lines withEntry;     // listings that get ONE.ZIP's entry
  Lines unchanged;     // listings that keep the old text
  // From the second run on, the program must also report that there was nothing to change.
  int runs = 1;        // the same run again changes nothing
  Lines notInConsole;  // texts the console must not hold
  std::vector<std::pair<std::string, std::string>> contents;  // files and their bytes
};

class IntegrityTest : public testing::Test {
 protected:
  // ONE.ZIP is made once for each test and copied into the tree of each case. zip runs inside src
  // so that the member has no folder in its name.
  void SetUp() override {
    one_.write("src/FILE_ID.DIZ", "One\r\n");
    runTool({"zip", "-q", "-X", one_.path() + "/ONE.ZIP", "FILE_ID.DIZ"},
            one_.path() + "/src");
  }

  // The tree of a case: Files holds ONE.ZIP, Area/Work is the usual current directory.
  void make(ScratchDir& dir, const Case& c) const {
    dir.folder("Area/Work");
    dir.folder("Files");
    std::filesystem::copy_file(one_.path() + "/ONE.ZIP", dir.path() + "/Files/ONE.ZIP");
    // The copy has the time it was made; entry() expects the fifth of January 1996, so the date is
    // set here.
    dir.setDate("Files/ONE.ZIP", 1996, 1, 5);
    for (const std::string& listing : c.listings) dir.write(listing, kOldListing);
    if (c.setUp) c.setUp(dir);
  }

  // The line a run is expected to add for ONE.ZIP. The size is taken from the real file, since it
  // depends on what zip writes, and is set flush right in 8 columns after the 13 of the name. A
  // size of 150, for example, gets 5 spaces in front and ends at column 21.
  std::string entry() const {
    std::string digits =
        std::to_string(std::filesystem::file_size(one_.path() + "/ONE.ZIP"));
    return "ONE.ZIP      " + std::string(8 - digits.size(), ' ') + digits +
           "  01-05-96  One\r\n";
  }

  // Makes the tree once and runs the program `runs` times in it. Status and console are checked
  // after each run, while folders and file contents are checked once after the last, so they show
  // the sum of all the runs.
  void check(const Case& c) {
    ScratchDir dir;
    make(dir, c);
    for (int run = 0; run < c.runs; ++run) {
      Result result = runKorvane(
          {.arguments = c.arguments, .directory = dir.path() + "/" + c.directory});
      EXPECT_EQ(result.exitStatus, c.status) << c.what << "\n" << result.console;
      // These texts are wanted from every run, so a case with several runs can only name messages
      // that come back each time.
      for (const std::string& text : c.console) {
        EXPECT_NE(result.console.find(text), std::string::npos)
            << c.what << ": " << text << "\n"
            << result.console;
      }
      for (const std::string& text : c.notInConsole) {
        EXPECT_EQ(result.console.find(text), std::string::npos)
            << c.what << ": " << text << "\n"
            << result.console;
      }
      if (run > 0) {
        EXPECT_NE(result.console.find("No modifications neccesary..."), std::string::npos)
            << c.what << "\n"
            << result.console;
      }
    }
    for (const auto& [folder, names] : c.folders) {
      EXPECT_EQ(dir.list(folder), names) << c.what << ": " << folder;
    }
    for (const std::string& listing : c.withEntry) {
      // The whole file is compared, so an entry added twice by repeated runs, or old text that was
      // changed, fails here.
      EXPECT_EQ(dir.read(listing), kOldListing + entry()) << c.what << ": " << listing;
    }
    // Also used for a backup, as with DIR.BAK below: a copy of the listing from before the merge
    // holds just the old text.
    for (const std::string& listing : c.unchanged) {
      EXPECT_EQ(dir.read(listing), kOldListing) << c.what << ": " << listing;
    }
    for (const auto& [file, bytes] : c.contents) {
      EXPECT_EQ(dir.read(file), bytes) << c.what << ": " << file;
    }
  }

  // Kept apart from the tree of a case, so that src never shows up in the folders a case lists.
  TempDirectory one_;
};

// Needs Files/ONE.ZIP in place, and a name not yet taken, since copy_file throws when the target
// exists. The copy gets the same date as ONE.ZIP, so the two differ in name only.
void copyOne(ScratchDir& dir, const std::string& name) {
  std::filesystem::copy_file(dir.path() + "/Files/ONE.ZIP",
                             dir.path() + "/Files/" + name);
  dir.setDate("Files/" + name, 1996, 1, 5);
}

TEST_F(IntegrityTest, TheBackupIsMadeBesideTheListingFromItsOwnName) {
  // The arguments are in small letters while the files have capitals, so each case also goes
  // through the search without regard to case. An extension gives way to BAK, as DIR1.LST makes
  // DIR1.BAK, and a name without one gets it added, as L makes L.BAK. The dot in sub.d belongs to
  // the folder and must not be taken for an extension. An empty Area/Work shows that nothing was
  // put in the current directory instead.
  const Case cases[] = {
      {.what = "./L",
       .listings = {"Area/L"},
       .directory = "Area",
       .arguments = {"./l", "../files"},
       .folders = {{"Area", {"L", "L.BAK", "Work"}}},
       .withEntry = {"Area/L"}},
      {.what = "../L",
       .listings = {"Area/L"},
       .directory = "Area/Work",
       .arguments = {"../l", "../../files"},
       .folders = {{"Area", {"L", "L.BAK", "Work"}},
                   {"Area/Work", {}},
                   {"", {"Area", "Files"}}},
       .withEntry = {"Area/L"}},
      {.what = "..\\L",
       .listings = {"Area/L"},
       .directory = "Area/Work",
       .arguments = {"..\\l", "..\\..\\files"},
       .folders = {{"Area", {"L", "L.BAK", "Work"}}, {"Area/Work", {}}},
       .withEntry = {"Area/L"}},
      {.what = "sub.d/L",
       .listings = {"Area/sub.d/L"},
       .directory = "Area",
       .arguments = {"sub.d/l", "../files"},
       .folders = {{"Area", {"Work", "sub.d"}}, {"Area/sub.d", {"L", "L.BAK"}}},
       .withEntry = {"Area/sub.d/L"}},
      {.what = "DIR1.LST",
       .listings = {"Area/DIR1.LST"},
       .directory = "Area/Work",
       .arguments = {"../dir1.lst", "../../files"},
       .folders = {{"Area", {"DIR1.BAK", "DIR1.LST", "Work"}}},
       .withEntry = {"Area/DIR1.LST"}},
      {.what = "two listings of two folders from one directory",
       .listings = {"Area/D1", "Area/sub/D2"},
       .directory = "Area/Work",
       .arguments = {"../d1", "../../files"},
       .folders = {{"Area", {"D1", "D1.BAK", "Work", "sub"}}, {"Area/Work", {}}},
       .withEntry = {"Area/D1"},
       .unchanged = {"Area/sub/D2"}},
  };
  for (const Case& c : cases) check(c);
}

TEST_F(IntegrityTest, NamesThatMatchMoreThanOneFileInLetterCaseAreRefused) {
  // These trees need a file system that tells letter case apart, or the two names would be one
  // file. The refusal is shown by status 1 and unchanged listings, and where folders are listed,
  // by the lack of a new backup or scratch file. The last case is the counterpart: DIR20.LST is a
  // different name, so the run goes on and adds its entry.
  const Case cases[] = {
      {.what = "the listing",
       .listings = {"Area/list", "Area/LIST"},
       .directory = "Area/Work",
       .arguments = {"../list", "../../files"},
       .status = 1,
       .console = {"ERROR! More than one file matches a path you specified in letter "
                   "case...\r\n\r\nPath Specified: ../LIST\r\nCandidate: ../LIST\r\n"
                   "Candidate: ../list\r\n"},
       .folders = {{"Area", {"LIST", "Work", "list"}}, {"Area/Work", {}}},
       .unchanged = {"Area/list", "Area/LIST"}},
      {.what = "the backup",
       .listings = {"Area/DIR20"},
       .setUp =
           [](ScratchDir& dir) {
             // One of the two is spelled exactly as the program asks for it, DIR20.BAK, and the
             // run is refused all the same: an exact match does not settle the choice.
             dir.write("Area/dir20.bak", "one");
             dir.write("Area/DIR20.BAK", "two");
           },
       .directory = "Area/Work",
       .arguments = {"../dir20", "../../files"},
       .status = 1,
       .console = {"Path Specified: ../DIR20.BAK\r\nCandidate: ../DIR20.BAK\r\n"
                   "Candidate: ../dir20.bak\r\n"},
       .folders = {{"Area", {"DIR20", "DIR20.BAK", "Work", "dir20.bak"}}},
       .unchanged = {"Area/DIR20"}},
      {.what = "the scratch output",
       .listings = {"Area/DIR20"},
       .setUp =
           [](ScratchDir& dir) {
             // Here neither name is spelled DIR20.TMP; both match it only without regard to case.
             dir.write("Area/Dir20.tmp", "one");
             dir.write("Area/dir20.TMP", "two");
           },
       .directory = "Area/Work",
       .arguments = {"../dir20", "../../files"},
       .status = 1,
       .console = {"Candidate: ../Dir20.tmp\r\nCandidate: ../dir20.TMP\r\n"},
       .unchanged = {"Area/DIR20"}},
      {.what = "a folder of the disk directory",
       .listings = {"Area/DIR20"},
       .setUp = [](ScratchDir& dir) { dir.folder("files"); },
       .directory = "Area/Work",
       .arguments = {"../dir20", "../../files"},
       .status = 1,
       .console = {"Path Specified: ../../FILES\\\r\nCandidate: ../../Files\r\n"
                   "Candidate: ../../files\r\n"},
       .folders = {{"Area", {"DIR20", "Work"}}},
       .unchanged = {"Area/DIR20"}},
      {.what = "one name in capitals and one file beside it is no twin",
       .listings = {"Area/DIR20"},
       .setUp = [](ScratchDir& dir) { dir.write("Area/DIR20.LST", "other"); },
       .directory = "Area/Work",
       .arguments = {"../dir20", "../../files"},
       .withEntry = {"Area/DIR20"}},
  };
  for (const Case& c : cases) check(c);
}

// DIR.A, DIR.B and DIR all make DIR.BAK and DIR.TMP: the sysop is told, and the
// marker of the merge says whose the backup is, so that a recovery puts back only its
// own listing's and no run overwrites the text of another that an interrupted run lost.
TEST_F(IntegrityTest, ListingsWhoseBackupNamesCoincideNeverMix) {
  // Differs from kOldListing, so that a backup overwritten with the text of another listing is
  // noticed when its bytes are compared.
  const std::string other = "PRIVATE.ZIP       1  01-01-96  Only in DIR.A\r\n";
  // The first two cases only warn and go on with status 0. DIRT is there because it begins like
  // DIR but makes DIRT.BAK, so the note must not name it. The other three start from a merge of
  // DIR.A or DIR.B's neighbour cut short, and the name in DIR.MRG decides whether the backup may
  // be used.
  const Case cases[] = {
      {.what = "DIR.A beside DIR.B",
       .listings = {"Area/DIR.A", "Area/DIR.B"},
       .directory = "Area/Work",
       .arguments = {"../dir.a", "../../files"},
       .console = {"Note: DIR.B makes the backup DIR.BAK too; rename one to keep their "
                   "backups apart\r\n"},
       .folders = {{"Area", {"DIR.A", "DIR.B", "DIR.BAK", "Work"}}},
       .withEntry = {"Area/DIR.A"},
       .unchanged = {"Area/DIR.B", "Area/DIR.BAK"}},
      {.what = "DIR beside DIR.A and DIR.TXT",
       .listings = {"Area/DIR", "Area/DIR.A", "Area/DIR.TXT", "Area/DIRT"},
       .directory = "Area/Work",
       .arguments = {"../dir", "../../files"},
       .console = {"Note: DIR.A, DIR.TXT make the backup DIR.BAK too"},
       .withEntry = {"Area/DIR"}},
      {.what = "the lost DIR.A's backup is not DIR.B's",
       .listings = {"Area/DIR.B"},
       .setUp =
           [other](ScratchDir& dir) {
             // DIR.A itself is not written: its text is left in the backup alone. A run on DIR.B
             // would replace that backup with its own, so it has to stop and leave all three files
             // for a later run on DIR.A.
             dir.write("Area/DIR.BAK", other);
             dir.write("Area/DIR.TMP", "an entry of DIR.A\r\n");
             // The marker holds the name of the listing the backup was made from, without a folder
             // and ended by CR LF.
             dir.write("Area/DIR.MRG", "DIR.A\r\n");
           },
       .directory = "Area/Work",
       .arguments = {"../dir.b", "../../files"},
       .status = 2,
       .console = {"FATAL ERROR: the backup ../DIR.BAK holds ../DIR.A, lost to an "
                   "interrupted run"},
       .folders = {{"Area", {"DIR.B", "DIR.BAK", "DIR.MRG", "DIR.TMP", "Work"}}},
       .unchanged = {"Area/DIR.B"},
       .contents = {{"Area/DIR.BAK", other}}},
      {.what = "DIR.B lost, and the backup is DIR.A's",
       .setUp =
           [other](ScratchDir& dir) {
             // This time the listing asked for is the missing one. The backup has the right name
             // for DIR.B, but the marker says DIR.A, so restoring it would give DIR.B the entries
             // of another listing.
             dir.write("Area/DIR.A", kOldListing);
             dir.write("Area/DIR.BAK", other);
             dir.write("Area/DIR.TMP", "an entry of DIR.A\r\n");
             dir.write("Area/DIR.MRG", "DIR.A\r\n");
           },
       .directory = "Area/Work",
       .arguments = {"../dir.b", "../../files"},
       .status = 2,
       .console = {"../DIR.B is missing, and the backup ../DIR.BAK was made from DIR.A"},
       .folders = {{"Area", {"DIR.A", "DIR.BAK", "DIR.MRG", "DIR.TMP", "Work"}}},
       .unchanged = {"Area/DIR.A"},
       .contents = {{"Area/DIR.BAK", other}}},
      {.what = "DIR.A lost, and the backup is its own",
       .setUp =
           [](ScratchDir& dir) {
             dir.write("Area/DIR.B", kOldListing);
             dir.write("Area/DIR.BAK", kOldListing);
             // The scratch output was cut off in the middle. The check for the old text plus one
             // entry shows that none of it gets into the restored listing, and the folder check
             // that it is removed together with the marker.
             dir.write("Area/DIR.TMP", "half an entry");
             dir.write("Area/DIR.MRG", "DIR.A\r\n");
           },
       .directory = "Area/Work",
       .arguments = {"../dir.a", "../../files"},
       .console = {"Restoring the listing from its backup after an interrupted run..."},
       .folders = {{"Area", {"DIR.A", "DIR.B", "DIR.BAK", "Work"}}},
       .withEntry = {"Area/DIR.A"},
       .unchanged = {"Area/DIR.B"}},
  };
  for (const Case& c : cases) check(c);
}

// A listing line that begins with % names a file the BBS shows in its place: such an
// archive is named on the console, never in the listing, on every run.
TEST_F(IntegrityTest, AnArchiveWhoseNameBeginsWithPercentIsNeverListed) {
  // The three refused names are joined into one text, so their order on the console is checked
  // too: %, then 1, then A. With three runs the same lines must come back each time, although the
  // later runs have nothing to add to the listing.
  const Case cases[] = {
      {.what = "%A.ZIP, %%.ZIP and %1.ZIP",
       .listings = {"Area/DIR20"},
       .setUp =
           [](ScratchDir& dir) {
             for (const char* name : {"%A.ZIP", "%%.ZIP", "%1.ZIP"}) copyOne(dir, name);
           },
       .directory = "Area/Work",
       .arguments = {"../dir20", "../../files"},
       .console = {progress("%%.ZIP") + "Name can not be listed...  SKIPPED\r\n" +
                   progress("%1.ZIP") + "Name can not be listed...  SKIPPED\r\n" +
                   progress("%A.ZIP") + "Name can not be listed...  SKIPPED\r\n"},
       .withEntry = {"Area/DIR20"},
       .runs = 3},
      {.what = "A%B.ZIP is an ordinary name",
       .listings = {"Area/DIR20"},
       .setUp =
           [](ScratchDir& dir) {
             // Renamed, not copied, so that this is the only archive in Files. The listing is not
             // compared, as entry() builds its line for the name ONE.ZIP; the console text shows
             // that a % further on in a name is accepted.
             std::filesystem::rename(dir.path() + "/Files/ONE.ZIP",
                                     dir.path() + "/Files/A%B.ZIP");
           },
       .directory = "Area/Work",
       .arguments = {"../dir20", "../../files"},
       .console = {progress("A%B.ZIP") + "FILE_ID.DIZ found...       SUCCESSFUL"}},
  };
  for (const Case& c : cases) check(c);
}

}  // namespace
}  // namespace korvane::e2e
