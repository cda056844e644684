/*
 * Checks which areas collectAreas finds in a PCBoard system, and what it says about each. A test
 * builds a PcboardSystem, may change its files or settings, and calls collected, which turns the
 * result into text through summary, with the system's folder shown as R so that the expected text
 * does not depend on where the folder lies. linesWith cuts that text down to the areas a test is
 * about. Trouble with one area shows in that area's lines, while input that stops the collection
 * as a whole gives a single "failed:" text. Changes to the system must come before collected,
 * which reads its files and drives at that moment.
 */
#include "areas/area_collection.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "areas/pcboard_system.h"

namespace korvane {
namespace {

// One line an area: label, outcome (or "runs"), korvane's two arguments and the line
// limit, with the system's folder as "R"; then its reason and warnings indented.
std::string summary(const AreaList& list, const std::string& root) {
  // Replaces every occurrence, since one message can hold several paths: the reason for twin
  // folders names both R/c/FILES/TWIN and R/c/FILES/twin. The root must not be empty, because an
  // empty string is found again after each replacement and the loop would not end.
  auto shown = [&root](std::string text) {
    for (std::size_t at; (at = text.find(root)) != std::string::npos;) {
      text.replace(at, root.size(), "R");
    }
    return text;
  };
  std::string out;
  for (const Area& a : list.areas) {
    out += shown(a.label) + " | " + (a.state == AreaState::kRuns ? "runs" : a.outcome);
    // An area left out shows its label and reason but no arguments. A failed area keeps the
    // columns even when its arguments are unknown, which is why some expected lines hold empty
    // columns, as in "|  |  | -".
    if (a.state != AreaState::kLeftOut) {
      // A dash stands for no line limit, so that it cannot be confused with a limit of some
      // number.
      out += " | " + shown(a.listingArgument) + " | " + shown(a.directoryArgument) +
             " | " + (a.maxLines ? std::to_string(*a.maxLines) : "-");
    }
    out += "\n";
    if (!a.reason.empty()) out += "    " + shown(a.reason) + "\n";
    for (const std::string& w : a.warnings) out += "    warning: " + shown(w) + "\n";
  }
  for (const std::string& p : list.problems) out += "problem: " + shown(p) + "\n";
  return out;
}

// The summary of the areas the system's PCBOARD.DAT leads to, or the failure.
std::string collected(PcboardSystem& system, AreaSources sources = AreaSources()) {
  // PCBOARD.DAT is filled in only when the caller named no source at all. A test that gives just
  // an areas file or a DIR.LST therefore gets the areas of those sources and none of the
  // conferences.
  if (sources.pcboard.empty() && sources.dirLists.empty() && sources.areasFile.empty()) {
    sources.pcboard = system.pcboardDat();
  }
  AreaList list;
  // Asked for on each call, after the test has changed the environment, so that an erased
  // KORVANE_DRIVE_C counts.
  DriveMap drives = system.drives();
  Status s = collectAreas(sources, drives, &list);
  std::string root = system.root().path();
  // A failure comes back as one line without a closing newline, and the tests compare it whole. It
  // must not go through linesWith, which needs a newline at the end of each line.
  if (!s.ok()) {
    std::string message = s.message();
    for (std::size_t at; (at = message.find(root)) != std::string::npos;) {
      message.replace(at, root.size(), "R");
    }
    return "failed: " + message;
  }
  return summary(list, root);
}

// The lines of `text` that hold `part`, and the lines indented below each.
std::string linesWith(const std::string& text, const std::string& part) {
  std::string out;
  // Carries the decision made at an area's first line over to the indented lines that follow it.
  bool taking = false;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    // The + 1 keeps the newline in the line, so the pieces join up again exactly as they stood in
    // the text.
    std::string line = text.substr(start, end - start + 1);
    // Only a line that is not indented decides. A reason or warning that mentions another area
    // thus never selects the area it stands under: "(MAIN) area 1" does not pick conference 2 area
    // 1, though the reason there names it. An empty part is found in any line, so it keeps the
    // whole text.
    if (!line.starts_with("    ")) taking = line.find(part) != std::string::npos;
    if (taking) out += line;
    start = end + 1;
  }
  return out;
}

TEST(AreaCollectionTest, FindsEveryAreaOfTheConferences) {
  PcboardSystem system;
  EXPECT_EQ(
      collected(system),
      R"(conference 0 (MAIN) area 0 | runs | C:\PCB\MAIN\PRIV | C:\UPLOADS\PRIV\ | 12
conference 0 (MAIN) area 1 | runs | C:\PCB\MAIN\DIR1 | C:\FILES\UTIL\ | 12
    warning: the same listing as conference 0 (MAIN) area 5, with another directory: both run, one after the other
    warning: the same directory as conference 3 (SYSOP) area 1, with another listing: both run
conference 0 (MAIN) area 2 | unmapped drive | C:\PCB\MAIN\DIR2 | D:\GAMES\ | 12
    conference 0 (MAIN) area 2: the directory D:\GAMES\: drive D: is not mapped (KORVANE_DRIVE_D is not set); set it, or give --drive D=DIRECTORY
conference 0 (MAIN) area 3 | missing directory | C:\PCB\MAIN\DIR3 | C:\FILES\NOSUCH\ | 12
    conference 0 (MAIN) area 3: the directory C:\FILES\NOSUCH\ (R/c/FILES/NOSUCH): No such file or directory
conference 0 (MAIN) area 4 | left out
    conference 0 (MAIN) area 4: its listing (DirPath) is empty
conference 0 (MAIN) area 5 | runs | C:\PCB\MAIN\DIR1 | C:\FILES\OTHER\ | 12
    warning: the same listing as conference 0 (MAIN) area 1, with another directory: both run, one after the other
conference 0 (MAIN) area 6 | runs | C:\PCB\MAIN\UPLOAD | C:\UPLOADS\PUB\ | 12
conference 2 (GAMES) area 1 | left out
    conference 2 (GAMES) area 1: reached twice, the same listing and directory as conference 0 (MAIN) area 1, which runs
conference 2 (GAMES) area 2 | left out
    conference 2 (GAMES) area 2: reached twice, the same listing and directory as conference 0 (MAIN) area 2, which fails
conference 2 (GAMES) area 3 | left out
    conference 2 (GAMES) area 3: reached twice, the same listing and directory as conference 0 (MAIN) area 3, which fails
conference 2 (GAMES) area 4 | left out
    conference 2 (GAMES) area 4: its listing (DirPath) is empty
conference 2 (GAMES) area 5 | left out
    conference 2 (GAMES) area 5: reached twice, the same listing and directory as conference 0 (MAIN) area 5, which runs
conference 3 (SYSOP) area 1 | runs | R/c/PCB/SYSOP\DIR1 | C:\FILES\UTIL\ | 12
    warning: the same directory as conference 0 (MAIN) area 1, with another listing: both run
conference 3 (SYSOP) area 2 | refused path | C:\PCB\SYSOP\DL-VIDEO | C:\FILES\VIDEO\ | 12
    conference 3 (SYSOP) area 2: the listing C:\PCB\SYSOP\DL-VIDEO: it holds "-V" (in either case), which korvane takes for its switch and removes (a symbolic link without the problem is a way out)
conference 3 (SYSOP) area 3 | refused path | C:\PCB\SYSOP\CAF)"
      "\x82"
      R"( | C:\FILES\UTIL\ | 12
    conference 3 (SYSOP) area 3: the listing C:\PCB\SYSOP\CAF\x82: it holds characters that korvane's command line drops (only ASCII 33 to 111 are kept): "\x82" (a symbolic link without the problem is a way out)
conference 3 (SYSOP) area 4 | refused path | C:\PCB\SYSOP\DIR4 | C:\FILES\TWIN\ | 12
    conference 3 (SYSOP) area 4: the directory C:\FILES\TWIN\ (R/c/FILES/TWIN): R/c/FILES/TWIN, R/c/FILES/twin differ only in letter case; korvane upper-cases its command line and cannot tell which one is meant (a symbolic link without the problem is a way out)
conference 3 (SYSOP) area 5 | left out
    conference 3 (SYSOP) area 5: the public uploads have a listing but no directory (R/c/PCB/CNAMES.@@@: record 3 (byte offset 1646), PubUpldLoc at byte 185 is empty)
)");
}

// The upload areas stay in the list as left out, with the option as the reason, instead of
// vanishing from it. The limit given here wins over the 12 that the same system yields in the test
// above, so area 1 shows 5. Its warnings are unchanged, as neither of them concerns an upload
// area. The space after each area number keeps the search from matching a longer number such as
// area 10.
TEST(AreaCollectionTest, LeavesOutTheUploadAreasWhenAskedAndTakesTheLineLimitGiven) {
  PcboardSystem system;
  AreaSources sources;
  sources.pcboard = system.pcboardDat();
  sources.uploadAreas = false;
  sources.maxLines = 5;
  const std::string areas = collected(system, sources);
  EXPECT_EQ(linesWith(areas, "(MAIN) area 0 ") + linesWith(areas, "(MAIN) area 6 ") +
                linesWith(areas, "(MAIN) area 1 "),
            R"(conference 0 (MAIN) area 0 | left out
    conference 0 (MAIN) area 0: the private uploads, left out by --no-upload-areas
conference 0 (MAIN) area 6 | left out
    conference 0 (MAIN) area 6: the public uploads, left out by --no-upload-areas
conference 0 (MAIN) area 1 | runs | C:\PCB\MAIN\DIR1 | C:\FILES\UTIL\ | 5
    warning: the same listing as conference 0 (MAIN) area 5, with another directory: both run, one after the other
    warning: the same directory as conference 3 (SYSOP) area 1, with another listing: both run
)");
}

// Each case spoils the system in one way; the areas it touches fail (or the list has a
// problem), the others are found as before.
TEST(AreaCollectionTest, BadInputFailsItsAreasAlone) {
  // The part picks the lines to compare, so a case spells out the areas it touches and not the
  // whole list.
  struct Case {
    const char* what;
    std::function<void(PcboardSystem&)> spoil;
    std::string part;  // the areas to look at
    std::string expected;
  } cases[] = {
      {"a DIR.LST of 97 bytes",
       [](PcboardSystem& s) {
         // One record of 96 bytes and one more byte make 97, so the leftover is reported as record
         // 2 at byte offset 96. The file then counts as missing as a whole, its good first record
         // included. With no records known, the public uploads of the conference move from area 5
         // to area 1.
         s.root().write("c/PCB/SYSOP/DIR.LST", dirList({{"A", "B", ""}}) + "x");
       },
       "(SYSOP)",
       R"(conference 3 (SYSOP) areas of DIR.LST | failed: DIR.LST |  |  | -
    conference 3 (SYSOP) areas of DIR.LST (R/c/PCB/CNAMES.@@@: record 3 (byte offset 1646), DirNameLoc at byte 482: SYSOP\DIR.LST): R/c/PCB/SYSOP/DIR.LST: record 2 (byte offset 96): 97 bytes are not a whole number of 96-byte records (1 bytes too many): treated as missing, as PCBoard does
conference 3 (SYSOP) area 1 | left out
    conference 3 (SYSOP) area 1: the public uploads have a listing but no directory (R/c/PCB/CNAMES.@@@: record 3 (byte offset 1646), PubUpldLoc at byte 185 is empty)
)"},
      {"no DIR.LST", [](PcboardSystem& s) { unlink(s.onC("PCB/SYSOP/DIR.LST").c_str()); },
       "(SYSOP) areas",
       R"(conference 3 (SYSOP) areas of DIR.LST | failed: DIR.LST |  |  | -
    conference 3 (SYSOP) areas of DIR.LST (R/c/PCB/CNAMES.@@@: record 3 (byte offset 1646), DirNameLoc at byte 482: SYSOP\DIR.LST): reading R/c/PCB/SYSOP/DIR.LST: No such file or directory
)"},
      {"an unset %NAME%", [](PcboardSystem& s) { s.environment().erase("PCBHOME"); },
       "(GAMES)",
       R"(conference 2 (GAMES) areas of DIR.LST | failed: unset %NAME% |  |  | -
    conference 2 (GAMES) areas of DIR.LST: %PCBHOME%\MAIN\DIR.LST: %PCBHOME% is not set in the environment
)"},
      {"a missing listing",
       [](PcboardSystem& s) { unlink(s.onC("PCB/MAIN/UPLOAD").c_str()); },
       "(MAIN) area 6",
       R"(conference 0 (MAIN) area 6 | failed: missing listing | C:\PCB\MAIN\UPLOAD | C:\UPLOADS\PUB\ | 12
    conference 0 (MAIN) area 6: the listing C:\PCB\MAIN\UPLOAD (R/c/PCB/MAIN/UPLOAD): No such file or directory
)"},
      {"a directory that is a file",
       [](PcboardSystem& s) {
         // The folder has to go before a file can take its name. This call removes a folder only
         // when it is empty and throws otherwise, so the system must keep UPLOADS/PUB empty for
         // this case and the next.
         std::filesystem::remove(s.onC("UPLOADS/PUB"));
         s.root().write("c/UPLOADS/PUB", "");
       },
       "(MAIN) area 6",
       R"(conference 0 (MAIN) area 6 | failed: the directory is not a directory | C:\PCB\MAIN\UPLOAD | C:\UPLOADS\PUB\ | 12
    conference 0 (MAIN) area 6: the directory C:\UPLOADS\PUB\ (R/c/UPLOADS/PUB): not a directory
)"},
      {"a loop of symbolic links",
       [](PcboardSystem& s) {
         // The two links point at each other, PUB to PUB2 and back, so the path never resolves.
         // Their targets are relative to the folder the links stand in, and a link can be made
         // before its target exists, which lets the first one be created.
         std::filesystem::remove(s.onC("UPLOADS/PUB"));
         std::filesystem::create_symlink("PUB2", s.onC("UPLOADS/PUB"));
         std::filesystem::create_symlink("PUB", s.onC("UPLOADS/PUB2"));
       },
       "(MAIN) area 6",
       R"(conference 0 (MAIN) area 6 | failed: a loop of symbolic links | C:\PCB\MAIN\UPLOAD | C:\UPLOADS\PUB\ | 12
    conference 0 (MAIN) area 6: the directory C:\UPLOADS\PUB\ (R/c/UPLOADS/PUB): Too many levels of symbolic links
)"},
      {"a listing that is a directory",
       [](PcboardSystem& s) {
         // The file is unlinked first, as a folder cannot be created under a name that is in use.
         unlink(s.onC("PCB/MAIN/PRIV").c_str());
         s.root().folder("c/PCB/MAIN/PRIV");
       },
       "(MAIN) area 0",
       R"(conference 0 (MAIN) area 0 | failed: the listing is not a file | C:\PCB\MAIN\PRIV | C:\UPLOADS\PRIV\ | 12
    conference 0 (MAIN) area 0: the listing C:\PCB\MAIN\PRIV (R/c/PCB/MAIN/PRIV): not a regular file
)"},
      {"a listing with a twin in another letter case",
       [](PcboardSystem& s) { s.root().write("c/PCB/MAIN/upload", ""); }, "(MAIN) area 6",
       R"(conference 0 (MAIN) area 6 | refused path | C:\PCB\MAIN\UPLOAD | C:\UPLOADS\PUB\ | 12
    conference 0 (MAIN) area 6: the listing C:\PCB\MAIN\UPLOAD (R/c/PCB/MAIN/UPLOAD): R/c/PCB/MAIN/UPLOAD, R/c/PCB/MAIN/upload differ only in letter case; korvane upper-cases its command line and cannot tell which one is meant (a symbolic link without the problem is a way out)
)"},
      {"a path too long for its field, and a partial record",
       [](PcboardSystem& s) {
         // The directory has 27 characters, and the message shows the 26 that fit, which leave no
         // room for the closing NUL. The single record starts at byte 2 and is 548 long, so "tail"
         // begins at byte 550 and is reported as the partial record 1. That leaves conferences 1
         // to 3 without a record. DirNameLoc is empty, so the public uploads become area 1. This
         // case's part is empty because the problems belong to no area and the whole text is
         // compared.
         s.root().write(
             "c/PCB/CNAMES.@@@",
             conferenceRecords({{"MAIN", "C:\\PCB\\MAIN\\UPLOAD",
                                 "C:\\UPLOADS\\PUBLIC\\TOO\\LONG\\", "", "", ""}}) +
                 "tail");
       },
       "",
       R"(conference 0 (MAIN) areas 1 to N | left out
    conference 0 (MAIN) areas 1 to N: DirNameLoc is empty: no DIR.LST, no areas but the uploads
conference 0 (MAIN) area 1 | failed: path cut |  |  | 12
    R/c/PCB/CNAMES.@@@: record 0 (byte offset 2), PubUpldLoc at byte 185: "C:\UPLOADS\PUBLIC\TOO\LONG" fills its field without the NUL that ends it: the path is too long for the field and was cut
problem: R/c/PCB/CNAMES.@@@: record 1 (byte offset 550): the last 4 bytes are not a whole record of 548 and are not read
problem: the conference file holds no record for conference 1 to 3, which PCBOARD.DAT line 108 names as the highest: their areas are not known
)"},
  };
  for (const Case& c : cases) {
    // Each case gets a new system, so damage done by one cannot reach the next.
    PcboardSystem system;
    c.spoil(system);
    EXPECT_EQ(linesWith(collected(system), c.part), c.expected) << c.what;
  }
}

// The binary system's result serves as the expected value, so the areas of conference 0 need not
// be written out again. The conferences given as text below have to describe the same setup as the
// PcboardSystem, field by field, or the comparison fails for reasons unrelated to the reader.
TEST(AreaCollectionTest, ReadsTheTextConferenceFileWhenThereIsNoBinaryOne) {
  PcboardSystem binary;
  const std::string expected = collected(binary);
  PcboardSystem text;
  // The binary file has to be gone, since the text file is read only in its absence.
  unlink(text.onC("PCB/CNAMES.@@@").c_str());
  text.root().write(
      "c/PCB/CNAMES",
      conferenceText(
          {{"MAIN", "C:\\PCB\\MAIN\\UPLOAD", "C:\\UPLOADS\\PUB\\", "C:\\PCB\\MAIN\\PRIV",
            "C:\\UPLOADS\\PRIV\\", "C:\\PCB\\MAIN\\DIR.LST"},
           {"", "", "", "", "", ""},
           {"GAMES", "", "", "", "", "%PCBHOME%\\MAIN\\DIR.LST"},
           {"SYSOP", "SYSOP\\UPLOAD", "", "", "", "SYSOP\\DIR.LST"}}));
  std::string got = collected(text);
  // Only the places named in messages differ.
  EXPECT_EQ(linesWith(got, "(MAIN)"), linesWith(expected, "(MAIN)"));
  // This reason is written out because it names the place of the empty field, which differs
  // between the two formats: the binary file gives a record and a byte within it, the text file a
  // line and its byte offset.
  EXPECT_EQ(linesWith(got, "(SYSOP) area 5"),
            "conference 3 (SYSOP) area 5 | left out\n"
            "    conference 3 (SYSOP) area 5: the public uploads have a listing but no "
            "directory (R/c/PCB/CNAMES: line 115 (byte offset 502), PubUpldLoc of "
            "conference 3 is empty)\n");
}

// Here nothing can be said about any area, so collectAreas returns a failure and collected gives
// one message in place of a list. Compare the missing or damaged DIR.LST above, which costs only
// the areas it would have named.
TEST(AreaCollectionTest, FailsWhenThePcboardFilesCannotBeReadAtAll) {
  struct Case {
    const char* what;
    std::function<void(PcboardSystem&)> spoil;
    std::string expected;
  } cases[] = {
      {"no PCBOARD.DAT", [](PcboardSystem& s) { unlink(s.pcboardDat().c_str()); },
       "failed: reading R/c/PCB/PCBOARD.DAT: No such file or directory"},
      {"no conference file",
       [](PcboardSystem& s) { unlink(s.onC("PCB/CNAMES.@@@").c_str()); },
       "failed: R/c/PCB/PCBOARD.DAT: line 31 (byte offset 155): the conference file: "
       "reading R/c/PCB/CNAMES.@@@: No such file or directory (nor is there a text "
       "R/c/PCB/CNAMES)"},
      {"drive C unmapped",
       [](PcboardSystem& s) { s.environment().erase("KORVANE_DRIVE_C"); },
       "failed: R/c/PCB/PCBOARD.DAT: line 31 (byte offset 155): C:\\PCB\\CNAMES.@@@: "
       "drive "
       "C: is not mapped (KORVANE_DRIVE_C is not set); set it, or give --drive "
       "C=DIRECTORY"},
      {"a record length of 500",
       [](PcboardSystem& s) {
         // The file starts with the record length in two bytes, low byte first: 0xf4 is 244, and 1
         // in the second byte adds 256, which makes 500. The records themselves stay as they were,
         // so the length alone causes the failure. It is reported at byte offset 0, before any
         // record is used.
         std::string bytes = s.root().read("c/PCB/CNAMES.@@@");
         bytes[0] = static_cast<char>(0xf4);
         bytes[1] = 1;
         s.root().write("c/PCB/CNAMES.@@@", bytes);
       },
       "failed: R/c/PCB/CNAMES.@@@: byte offset 0: the record length 500 is below 548"},
  };
  for (const Case& c : cases) {
    PcboardSystem system;
    c.spoil(system);
    EXPECT_EQ(collected(system), c.expected) << c.what;
  }
}

// Without PCBOARD.DAT there are no conferences: areas are labelled by the file and the record or
// line they come from, no upload areas appear, and the limit is a dash unless the line gives one.
// The areas of the DIR.LST come before those of the areas file.
TEST(AreaCollectionTest, ReadsAnAreasFileAndDirListsNamedAlone) {
  PcboardSystem system;
  const std::string r = system.root().path();
  system.root().write("etc/areas",
                      "# by hand\n"
                      "listings/one files/one 7\n" +
                          r + "/c/PCB/MAIN/DIR1 " + r +
                          "/c/files/util\n"
                          "listings/one files/one\n"
                          "listings/one files/gone\n"
                          "C:\\PCB\\MAIN\\DIR2 C:\\FILES\\OTHER\\\n");
  // An empty listing and an empty folder are enough for an area to run, as only their presence and
  // kind matter here.
  system.root().write("etc/listings/one", "");
  system.root().folder("etc/files/one");
  AreaSources sources;
  sources.areasFile = system.root().file("etc/areas");
  sources.dirLists = {system.onC("PCB/SYSOP/DIR.LST")};
  // Set to PCB/MAIN on purpose: SYSOP\DIR1 then leads to PCB/MAIN/SYSOP/DIR1, which does not
  // exist, and area 1 fails. Taken from PCB, as in the first test, the same record gives an area
  // that runs, so the failure proves that this setting is used.
  sources.pcbDir = system.onC("PCB/MAIN");
  // The DIR.LST's relative paths are relative to --pcb-dir, the areas file's to its
  // own folder; a host path in any letter case reaches the folder korvane will find.
  EXPECT_EQ(
      collected(system, sources),
      R"(R/c/PCB/SYSOP/DIR.LST area 1 | failed: missing listing | R/c/PCB/MAIN/SYSOP\DIR1 | C:\FILES\UTIL\ | -
    R/c/PCB/SYSOP/DIR.LST area 1: the listing R/c/PCB/MAIN/SYSOP\DIR1 (R/c/PCB/MAIN/SYSOP/DIR1): No such file or directory
R/c/PCB/SYSOP/DIR.LST area 2 | refused path | C:\PCB\SYSOP\DL-VIDEO | C:\FILES\VIDEO\ | -
    R/c/PCB/SYSOP/DIR.LST area 2: the listing C:\PCB\SYSOP\DL-VIDEO: it holds "-V" (in either case), which korvane takes for its switch and removes (a symbolic link without the problem is a way out)
R/c/PCB/SYSOP/DIR.LST area 3 | refused path | C:\PCB\SYSOP\CAF)"
      "\x82"
      R"( | C:\FILES\UTIL\ | -
    R/c/PCB/SYSOP/DIR.LST area 3: the listing C:\PCB\SYSOP\CAF\x82: it holds characters that korvane's command line drops (only ASCII 33 to 111 are kept): "\x82" (a symbolic link without the problem is a way out)
R/c/PCB/SYSOP/DIR.LST area 4 | refused path | C:\PCB\SYSOP\DIR4 | C:\FILES\TWIN\ | -
    R/c/PCB/SYSOP/DIR.LST area 4: the directory C:\FILES\TWIN\ (R/c/FILES/TWIN): R/c/FILES/TWIN, R/c/FILES/twin differ only in letter case; korvane upper-cases its command line and cannot tell which one is meant (a symbolic link without the problem is a way out)
R/etc/areas line 2 | runs | R/etc/listings/one | R/etc/files/one | 7
R/etc/areas line 3 | runs | R/c/PCB/MAIN/DIR1 | R/c/files/util | -
R/etc/areas line 4 | left out
    R/etc/areas line 4: reached twice, the same listing and directory as R/etc/areas line 2, which runs
R/etc/areas line 5 | missing directory | R/etc/listings/one | R/etc/files/gone | -
    R/etc/areas line 5: the directory R/etc/files/gone: No such file or directory
R/etc/areas line 6 | runs | C:\PCB\MAIN\DIR2 | C:\FILES\OTHER\ | -
)");
}

}  // namespace
}  // namespace korvane
