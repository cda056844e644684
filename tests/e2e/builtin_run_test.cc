// Whole runs on plain Linux: no COMSPEC, so the built-in command layer runs every
// command line and the archives, made at test time with the real archivers, are read
// by the program's own extraction.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "e2e/builtin_area.h"
#include "e2e/e2e_support.h"
#include "support/hyp_writer.h"
#include "support/lock_holder.h"

namespace korvane::e2e {
namespace {

class BuiltinRunTest : public BuiltinArea {};

TEST_F(BuiltinRunTest, ArchivesOfEveryTypeGetTheirEntries) {
  make("DEFLATE.ZIP", {"zip", "-q", "-X", "-9"}, {"README.TXT"},
       "Deflated DIZ\r\nline 2\r\n");
  make("STORED.ZIP", {"zip", "-q", "-X", "-0"}, {"README.TXT"}, "Stored DIZ\r\n");
  make("TOOLS.ARJ", kArj, {"README.TXT"}, "ARJ DIZ\r\n");
  make("OLDIE.ARC", kArc, {"README.TXT"}, "ARC DIZ\r\n");
  make("UTILS.LZH", kLha, {"README.TXT"}, "LZH DIZ\r\n");
  make("SDIONLY.ZIP", kZip, {"README.TXT"}, "Only an SDI\r\n", "DESC.SDI");
  make("NODESC.ZIP", kZip, {"README.TXT"});
  make("LISTED.ZIP", kZip, {"README.TXT"}, "Listed\r\n");
  std::filesystem::copy_file(dir_.path() + "/Files/OLDIE.ARC",
                             dir_.path() + "/Files/PAKKED.PAK");
  dir_.setDate("Files/PAKKED.PAK", 1995, 12, 31);
  dir_.write("Files/HYPER.HYP", hypArchive({{"HP", "README.TXT", "\x01\x02packed"},
                                            {"ST", "FILE_ID.DIZ", "HYP DIZ\r\n"}}));
  dir_.setDate("Files/HYPER.HYP", 1996, 1, 5);

  Result result = run({"../lists/dir20", "../files"});

  EXPECT_EQ(result.exitStatus, 0) << result.console;
  EXPECT_NE(result.console.find(consoleLines(
                {progress("DEFLATE.ZIP") + "FILE_ID.DIZ found...       SUCCESSFUL",
                 progress("HYPER.HYP") + "FILE_ID.DIZ found...       SUCCESSFUL",
                 progress("NODESC.ZIP") + "No descriptions found...   SKIPPED",
                 progress("OLDIE.ARC") + "FILE_ID.DIZ found...       SUCCESSFUL",
                 progress("PAKKED.PAK") + "FILE_ID.DIZ found...       SUCCESSFUL",
                 progress("SDIONLY.ZIP") + "DESC.SDI found...          SUCCESSFUL",
                 progress("STORED.ZIP") + "FILE_ID.DIZ found...       SUCCESSFUL",
                 progress("TOOLS.ARJ") + "FILE_ID.DIZ found...       SUCCESSFUL",
                 progress("UTILS.LZH") + "FILE_ID.DIZ found...       SUCCESSFUL", "",
                 "Making Backup and appending new file descriptions...", "",
                 "Cleaning house..."})),
            std::string::npos)
      << result.console;
  EXPECT_EQ(
      dir_.read("Lists/Dir20"),
      kOldListing +
          entryLine("DEFLATE.ZIP", sizeOf("DEFLATE.ZIP"), "01-05-96", "Deflated DIZ") +
          "                               | line 2\r\n" +
          entryLine("HYPER.HYP", sizeOf("HYPER.HYP"), "01-05-96", "HYP DIZ") +
          entryLine("OLDIE.ARC", sizeOf("OLDIE.ARC"), "01-05-96", "ARC DIZ") +
          entryLine("PAKKED.PAK", sizeOf("PAKKED.PAK"), "12-31-95", "ARC DIZ") +
          entryLine("SDIONLY.ZIP", sizeOf("SDIONLY.ZIP"), "01-05-96", "Only an SDI") +
          entryLine("STORED.ZIP", sizeOf("STORED.ZIP"), "01-05-96", "Stored DIZ") +
          entryLine("TOOLS.ARJ", sizeOf("TOOLS.ARJ"), "01-05-96", "ARJ DIZ") +
          entryLine("UTILS.LZH", sizeOf("UTILS.LZH"), "01-05-96", "LZH DIZ"));
  EXPECT_EQ(dir_.read("Lists/DIR20.BAK"), kOldListing);
  EXPECT_EQ(dir_.list("Lists"), (Lines{"DIR20.BAK", "Dir20"}));
  EXPECT_TRUE(dir_.list("Work").empty());
}

TEST_F(BuiltinRunTest, CurrentDirectoryWithThousandsOfFilesIsLeftAsItWas) {
  for (int i = 0; i < 3000; ++i) dir_.write("Work/F" + std::to_string(i) + ".TXT", "x");
  dir_.write("Work/file_id.diz", "a stale description in lower case\r\n");
  make("DEMO.ZIP", kZip, {"README.TXT"}, "Demo\r\n");
  Result result = run({"..\\LISTS\\DIR20", "..\\FILES"});
  EXPECT_EQ(dir_.read("Lists/Dir20"),
            kOldListing + entryLine("DEMO.ZIP", sizeOf("DEMO.ZIP"), "01-05-96", "Demo"));
  Lines left = dir_.list("Work");
  EXPECT_EQ(left.size(), 3000u);
  EXPECT_EQ(std::count(left.begin(), left.end(), "file_id.diz"), 0);
}

TEST_F(BuiltinRunTest, DosPathsOnAMappedDrive) {
  make("DEMO.ZIP", kZip, {"README.TXT"}, "Demo\r\n");
  Result result =
      run({"d:\\lists\\dir20", "D:\\Files\\"}, {"KORVANE_DRIVE_D=" + dir_.path()});
  EXPECT_EQ(result.exitStatus, 0) << result.console;
  EXPECT_NE(
      result.console.find("Building list of files already in the D:\\LISTS\\DIR20 file"),
      std::string::npos)
      << result.console;
  EXPECT_EQ(dir_.read("Lists/Dir20"),
            kOldListing + entryLine("DEMO.ZIP", sizeOf("DEMO.ZIP"), "01-05-96", "Demo"));
}

// The built-in layer hands no line to a DOS interpreter, so the 124 characters of
// one do not bound it: a listing path of 60 characters and a disk directory of 100,
// which would make lines far past that, are used as given.
TEST_F(BuiltinRunTest, LongLinuxPathsAreTakenAsTheyAre) {
  const std::string lists = "Lists/" + std::string(45, 'l');
  const std::string files = std::string(97, 'f');
  dir_.write(lists + "/Dir20", kOldListing);
  dir_.folder(files);
  make("DEMO.ZIP", kZip, {"README.TXT"}, "Demo\r\n");
  std::filesystem::rename(dir_.path() + "/Files/DEMO.ZIP",
                          dir_.path() + "/" + files + "/DEMO.ZIP");
  const std::string listing = "../" + lists + "/dir20";
  const std::string diskDir = "../" + files;
  ASSERT_EQ(listing.size(), 60u);
  ASSERT_EQ(diskDir.size(), 100u);
  Result result = run({listing, diskDir});
  EXPECT_EQ(result.exitStatus, 0) << result.console;
  EXPECT_EQ(dir_.read(lists + "/Dir20"),
            kOldListing + entryLine("DEMO.ZIP",
                                    std::filesystem::file_size(dir_.path() + "/" + files +
                                                               "/DEMO.ZIP"),
                                    "01-05-96", "Demo"));
}

TEST_F(BuiltinRunTest, UnmappedDriveGivesTheListingReport) {
  Result result = run({"Q:\\LISTS\\DIR20", "Q:\\FILES"});
  EXPECT_NE(result.console.find("Listing Specified: Q:\\LISTS\\DIR20\r\n"),
            std::string::npos)
      << result.console;
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_TRUE(dir_.list("Work").empty());
}

TEST_F(BuiltinRunTest, MissingDiskDirectoryIsReportedAndNothingIsDone) {
  // A directory that is not there is the fixed report alone; a drive that is not
  // mapped adds a line that names the variable mapping it.
  struct Case {
    std::string diskDir;
    std::string reasonLine;
  } cases[] = {
      {"../nosuch", ""},
      {"../lists/dir20", ""},
      {"Q:\\FILES", consoleLines({"finding Q:\\FILES\\: drive Q: is not mapped "
                                  "(KORVANE_DRIVE_Q is not set)"})},
  };
  for (const Case& c : cases) {
    Result result = run({"../lists/dir20", c.diskDir});
    std::string shown = c.diskDir;
    std::transform(shown.begin(), shown.end(), shown.begin(), ::toupper);
    EXPECT_EQ(result.console,
              titleBlock() +
                  consoleLines({"Building list of files already in the ../LISTS/DIR20 "
                                "file listing...",
                                ""}) +
                  std::string(1, kBell) +
                  consoleLines({"",
                                "ERROR! Could not find the disk directory you "
                                "specified...",
                                "", "Directory Specified: " + shown + "\\", ""}) +
                  c.reasonLine)
        << shown;
    EXPECT_EQ(result.exitStatus, 1) << shown;
    EXPECT_TRUE(dir_.list("Work").empty()) << shown;
    EXPECT_EQ(dir_.list("Lists"), Lines{"Dir20"}) << shown;
    EXPECT_EQ(dir_.read("Lists/Dir20"), kOldListing) << shown;
  }
}

// The built-in layer takes every character of a name literally, so the characters a
// command interpreter would expand are no reason to pass an archive over.
TEST_F(BuiltinRunTest, NamesWithInterpreterCharactersAreImported) {
  for (const char* name : {"100%.ZIP", "A^B.ZIP", "A&B.ZIP", "A`B.ZIP"}) {
    make(name, kZip, {"README.TXT"}, std::string("About ") + name + "\r\n");
  }
  Result result = run({"../lists/dir20", "../files"});
  EXPECT_EQ(result.exitStatus, 0) << result.console;
  EXPECT_EQ(dir_.read("Lists/Dir20"),
            kOldListing +
                entryLine("100%.ZIP", sizeOf("100%.ZIP"), "01-05-96", "About 100%.ZIP") +
                entryLine("A&B.ZIP", sizeOf("A&B.ZIP"), "01-05-96", "About A&B.ZIP") +
                entryLine("A^B.ZIP", sizeOf("A^B.ZIP"), "01-05-96", "About A^B.ZIP") +
                entryLine("A`B.ZIP", sizeOf("A`B.ZIP"), "01-05-96", "About A`B.ZIP"))
      << result.console;
}

// A file the run writes that cannot be written whole (here a file size limit, as a full
// disk would) ends the run with the reason, the listing as it was. The scratch files
// of the current directory stay in memory with the built-in layer and never meet it.
TEST_F(BuiltinRunTest, WritesThatFailEndTheRunWithTheirReason) {
  struct Case {
    const char* what;
    std::function<void()> prepare;
    std::string fatal;
  } cases[] = {
      {"scratch output",
       [&] {
         std::string lines;
         for (int i = 0; i < 24; ++i) lines += std::string(60, 'x') + "\r\n";
         for (const char* name : {"A.ZIP", "B.ZIP", "C.ZIP"}) {
           make(name, kZip, {"README.TXT"}, lines);
         }
       },
       "FATAL ERROR: writing ../LISTS/DIR20.TMP (../Lists/DIR20.TMP): File too large"},
      {"backup",
       [&] {
         dir_.write("Lists/Dir20", kOldListing + std::string(3000, '-') + "\r\n");
         make("DEMO.ZIP", kZip, {"README.TXT"}, "Demo\r\n");
       },
       "FATAL ERROR: writing the copy to ../LISTS/DIR20.BAK (../Lists/DIR20.BAK): File "
       "too large"},
  };
  for (const Case& c : cases) {
    SetUp();
    std::filesystem::remove_all(dir_.path() + "/Files");
    dir_.folder("Files");
    std::filesystem::remove_all(dir_.path() + "/Work");
    dir_.folder("Work");
    c.prepare();
    std::string listing = dir_.read("Lists/Dir20");
    Result result = runKorvane({.arguments = {"../lists/dir20", "../files"},
                                .directory = dir_.path() + "/Work",
                                .fileSizeLimit = 2000});
    EXPECT_EQ(result.exitStatus, 2) << c.what << "\n" << result.console;
    EXPECT_NE(result.console.find(std::string(1, kBell) + "\r\n" + c.fatal + "\r\n"),
              std::string::npos)
        << c.what << "\n"
        << result.console;
    EXPECT_EQ(dir_.read("Lists/Dir20"), listing) << c.what;
    EXPECT_FALSE(dir_.exists("Lists/DIR20.BAK")) << c.what;
    // The scratch output goes with the run; the full disk keeps none of it.
    EXPECT_FALSE(dir_.exists("Lists/DIR20.TMP")) << c.what;
  }
}

// A listing saved on Unix ends its lines with LF alone: every name in it counts, and a
// second run finds nothing to add.
// A listing too large to keep whole is streamed past the names the area holds: the run
// must add what it adds over the same area with a small listing, and say the same.
TEST_F(BuiltinRunTest, AListingTooLargeToKeepWholeGivesTheSameEntries) {
  const std::string small = kOldListing +
                            "listed2.arj       300  12-02-96  Listed in lower case\r\n" +
                            "%SECTION\r\n";
  make("LISTED.ZIP", kZip, {"README.TXT"}, "Listed\r\n");
  make("listed2.arj", kArj, {"README.TXT"}, "Listed too\r\n");
  make("NEW.ZIP", kZip, {"README.TXT"}, "New\r\n");
  make("new2.lzh", kLha, {"README.TXT"}, "New in lower case\r\n");
  make("OLDIE.ARC", kArc, {"README.TXT"}, "ARC DIZ\r\n");
  std::string filler;  // some 5 MB of entries for files not in the area
  for (int i = 0; i < 160000; ++i) {
    filler +=
        "F" + std::to_string(1000000 + i) + ".ZIP     1234  01-01-95  Elsewhere\r\n";
  }
  ASSERT_GT(filler.size(), std::size_t{4} << 20);
  std::string added[2], console[2];
  int index = 0;
  for (const std::string& listing : {small, filler + small}) {
    dir_.write("Lists/Dir20", listing);
    Result result = run({"../lists/dir20", "../files"});
    EXPECT_EQ(result.exitStatus, 0) << result.console;
    const std::string now = dir_.read("Lists/Dir20");
    ASSERT_EQ(now.substr(0, listing.size()), listing);
    added[index] = now.substr(listing.size());
    console[index++] = result.console;
  }
  EXPECT_EQ(added[1], added[0]);
  EXPECT_EQ(console[1], console[0]);
  EXPECT_EQ(
      added[0],
      entryLine("NEW.ZIP", sizeOf("NEW.ZIP"), "01-05-96", "New") +
          entryLine("NEW2.LZH", sizeOf("new2.lzh"), "01-05-96", "New in lower case") +
          entryLine("OLDIE.ARC", sizeOf("OLDIE.ARC"), "01-05-96", "ARC DIZ"));
}

TEST_F(BuiltinRunTest, ListingWithUnixLineEndsGetsNoDuplicates) {
  const std::string unixListing =
      "LISTED.ZIP        201  12-01-96  Already listed\n"
      "                               | and never read again\n"
      "OTHER.ZIP         300  12-02-96  Also listed\n";
  dir_.write("Lists/Dir20", unixListing);
  make("LISTED.ZIP", kZip, {"README.TXT"}, "Listed\r\n");
  make("OTHER.ZIP", kZip, {"README.TXT"}, "Other\r\n");
  make("NEW.ZIP", kZip, {"README.TXT"}, "New\r\n");
  Result result = run({"../lists/dir20", "../files"});
  EXPECT_EQ(result.exitStatus, 0) << result.console;
  EXPECT_EQ(dir_.read("Lists/Dir20"),
            unixListing + entryLine("NEW.ZIP", sizeOf("NEW.ZIP"), "01-05-96", "New"));
  Result again = run({"../lists/dir20", "../files"});
  EXPECT_NE(again.console.find("No modifications neccesary..."), std::string::npos)
      << again.console;
}

// A link planted at a scratch file's name is replaced, never written through.
TEST_F(BuiltinRunTest, LinksAtScratchNamesAreReplacedNotFollowed) {
  make("DEMO.ZIP", kZip, {"README.TXT"}, "Demo\r\n");
  const Lines planted = {"Lists/DIR20.TMP",   "Lists/DIR20.BAK",  "Work/VER.TMP",
                         "Work/FILELIST.TMP", "Work/FILE_ID.DIZ", "Work/DESC.SDI"};
  for (std::size_t i = 0; i < planted.size(); ++i) {
    std::string victim = dir_.path() + "/victim" + std::to_string(i);
    dir_.write("victim" + std::to_string(i), "precious");
    std::filesystem::create_symlink(victim, dir_.path() + "/" + planted[i]);
  }
  Result result = run({"../lists/dir20", "../files"});
  EXPECT_EQ(result.exitStatus, 0) << result.console;
  for (std::size_t i = 0; i < planted.size(); ++i) {
    EXPECT_EQ(dir_.read("victim" + std::to_string(i)), "precious") << planted[i];
    EXPECT_FALSE(std::filesystem::is_symlink(dir_.path() + "/" + planted[i]))
        << planted[i];
  }
  EXPECT_EQ(dir_.read("Lists/Dir20"),
            kOldListing + entryLine("DEMO.ZIP", sizeOf("DEMO.ZIP"), "01-05-96", "Demo"));
  EXPECT_EQ(dir_.read("Lists/DIR20.BAK"), kOldListing);
}

// A scratch file is made new: a hard link of another file at its name is not written
// through, and a file another user's killed run left there is replaced.
TEST_F(BuiltinRunTest, HardLinksAndLeftoversAtScratchNamesAreReplaced) {
  make("DEMO.ZIP", kZip, {"README.TXT"}, "Demo\r\n");
  struct Case {
    const char* what;
    const char* name;
    bool otherUser;  // a leftover of another user's run instead of a hard link
  } cases[] = {
      {"a hard link at the scratch output", "Lists/DIR20.TMP", false},
      {"a hard link at the marker", "Lists/DIR20.MRG", false},
      {"another user's leftover scratch output", "Lists/DIR20.TMP", true},
  };
  for (const Case& c : cases) {
    dir_.write("Lists/Dir20", kOldListing);
    std::filesystem::remove(dir_.path() + "/Lists/DIR20.BAK");
    std::string path = dir_.path() + "/" + c.name;
    if (c.otherUser) {
      if (::geteuid() != 0) continue;  // only root can give a file away
      dir_.write(c.name, "left by a killed run");
      ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);
      ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
    } else {
      dir_.write("precious", "precious");
      std::filesystem::create_hard_link(dir_.path() + "/precious", path);
    }
    Result result = run({"../lists/dir20", "../files"});
    EXPECT_EQ(result.exitStatus, 0) << c.what << "\n" << result.console;
    if (!c.otherUser) {
      EXPECT_EQ(dir_.read("precious"), "precious") << c.what;
    }
    EXPECT_EQ(dir_.read("Lists/Dir20"),
              kOldListing + entryLine("DEMO.ZIP", sizeOf("DEMO.ZIP"), "01-05-96", "Demo"))
        << c.what;
    EXPECT_EQ(dir_.list("Lists"), (Lines{"DIR20.BAK", "Dir20"})) << c.what;
  }
}

// The listing is replaced in one rename: what another program keeps after a Ctrl-Z
// stays, its mode and owner stay, and a listing reached through a link stays a link.
TEST_F(BuiltinRunTest, TheRebuiltListingKeepsItsTailAndIdentity) {
  make("DEMO.ZIP", kZip, {"README.TXT"}, "Demo\r\n");
  const std::string demo = entryLine("DEMO.ZIP", sizeOf("DEMO.ZIP"), "01-05-96", "Demo");
  const std::string tail = "\x1aSAUCE data a viewer keeps\r\n";
  dir_.write("Lists/Dir20", kOldListing + tail);
  const std::string listing = dir_.path() + "/Lists/Dir20";
  ASSERT_EQ(0, ::chmod(listing.c_str(), 0640));
  bool root = ::geteuid() == 0;
  if (root) {
    ASSERT_EQ(0, ::chown(listing.c_str(), 65534, 65534));
  }
  Result result = run({"../lists/dir20", "../files"});
  EXPECT_EQ(result.exitStatus, 0) << result.console;
  EXPECT_EQ(dir_.read("Lists/Dir20"), kOldListing + demo + tail);
  EXPECT_EQ(dir_.read("Lists/DIR20.BAK"), kOldListing + tail);
  for (const char* name : {"Lists/Dir20", "Lists/DIR20.BAK"}) {
    struct stat st;
    ASSERT_EQ(0, ::stat((dir_.path() + "/" + name).c_str(), &st)) << name;
    EXPECT_EQ(st.st_mode & 07777, 0640u) << name;
    if (root) {
      EXPECT_EQ(st.st_uid, 65534u) << name;
    }
  }

  // Through a link: the file it names gets the new text.
  dir_.write("Real/dir20", kOldListing);
  std::filesystem::remove(listing);
  std::filesystem::remove(dir_.path() + "/Lists/DIR20.BAK");
  // The lock file the first run made is the old listing's owner's, whom the lock of
  // a listing of root's does not trust.
  std::filesystem::remove(dir_.path() + "/Lists/.korvane-lock-DIR20");
  std::filesystem::create_symlink("../Real/dir20", listing);
  result = run({"../lists/dir20", "../files"});
  EXPECT_EQ(result.exitStatus, 0) << result.console;
  EXPECT_TRUE(std::filesystem::is_symlink(listing));
  EXPECT_EQ(dir_.read("Real/dir20"), kOldListing + demo);
  EXPECT_EQ(dir_.read("Lists/DIR20.BAK"), kOldListing);
  EXPECT_EQ(dir_.list("Real"), Lines{"dir20"});
}

// A run stopped between removing the listing and rebuilding it left the backup, the
// scratch output and the marker that says whose they are: the next run puts the
// backup back first and then goes on.
TEST_F(BuiltinRunTest, AListingLostToAnInterruptedRunIsPutBack) {
  make("DEMO.ZIP", kZip, {"README.TXT"}, "Demo\r\n");
  dir_.write("Lists/DIR20.BAK", kOldListing);
  dir_.write("Lists/DIR20.TMP", "half an entry");
  dir_.write("Lists/DIR20.MRG", "DIR20\r\n");
  std::filesystem::remove(dir_.path() + "/Lists/Dir20");
  Result result = run({"../lists/dir20", "../files"});
  EXPECT_EQ(result.exitStatus, 0) << result.console;
  EXPECT_NE(result.console.find(
                titleBlock() +
                consoleLines({"Restoring the listing from its backup after an "
                              "interrupted run...",
                              "Building list of files already in the ../LISTS/DIR20 "
                              "file listing..."})),
            std::string::npos)
      << result.console;
  EXPECT_EQ(dir_.read("Lists/DIR20"),
            kOldListing + entryLine("DEMO.ZIP", sizeOf("DEMO.ZIP"), "01-05-96", "Demo"));
  EXPECT_EQ(dir_.list("Lists"), (Lines{"DIR20", "DIR20.BAK"}));
}

// The marker of a merge records the backup's size once it is made. A backup that is
// shorter than that (its bytes had not all reached the disk when the machine stopped)
// is not put back and the run ends with the reason; one of that size is, and so is
// the backup beside the marker of an earlier version, which names the listing alone.
TEST_F(BuiltinRunTest, ABackupIsPutBackOnlyAtTheSizeTheMarkerRecords) {
  const std::string made = std::to_string(kOldListing.size());
  const struct {
    const char* what;
    std::string marker;
    std::string backup;
    bool restored;
  } cases[] = {
      {"whole", "DIR20\r\n" + made + "\r\n", kOldListing, true},
      {"an earlier version's marker", "DIR20\r\n", kOldListing, true},
      {"cut short", "DIR20\r\n" + made + "\r\n",
       kOldListing.substr(0, kOldListing.size() / 2), false},
      {"empty", "DIR20\r\n" + made + "\r\n", "", false},
  };
  make("DEMO.ZIP", kZip, {"README.TXT"}, "Demo\r\n");
  for (const auto& c : cases) {
    std::filesystem::remove(dir_.path() + "/Lists/Dir20");
    std::filesystem::remove(dir_.path() + "/Lists/DIR20");
    dir_.write("Lists/DIR20.BAK", c.backup);
    dir_.write("Lists/DIR20.TMP", "half an entry");
    dir_.write("Lists/DIR20.MRG", c.marker);
    Result result = run({"../lists/dir20", "../files"});
    if (c.restored) {
      EXPECT_EQ(result.exitStatus, 0) << c.what << result.console;
      EXPECT_NE(result.console.find("Restoring the listing from its backup"),
                std::string::npos)
          << c.what << result.console;
      EXPECT_EQ(dir_.read("Lists/DIR20"),
                c.backup + entryLine("DEMO.ZIP", sizeOf("DEMO.ZIP"), "01-05-96", "Demo"))
          << c.what;
      EXPECT_EQ(dir_.list("Lists"), (Lines{"DIR20", "DIR20.BAK"})) << c.what;
    } else {
      EXPECT_NE(result.exitStatus, 0) << c.what << result.console;
      EXPECT_NE(result.console.find("the backup ../LISTS/DIR20.BAK is " +
                                    std::to_string(c.backup.size()) +
                                    " bytes long, not the " + made +
                                    " bytes ../LISTS/DIR20.MRG says it "
                                    "was made with: it was not put back"),
                std::string::npos)
          << c.what << result.console;
      EXPECT_EQ(dir_.read("Lists/DIR20.BAK"), c.backup) << c.what;
      EXPECT_EQ(dir_.read("Lists/DIR20.TMP"), "half an entry") << c.what;
      EXPECT_EQ(dir_.list("Lists"), (Lines{"DIR20.BAK", "DIR20.MRG", "DIR20.TMP"}))
          << c.what;
    }
  }
}

// A listing the run may not replace (here in a folder mounted read-only, which root
// cannot write either) is reported before any work, and nothing is made.
TEST_F(BuiltinRunTest, AListingThatCannotBeWrittenIsReportedBeforeAnyWork) {
  make("DEMO.ZIP", kZip, {"README.TXT"}, "Demo\r\n");
  dir_.write("Real/dir20", kOldListing);
  dir_.writeProgram("readonly.sh",
                    "#!/bin/sh\nmount --bind \"$RO\" \"$RO\" && "
                    "mount -o remount,bind,ro \"$RO\" || exit 99\n"
                    // A file of the read-only folder may be mounted writable on its own.
                    "[ -z \"$RW\" ] || { mount --bind \"$RW\" \"$RW\" && "
                    "mount -o remount,bind,rw \"$RW\"; } || exit 99\n"
                    "exec \"$@\"\n");
  struct Case {
    const char* what;
    std::string listing;
    std::string reason;
    std::string writable = "";  // a file of the read-only folder that stays writable
  } cases[] = {
      {"listing in a read-only folder", "../lists/dir20",
       "writing ../LISTS/DIR20 (../Lists/Dir20): Read-only file system"},
      {"link in a read-only folder to a listing that can be written", "../lists/link20",
       "making files in the directory of ../LISTS/LINK20 (../Lists/LINK20): Read-only "
       "file system"},
      // The new listing is made beside the file the link names, before the scan.
      {"link in a folder that can be written to a listing in a read-only one",
       "../real/link21",
       "making files in the directory of " + dir_.path() +
           "/Lists/Dir20, which ../REAL/LINK21 (../Real/LINK21) links to: Read-only file "
           "system",
       dir_.path() + "/Lists/Dir20"},
  };
  std::filesystem::create_symlink("../Real/dir20", dir_.path() + "/Lists/LINK20");
  std::filesystem::create_symlink("../Lists/Dir20", dir_.path() + "/Real/LINK21");
  for (const Case& c : cases) {
    Result result =
        runKorvane({.arguments = {c.listing, "../files"},
                    .directory = dir_.path() + "/Work",
                    .environment = {"RO=" + dir_.path() + "/Lists", "RW=" + c.writable},
                    .wrapper = {"unshare", "-m", "--propagation", "private",
                                dir_.path() + "/readonly.sh"}});
    // Without the right to make a mount namespace (a container), there is nothing
    // to test with: root writes anything else.
    if (result.exitStatus == 99 || result.console.find(kBell) == std::string::npos) {
      GTEST_SKIP() << "no private read-only mount here: " << result.console;
    }
    std::string shown = c.listing;
    std::transform(shown.begin(), shown.end(), shown.begin(), ::toupper);
    EXPECT_NE(result.console.find(consoleLines(
                  {"", "ERROR! The PCBoard File Listing can not be written...", "",
                   "Listing Specified: " + shown, c.reason, ""})),
              std::string::npos)
        << c.what << "\n"
        << result.console;
    EXPECT_EQ(result.exitStatus, 1) << c.what;
    EXPECT_EQ(dir_.list("Lists"), (Lines{"Dir20", "LINK20"})) << c.what;
    EXPECT_TRUE(dir_.list("Work").empty()) << c.what;
    EXPECT_EQ(dir_.read("Real/dir20"), kOldListing) << c.what;
  }
}

// The outside archivers work in a directory of their own under TMPDIR; when none can
// be made there, no ARC archive, nor an ARJ packed with method 4 (which only arj
// reads), could ever be read, which is no missing description.
TEST_F(BuiltinRunTest, ATemporaryDirectoryThatCannotBeUsedIsAFatalError) {
  // Long enough to be packed: arj stores what does not shrink.
  make("TOOLS.ARJ", {"arj", "a", "-i", "-y", "-m4"}, {"README.TXT"},
       "Tools, Tools, Tools, Tools, Tools, Tools\r\n");
  dir_.write("not-a-directory", "");
  for (const std::string& tmpdir :
       {dir_.path() + "/nosuch", dir_.path() + "/not-a-directory"}) {
    Result result = run({"../lists/dir20", "../files"}, {"TMPDIR=" + tmpdir});
    EXPECT_EQ(result.exitStatus, 2) << tmpdir << "\n" << result.console;
    EXPECT_NE(result.console.find("\r\nFATAL ERROR: creating " + tmpdir + "/korvane-"),
              std::string::npos)
        << result.console;
    EXPECT_NE(result.console.find("under TMPDIR, or /tmp when it is not set)"),
              std::string::npos)
        << result.console;
    EXPECT_EQ(dir_.read("Lists/Dir20"), kOldListing) << tmpdir;
  }
}

// A run removes what killed runs left, the program's own names whose lock nobody
// holds, beside the listing and under TMPDIR, and nothing else: a user's folder and
// file named alike stay, and so does what a live run holds, whatever process id its
// name shows (as for a run in another PID namespace).
TEST_F(BuiltinRunTest, OnlyWhatKilledRunsLeftIsSwept) {
  make("TOOLS.ARJ", {"arj", "a", "-i", "-y", "-m4"}, {"README.TXT"},
       "Tools, Tools, Tools, Tools, Tools, Tools\r\n");
  const std::string left = "korvane-1-0123456789abcdef";
  const std::string held = "korvane-1-fedcba9876543210";
  dir_.write("tmp/korvane-2024-x/sub/keep", "mine");
  dir_.write("tmp/" + left + "/.korvane-live", "");
  dir_.write("tmp/" + left + "/out/FILE_ID.DIZ", "left");
  dir_.write("tmp/" + held + "/.korvane-live", "");
  dir_.write("Lists/.korvane-2024-notes", "notes");
  dir_.write("Lists/." + left, "left");
  dir_.write("Lists/." + held, "held");
  LockHolder liveDirectory(dir_.path() + "/tmp/" + held + "/.korvane-live");
  LockHolder liveFile(dir_.path() + "/Lists/." + held);
  ASSERT_TRUE(liveDirectory.holding() && liveFile.holding());
  for (int run = 0; run < 2; ++run) {
    Result result =
        this->run({"../lists/dir20", "../files"}, {"TMPDIR=" + dir_.path() + "/tmp"});
    EXPECT_EQ(result.exitStatus, 0) << result.console;
    EXPECT_EQ(dir_.read("tmp/korvane-2024-x/sub/keep"), "mine") << run;
    EXPECT_EQ(dir_.read("Lists/.korvane-2024-notes"), "notes") << run;
    EXPECT_EQ(dir_.read("Lists/." + held), "held") << run;
    EXPECT_TRUE(std::filesystem::exists(dir_.path() + "/tmp/" + held + "/.korvane-live"));
    EXPECT_FALSE(std::filesystem::exists(dir_.path() + "/tmp/" + left)) << run;
    EXPECT_FALSE(std::filesystem::exists(dir_.path() + "/Lists/." + left)) << run;
    EXPECT_EQ(dir_.list("tmp"), (Lines{"korvane-1-fedcba9876543210", "korvane-2024-x"}));
  }
  EXPECT_NE(dir_.read("Lists/Dir20").find("TOOLS.ARJ"), std::string::npos);
}

// The archives after the one at hand are read ahead; an ESC or a signal that ends the
// run throws what was read away with the rest of the run's work and leaves nothing.
TEST_F(BuiltinRunTest, WorkReadAheadIsDroppedWhenTheRunIsCutShort) {
  make("A0.ZIP", kZip, {"README.TXT"}, "Read ahead\r\n");
  for (int i = 1; i < 5; ++i) {
    std::filesystem::copy_file(dir_.path() + "/Files/A0.ZIP",
                               dir_.path() + "/Files/A" + std::to_string(i) + ".ZIP");
  }
  for (int i = 0; i < 40; ++i) {
    std::filesystem::copy_file(dir_.path() + "/Files/A0.ZIP",
                               dir_.path() + "/Files/Z" + std::to_string(i) + ".ZIP");
  }
  // The ARC comes after five ZIPs: its archiver says when it runs and never ends.
  dir_.write("Files/M.ARC", "not read");
  const std::string started = dir_.path() + "/src/started";
  dir_.writeProgram("src/tools/nomarch",
                    "#!/bin/sh\n: > " + started + "\nexec sleep 600\n");
  dir_.folder("tmp");
  struct Case {
    const char* what;
    std::string keys;  // ESC soon after the first archive's description
    int signal;
    int exitStatus;
  } cases[] = {
      {"ESC", std::string(20, 'x') + "\x1b", 0, 3},
      {"SIGTERM", "", SIGTERM, 128 + SIGTERM},
  };
  for (const Case& c : cases) {
    std::filesystem::remove(started);
    Result result = runKorvane(
        {.arguments = {"../lists/dir20", "../files"},
         .directory = dir_.path() + "/Work",
         .environment = {pathFirst(dir_.path() + "/src/tools"),
                         "TMPDIR=" + dir_.path() + "/tmp", "KORVANE_TOOL_TIME_LIMIT=20"},
         .keys = c.keys,
         .interruptSignal = c.signal,
         .interruptWhenExists = c.signal != 0 ? started : ""});
    EXPECT_EQ(result.exitStatus, c.exitStatus) << c.what << "\n" << result.console;
    EXPECT_EQ(dir_.read("Lists/Dir20"), kOldListing) << c.what;
    EXPECT_EQ(dir_.list("Lists"), Lines{"Dir20"}) << c.what;
    EXPECT_EQ(dir_.list("Work"), Lines{}) << c.what;
    EXPECT_EQ(dir_.list("tmp"), Lines{}) << c.what;
    EXPECT_EQ(result.console.find("Working on Z"), std::string::npos) << c.what;
  }
}

// The area's directory renamed during the run: the archives after that point are not
// skipped one by one as having no description; the run ends with a fatal error and the
// listing as it was.
TEST_F(BuiltinRunTest, ADiskDirectoryThatGoesAwayMidRunIsAFatalError) {
  make("B.ZIP", kZip, {"README.TXT"}, "B\r\n");
  make("C.ZIP", kZip, {"README.TXT"}, "C\r\n");
  // The ARC comes first: its archiver moves the area away.
  dir_.write("Files/A.ARC", "not read");
  dir_.writeProgram("src/tools/nomarch", "#!/bin/sh\nmv '" + dir_.path() + "/Files' '" +
                                             dir_.path() + "/Gone'\nexit 1\n");
  Result result = runKorvane({.arguments = {"../lists/dir20", "../files"},
                              .directory = dir_.path() + "/Work",
                              .environment = {pathFirst(dir_.path() + "/src/tools")}});
  EXPECT_EQ(result.exitStatus, 2) << result.console;
  EXPECT_NE(result.console.find("FATAL ERROR: the disk directory ../FILES\\ is gone"),
            std::string::npos)
      << result.console;
  EXPECT_EQ(result.console.find(progress("B.ZIP") + "No descriptions found"),
            std::string::npos)
      << result.console;
  EXPECT_EQ(result.console.find("C.ZIP"), std::string::npos) << result.console;
  EXPECT_EQ(dir_.read("Lists/Dir20"), kOldListing);
  EXPECT_EQ(dir_.list("Lists"), Lines{"Dir20"});
}

// An archive replaced after the directory was listed: its entry carries the size and
// date of the file whose description it holds, not those the listing of the directory
// showed.
TEST_F(BuiltinRunTest, AnArchiveReplacedMidRunGetsTheSizeAndDateOfTheFileRead) {
  make("B.ZIP", kZip, {"README.TXT"}, "Old B\r\n");
  make("NEWB.ZIP", kZip, {"README.TXT"}, "New B, a longer text than the old one\r\n");
  dir_.setDate("Files/NEWB.ZIP", 1997, 3, 4);
  std::filesystem::rename(dir_.path() + "/Files/NEWB.ZIP", dir_.path() + "/src/NEWB.ZIP");
  // The ARC comes first: its archiver puts the new B.ZIP in place of the old one.
  dir_.write("Files/A.ARC", "not read");
  dir_.writeProgram("src/tools/nomarch", "#!/bin/sh\nmv '" + dir_.path() +
                                             "/src/NEWB.ZIP' '" + dir_.path() +
                                             "/Files/B.ZIP'\nexit 1\n");
  Result result = runKorvane({.arguments = {"../lists/dir20", "../files"},
                              .directory = dir_.path() + "/Work",
                              .environment = {pathFirst(dir_.path() + "/src/tools")}});
  EXPECT_EQ(result.exitStatus, 0) << result.console;
  EXPECT_EQ(dir_.read("Lists/Dir20"),
            kOldListing + entryLine("B.ZIP", sizeOf("B.ZIP"), "03-04-97",
                                    "New B, a longer text than the old one"));
}

// A run short of address space (the workers' stacks and malloc arenas are what it
// runs out of first) or of processes (a thread counts as one) goes on with fewer
// threads, or none, and still gets every entry. The processes are those of a user of
// the run's own, which no other process uses, as root's are not counted.
TEST_F(BuiltinRunTest, ShortOfMemoryOrThreadsEveryEntryIsStillMade) {
  if (kSanitizedBuild) GTEST_SKIP() << "the sanitizers need address space and threads";
  std::string entries;
  for (const char* name : {"ONE.ZIP", "TWO.ZIP", "THREE.ZIP", "FOUR.ZIP"}) {
    make(name, {"zip", "-q", "-X", "-9"}, {"README.TXT"}, std::string(name) + " DIZ\r\n");
  }
  for (const char* name : {"FOUR.ZIP", "ONE.ZIP", "THREE.ZIP", "TWO.ZIP"}) {
    entries += entryLine(name, sizeOf(name), "01-05-96", std::string(name) + " DIZ");
  }
  const std::string user = std::to_string(200000 + getpid() % 100000);
  std::vector<Lines> wrappers = {{"prlimit", "--as=" + std::to_string(100000 * 1024)},
                                 {"prlimit", "--as=" + std::to_string(60000 * 1024)}};
  for (int processes = 1; processes <= 9; ++processes) {
    wrappers.push_back({"prlimit", "--nproc=" + std::to_string(processes), "setpriv",
                        "--reuid=" + user, "--regid=" + user, "--clear-groups"});
  }
  for (const Lines& wrapper : wrappers) {
    const std::string what = wrapper[1];
    dir_.write("Lists/Dir20", kOldListing);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir_.path())) {
      ASSERT_EQ(::lchown(entry.path().c_str(), std::stoi(user), std::stoi(user)), 0);
    }
    ASSERT_EQ(::chown(dir_.path().c_str(), std::stoi(user), std::stoi(user)), 0);
    Result result = runKorvane({.arguments = {"../lists/dir20", "../files"},
                                .directory = dir_.path() + "/Work",
                                .wrapper = wrapper});
    EXPECT_EQ(result.exitStatus, 0) << what << "\n" << result.console;
    EXPECT_EQ(dir_.read("Lists/Dir20"), kOldListing + entries) << what;
    EXPECT_EQ(dir_.list("Work"), Lines{}) << what;
  }
}

// The read-ahead starts no thread the run cannot use (pinned to one processor) or
// that the sysop did not allow; strace counts the threads made.
TEST_F(BuiltinRunTest, ReadAheadThreadsFitTheProcessorsAndTheCap) {
  for (const char* name : {"ONE.ZIP", "TWO.ZIP", "THREE.ZIP"}) {
    make(name, kZip, {"README.TXT"}, std::string(name) + " DIZ\r\n");
  }
  const std::string trace = dir_.path() + "/trace";
  const Lines strace = {"strace", "-f", "-qq", "-e", "trace=clone,clone3", "-o", trace};
  struct Case {
    const char* what;
    Lines pin;
    std::string setting;
    int threads;
  } cases[] = {
      {"pinned to one processor", {"taskset", "-c", "0"}, "", 0},
      {"none allowed", {}, "KORVANE_READ_AHEAD=0", 0},
      {"one allowed", {}, "KORVANE_READ_AHEAD=1", 1},
  };
  for (const Case& c : cases) {
    dir_.write("Lists/Dir20", kOldListing);
    Lines wrapper = c.pin;
    wrapper.insert(wrapper.end(), strace.begin(), strace.end());
    // The leak check of a sanitized build cannot work under strace.
    Lines environment = {"ASAN_OPTIONS=detect_leaks=0"};
    if (!c.setting.empty()) environment.push_back(c.setting);
    Result result = runKorvane({.arguments = {"../lists/dir20", "../files"},
                                .directory = dir_.path() + "/Work",
                                .environment = environment,
                                .wrapper = wrapper});
    EXPECT_EQ(result.exitStatus, 0) << c.what << "\n" << result.console;
    std::string traced = dir_.read("trace");
    EXPECT_EQ(std::count(traced.begin(), traced.end(), '\n'), c.threads) << c.what << "\n"
                                                                         << traced;
    EXPECT_NE(dir_.read("Lists/Dir20"), kOldListing) << c.what;
  }
}

// Many more archives than are read ahead at once, each with a description of its own:
// the same listing and the same console with no worker, one, as many as the machine
// gives, and pinned to one processor.
TEST_F(BuiltinRunTest, EveryReadAheadGivesTheSameRun) {
  std::string entries;
  for (int i = 0; i < 90; ++i) {
    std::string name = "A" + std::to_string(100 + i) + ".ZIP";
    make(name, kZip, {"README.TXT"}, "Archive " + std::to_string(i) + "\r\n");
    entries += entryLine(name, sizeOf(name), "01-05-96", "Archive " + std::to_string(i));
  }
  struct Case {
    const char* what;
    Lines pin;
    Lines environment;
  } cases[] = {
      {"as the machine gives", {}, {}},
      {"none", {}, {"KORVANE_READ_AHEAD=0"}},
      {"one", {}, {"KORVANE_READ_AHEAD=1"}},
      {"pinned to one processor", {"taskset", "-c", "0"}, {}},
  };
  std::string console;
  for (const Case& c : cases) {
    dir_.write("Lists/Dir20", kOldListing);
    Result result = runKorvane({.arguments = {"../lists/dir20", "../files"},
                                .directory = dir_.path() + "/Work",
                                .environment = c.environment,
                                .wrapper = c.pin});
    EXPECT_EQ(result.exitStatus, 0) << c.what << "\n" << result.console;
    EXPECT_EQ(dir_.read("Lists/Dir20"), kOldListing + entries) << c.what;
    if (console.empty()) console = result.console;
    EXPECT_EQ(result.console, console) << c.what;
  }
}

// The built-in layer keeps the scratch files of the current directory in memory: a
// folder standing at one of their names there is in nobody's way.
TEST_F(BuiltinRunTest, NothingIsWrittenIntoTheCurrentDirectory) {
  make("DEMO.ZIP", kZip, {"README.TXT"}, "Demo\r\n");
  for (const char* name : {"VER.TMP", "FILELIST.TMP", "FILE_ID.DIZ", "DESC.SDI"}) {
    dir_.folder(std::string("Work/") + name + "/inside");
  }
  Result result = run({"../lists/dir20", "../files"});
  EXPECT_EQ(result.exitStatus, 0) << result.console;
  EXPECT_EQ(dir_.read("Lists/Dir20"),
            kOldListing + entryLine("DEMO.ZIP", sizeOf("DEMO.ZIP"), "01-05-96", "Demo"));
  EXPECT_EQ(dir_.list("Work"),
            (Lines{"DESC.SDI", "FILELIST.TMP", "FILE_ID.DIZ", "VER.TMP"}));
}

TEST_F(BuiltinRunTest, NamesDifferingOnlyInCaseAreOneDosName) {
  make("DEMO.ZIP", kZip, {"README.TXT"}, "Upper case\r\n");
  make("demo.zip", kZip, {"README.TXT"}, "Lower case\r\n");
  Result result = run({"..\\LISTS\\DIR20", "..\\FILES"});
  EXPECT_EQ(
      dir_.read("Lists/Dir20"),
      kOldListing + entryLine("DEMO.ZIP", sizeOf("DEMO.ZIP"), "01-05-96", "Upper case"));
}

// Archives made by the archivers of their day, one per old compression method, each with
// a FILE_ID.DIZ; the text ones hold the same source file.
// An imploded FILE_ID.DIZ of 15 KB needs unzip, and a run started under a file size
// limit of 8 KB keeps it from writing the member: that is the machine's fault, not
// the archive's, and the run ends with the fatal error, the listing as it was.
TEST_F(BuiltinRunTest, AnArchiverStoppedByTheRunsOwnFileSizeLimitEndsTheRun) {
  std::filesystem::copy_file(KORVANE_FIXTURES_DIR "/archives/IMPLODE.ZIP",
                             dir_.path() + "/Files/IMPLODE.ZIP");
  Result result = runKorvane({.arguments = {"../lists/dir20", "../files"},
                              .directory = dir_.path() + "/Work",
                              .fileSizeLimit = 8192});
  EXPECT_EQ(result.exitStatus, 2) << result.console;
  EXPECT_NE(result.console.find("FATAL ERROR: "), std::string::npos) << result.console;
  EXPECT_NE(result.console.find("file size limit of 8192 bytes"), std::string::npos)
      << result.console;
  EXPECT_EQ(dir_.read("Lists/Dir20"), kOldListing);
  EXPECT_FALSE(dir_.exists("Lists/DIR20.BAK"));
}

TEST_F(BuiltinRunTest, EveryOldMethodYieldsItsDescription) {
  const std::string fixtures = KORVANE_FIXTURES_DIR "/archives/";
  const Lines textMembers = {"BZIP2.ZIP",    "CRUNCHED.ARC", "IMPLODE.ZIP",
                             "METHOD1.ARJ",  "METHOD2.ARJ",  "METHOD3.ARJ",
                             "METHOD4.ARJ",  "SHRINK.ZIP",   "SQUASHED.ARC",
                             "SQUEEZED.ARC", "STORE.ARJ",    "UNCOMPRE.ARC"};
  const Lines binaryMembers = {"DEFL64.ZIP", "REDUCE1.ZIP", "REDUCE4.ZIP", "STORED.ZOO"};
  for (const Lines* names : {&textMembers, &binaryMembers}) {
    for (const std::string& name : *names) {
      std::filesystem::copy_file(fixtures + name, dir_.path() + "/Files/" + name);
    }
  }
  std::filesystem::copy_file(fixtures + "CRYPT.ZIP", dir_.path() + "/Files/CRYPT.ZIP");
  std::filesystem::copy_file(fixtures + "SQUEEZED.ARC",
                             dir_.path() + "/Files/SQUEEZED.PAK");

  Result result = run({"../lists/dir20", "../files"});

  EXPECT_NE(
      result.console.find(progress("CRYPT.ZIP") + "No descriptions found...   SKIPPED"),
      std::string::npos)
      << result.console;
  const std::string listing = dir_.read("Lists/Dir20");
  Lines withText = textMembers;
  withText.push_back("SQUEEZED.PAK");
  for (const std::string& name : withText) {
    std::string start = name;
    start.resize(13, ' ');
    EXPECT_NE(listing.find("\r\n" + start), std::string::npos) << name;
    std::size_t at = listing.find("\r\n" + start);
    EXPECT_EQ(listing.substr(at + 2 + 31, 17), "  using System;\r\n") << name;
  }
  for (const std::string& name : binaryMembers) {
    std::string start = name;
    start.resize(13, ' ');
    EXPECT_NE(listing.find("\r\n" + start), std::string::npos) << name;
    EXPECT_NE(
        result.console.find(progress(name) + "FILE_ID.DIZ found...       SUCCESSFUL"),
        std::string::npos)
        << name;
  }
  EXPECT_EQ(listing.find("CRYPT.ZIP"), std::string::npos);
}

std::string readFixture(const std::string& relative) {
  std::ifstream file(KORVANE_FIXTURES_DIR "/" + relative, std::ios::binary);
  EXPECT_TRUE(file.good()) << relative;
  return std::string(std::istreambuf_iterator<char>(file), {});
}

// A description as a list of lines, "" for a blank one: its entry in the listing, and
// what the verbose echo shows of it.
std::string entryOf(const std::string& name, std::uintmax_t size, const Lines& text) {
  std::string entry;
  for (const std::string& line : text) {
    if (line.empty()) continue;
    entry += entry.empty() ? entryLine(name, size, "01-05-96", line)
                           : std::string(31, ' ') + "| " + line + "\r\n";
  }
  return entry;
}

std::string echoOf(const std::string& name, const Lines& text) {
  std::string echo =
      progress(name) + "FILE_ID.DIZ found...       \r\n" + rule(79) + "\r\n";
  for (const std::string& line : text) echo += line + "\r\n";
  return echo + rule(79) + "\r\n";
}

// The lines written in UTF-8 for the reader, in CP437 as the listing holds them; only
// the frame and block characters these texts use.
Lines inCp437(const Lines& utf8) {
  const struct {
    std::string utf8, cp437;
  } kCharacters[] = {{"─", "\xc4"}, {"▀", "\xdf"}, {"▄", "\xdc"}, {"█", "\xdb"}};
  Lines cp437 = utf8;
  for (std::string& line : cp437) {
    for (const auto& c : kCharacters) {
      for (std::size_t at = line.find(c.utf8); at != std::string::npos;
           at = line.find(c.utf8, at + 1)) {
        line.replace(at, c.utf8.size(), c.cp437);
      }
    }
  }
  return cp437;
}

// ANSI art with colours, cursor-forward blanks, CR LF, a Ctrl-Z and a SAUCE record with
// a stray CR LF after it, as published.
const Lines kAnsiArt = {
    "    __       ___ ___ ___              __",
    "  ,' _______|   Y   |   |______.-----|  |--.",
    " /  /|______|.      |.  |______|  _  |     |",
    " \\  \\_ v0.2a|. \\_/  |.  |___   |   __|__|__|",
    "  `.__|     |:  |   |:  1   |  |__|",
    "            |::.|:. |::.. . |",
    "            `--- ---`-------'",
    "[+]---------------------------------------[+]",
    " | ][ Automatic Security Level Upgrader ][ |",
    "[+]---------------------------------------[+]",
    " |                                         |",
    " | Ever wanted to automatically promote    |",
    " | users as they reach a certain level on  |",
    " | your BBS? This MPL will do just that!   |",
    " |                                         |",
    " | If a new user (level 10) calls your     |",
    " | BBS more than 20 times or posts 20 or   |",
    " | more messages, they will upon next      |",
    " | call be upgraded to the next level.     |",
    " |                                         |",
    " | If they're a regular (level 20) and     |",
    " | make 50 calls and have posted 50 times  |",
    " | then they get upgraded again to the     |",
    " | next level.                             |",
    " |                                         |",
    " | The levels are customisable as are the  |",
    " | steps between levels and the number of  |",
    " | calls and posts required to reach the   |",
    " | next level.                             |",
    " |                                         |",
    " |                                         |",
    "[+]---------------+-----------------------[+]",
    "                  |  ...brought to you by  |",
    "                  |  MeaTLoTioN of tqwNet  |",
    "                 [+]----------------------[+]",
};

// CP437 block art that was saved as UTF-8.
const Lines kUtf8Art = inCp437({
    " Nuke MANZON.1404 & MANZON.1416. v1.3  [1/1]",
    "───────────────────────────────────────────",
    " Get rid of the MANZON virus once for all.",
    "",
    "   4 options for scanning the HD or FDD.",
    "          Full protection system.",
    "    100% hit rate of killing the virus.",
    "         New plug and play concept.",
    "",
    "       FULLY FREEWARE. JUST USE IT !",
    "   Any comment ? Write bugsy@cybernet.dk",
    "───────────────────────────────────────────",
    " by ▄─▄ ▄   ▄─▄ ▄─▄ ▄─▄ ▄─▄ ▄ ▄─▄ ▄─▄",
    "    █ █ █─▄ ▀─▄ █─  ▀─▄ ▀─▄ ▄ █ █ █ █",
    "    █ █ █ █ ▄ █ █   ▄ █ ▄ █ █ █ █ █ █",
    "    ▀▀▀ ▀▀▀ ▀▀▀ ▀▀▀ ▀▀▀ ▀▀▀ ▀ ▀▀▀ ▀ ▀ 1998",
    "───────────────────────────────────────────",
    "           Now its pentium safe",
});

// Real descriptions as callers should read them: the escape sequences and the SAUCE
// record of ANSI art gone, a UTF-8 text back in CP437 with its lines measured in
// characters, not bytes.
TEST_F(BuiltinRunTest, AnsiArtAndUtf8TextsBecomeCleanEntries) {
  make("ASLU.ZIP", kZip, {"README.TXT"}, readFixture("descriptions/ansi_sauce_073.diz"));
  make("NUKE.ARJ", kArj, {"README.TXT"}, readFixture("descriptions/utf8_art_007.diz"));

  Result result = run({"../lists/dir20", "../files", "96", "-V"});

  EXPECT_EQ(result.exitStatus, 0) << result.console;
  EXPECT_EQ(dir_.read("Lists/Dir20"),
            kOldListing + entryOf("ASLU.ZIP", sizeOf("ASLU.ZIP"), kAnsiArt) +
                entryOf("NUKE.ARJ", sizeOf("NUKE.ARJ"), kUtf8Art));
  EXPECT_NE(
      result.console.find(echoOf("ASLU.ZIP", kAnsiArt) + echoOf("NUKE.ARJ", kUtf8Art)),
      std::string::npos)
      << result.console;
}

// With -V each skipped archive's skip report is followed by why, in words, on a line of
// its own: a damaged member, an encrypted one, none at all, and a method only an
// archiver that is not installed decodes. Without -V the console is as it always was.
TEST_F(BuiltinRunTest, VerboseRunsSayWhyAnArchiveWasSkipped) {
  make("NODESC.ZIP", kZip, {"README.TXT"});
  make("CRYPT.ZIP", {"zip", "-q", "-X", "-P", "secret"}, {"README.TXT"}, "Secret\r\n");
  make("CRC.ZIP", {"zip", "-q", "-X", "-0"}, {}, "Stored description\r\n");
  std::string stored = dir_.read("Files/CRC.ZIP");
  stored.replace(stored.find("Stored description"), 18, "Stored descriptioN");
  dir_.write("Files/CRC.ZIP", stored);
  dir_.setDate("Files/CRC.ZIP", 1996, 1, 5);
  std::filesystem::copy_file(KORVANE_FIXTURES_DIR "/archives/METHOD4.ARJ",
                             dir_.path() + "/Files/OLD4.ARJ");
  dir_.setDate("Files/OLD4.ARJ", 1996, 1, 5);
  const std::string noTools = "PATH=" + dir_.folder("no-tools");
  const std::string skipped = "No descriptions found...   SKIPPED";

  Result plain = run({"../lists/dir20", "../files"}, {noTools});
  EXPECT_EQ(plain.exitStatus, 0) << plain.console;
  EXPECT_NE(plain.console.find(consoleLines(
                {progress("CRC.ZIP") + skipped, progress("CRYPT.ZIP") + skipped,
                 progress("NODESC.ZIP") + skipped, progress("OLD4.ARJ") + skipped, "",
                 "No modifications neccesary..."})),
            std::string::npos)
      << plain.console;

  Result verbose = run({"../lists/dir20", "../files", "-V"}, {noTools});
  EXPECT_EQ(verbose.exitStatus, 0) << verbose.console;
  const std::string damaged = progress("CRC.ZIP") + skipped +
                              "\r\nThe archive is damaged: decoding ../Files/CRC.ZIP: "
                              "ZIP bad CRC";
  EXPECT_NE(verbose.console.find(damaged), std::string::npos) << verbose.console;
  EXPECT_NE(
      verbose.console.find(consoleLines(
          {progress("CRYPT.ZIP") + skipped,
           "The description is encrypted: FILE_ID.DIZ is encrypted",
           progress("NODESC.ZIP") + skipped,
           "The archive holds no FILE_ID.DIZ or DESC.SDI", progress("OLD4.ARJ") + skipped,
           "No archiver that could read it is installed: arj, 7zz, unar", "",
           "No modifications neccesary..."})),
      std::string::npos)
      << verbose.console;
  EXPECT_EQ(dir_.read("Lists/Dir20"), kOldListing);
}

}  // namespace
}  // namespace korvane::e2e
