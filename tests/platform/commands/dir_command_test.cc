/*
 * Checks the text of a DIR listing at two levels: the line formatters alone, and the DIR command
 * run through the builtin interpreter on a real directory tree. The formatter tests compare
 * against a printf model and against a small model of the reader that picks archive names out of
 * fixed columns. The command tests build a tree, run DIR to the console or into memory files, and
 * compare lines, order, host names and left-out entries. Name, size and date columns are the
 * contract between both halves, so a layout change has to be made in the models and the literal
 * lines together.
 */
#include "platform/commands/dir_command.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "platform/base/directory_capture.h"
#include "platform/base/dos_case.h"
#include "platform/base/memory_files.h"
#include "platform/commands/builtin_interpreter.h"
#include "platform/extract/archive_extractor.h"
#include "platform/files/dos_path_resolver.h"
#include "support/local_time.h"
#include "support/scratch_directory.h"

namespace korvane {
namespace {

// Splits at CR LF and drops the line ends. A last line without one is not returned but fails the
// test, since start then stops short of the text's end.
std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos;
       start = end + 2) {
    lines.push_back(text.substr(start, end - start));
  }
  EXPECT_EQ(start, text.size()) << "text after the last line end";
  return lines;
}

// Strips spaces alone; tabs and line ends stay. A text of nothing but spaces gives an empty
// string.
std::string trimmed(const std::string& text) {
  std::size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// Columns count from 1 and both ends are included: 14 to 18 becomes substr(13, 5). A line that
// ends before the first column gives an empty string, one that ends inside the range gives what
// there is.
std::string columns(const std::string& line, std::size_t from, std::size_t to) {
  if (line.size() < from) return "";
  return line.substr(from - 1, to - from + 1);
}

// How the program reads a line of the plain DIR layout: the accepted name, size and
// date as "NAME.EXT|size|date", or "" for a line it passes over.
std::string readAsProgramDoes(const std::string& raw) {
  // Leading blanks go first, so an indented heading or summary line shifts left and its words land
  // in the name columns. Rejecting such lines is left to the checks below.
  std::string line = dosUpper(trimmed(raw));
  if (columns(line, 14, 18) == "<DIR>") return "";
  std::string name = trimmed(columns(line, 1, 12));
  // Without a dot in the first 12 columns the name is put together from its two fields: "FOO
  // ZIP" gives FOO from columns 1 to 8 and ZIP from 10 to 12, hence FOO.ZIP.
  if (name.find('.') == std::string::npos) {
    name = trimmed(columns(line, 1, 8));
    if (!name.empty()) name += "." + trimmed(columns(line, 10, 12));
  }
  if (name.empty()) return "";
  std::string date = columns(line, 28, 35);
  for (char& c : date) {
    if (c == ' ') c = '0';
  }
  std::size_t dot = name.find('.');
  std::string stem = name.substr(0, dot);
  std::string extension = dot == std::string::npos ? "" : name.substr(dot + 1);
  // When nothing but blanks is left, find_last_not_of gives npos, and npos + 1 wraps to 0, so the
  // whole string is erased.
  stem.erase(stem.find_last_not_of(' ') + 1);
  extension.erase(extension.find_last_not_of(' ') + 1);
  const char* archives[] = {"ZIP", "ARJ", "LZH", "ARC", "PAK", "HYP", "ZOO"};
  bool isArchive = false;
  for (const char* archive : archives) isArchive = isArchive || extension == archive;
  std::string fileName = stem + "." + extension;
  if (stem.empty() || !isArchive || fileName.find(' ') != std::string::npos) return "";
  // The size is read from columns 18 to 25, the last eight of the twelve the layout gives it.
  // 99999999 just fits; a longer number would lose its leading digits here.
  return fileName + "|" + columns(line, 18, 25) + "|" + date;
}

// The line as the printf format gives it, the layout the program's reader is made for.
std::string printfDirLine(const ShownEntry& entry) {
  std::string stem = entry.name, extension;
  std::size_t dot = entry.name.find('.');
  // The two directory entries keep their dots as the stem. Other names split at the first dot, so
  // TWO.DOTS.ARJ has the extension DOTS.ARJ.
  if (entry.name != "." && entry.name != ".." && dot != std::string::npos) {
    stem = entry.name.substr(0, dot);
    extension = entry.name.substr(dot + 1);
  }
  std::tm local{};
  ::localtime_r(&entry.modified, &local);
  // Hours 0 and 12 both show as 12, and the letter after the minutes tells them apart: 00:00 is
  // 12:00a, 12:59 is 12:59p.
  int hour = local.tm_hour % 12 == 0 ? 12 : local.tm_hour % 12;
  std::string size = entry.isDirectory ? "<DIR>" : std::to_string(entry.size);
  // The buffer size is part of the expected result: snprintf cuts at 95 characters, so a name of
  // 120 letters loses its extension, size and date, and formatDirLine has to cut at the same
  // place.
  char line[96];
  // A negative width makes printf align left, so <DIR> starts at column 14 while a size ends at
  // column 25. The date then takes columns 28 to 35 and the time 38 to 43.
  std::snprintf(line, sizeof line, "%-8s %-3s %*s  %02d-%02d-%02d  %2d:%02d%c",
                stem.c_str(), extension.c_str(), entry.isDirectory ? -12 : 12,
                size.c_str(), local.tm_mon + 1, local.tm_mday, local.tm_year % 100, hour,
                local.tm_min, local.tm_hour < 12 ? 'a' : 'p');
  return line;
}

// Runs 9 names, 4 sizes, 5 times and both kinds of entry against each other, 360 lines in all. The
// values sit at the edges of the layout: 123456789012 fills the size field exactly, and the 15
// digits of 999999999999999 push the date to the right.
TEST(FormatDirLineTest, GivesWhatThePrintfLayoutGives) {
  const std::string names[] = {"A.ZIP",
                               "ABCDEFGH.ZIP",
                               "NOEXT",
                               ".",
                               "..",
                               "X.LONGEXT",
                               std::string(120, 'N') + ".ZIP",
                               "TWO.DOTS.ARJ",
                               ""};
  const std::uint64_t sizes[] = {0, 7, 123456789012, 999999999999999};
  // The year shown is tm_year % 100. 2000 gives 100 % 100, shown as 00, and 1850 gives -50, whose
  // minus sign has to appear as printf writes it.
  const std::time_t times[] = {localTime(1996, 1, 5, 22, 15),
                               localTime(2000, 12, 31, 0, 0),
                               localTime(1980, 1, 1, 12, 59),
                               localTime(2099, 6, 15, 9, 9), localTime(1850, 3, 3, 3, 3)};
  for (const std::string& name : names) {
    for (std::uint64_t size : sizes) {
      for (std::time_t when : times) {
        for (bool folder : {false, true}) {
          ShownEntry entry{name, folder, size, when};
          EXPECT_EQ(formatDirLine(entry), printfDirLine(entry)) << name << " " << size;
        }
      }
    }
  }
}

// Spelled-out lines hold the layout fast on their own, so a mistake shared by formatDirLine and
// the printf model would still show.
TEST(FormatDirLineTest, PutsEachFieldInItsColumns) {
  const struct {
    ShownEntry entry;
    const char* line;
  } cases[] = {
      {{"FOO.ZIP", false, 123456, localTime(1996, 1, 5, 22, 15)},
       "FOO      ZIP       123456  01-05-96  10:15p"},
      {{"README", false, 0, localTime(2005, 12, 31, 9, 5)},
       "README                  0  12-31-05   9:05a"},
      {{"ABCDEFGH.ABC", false, 99999999, localTime(1999, 7, 4, 0, 0)},
       "ABCDEFGH ABC     99999999  07-04-99  12:00a"},
      {{"A.B", false, 123456789012, localTime(2024, 2, 29, 12, 30)},
       "A        B   123456789012  02-29-24  12:30p"},
      {{".", true, 0, localTime(1996, 1, 5, 13, 1)},
       ".            <DIR>         01-05-96   1:01p"},
      {{"..", true, 0, localTime(1996, 1, 5, 11, 59)},
       "..           <DIR>         01-05-96  11:59a"},
      {{"SUB.ZIP", true, 0, localTime(1996, 1, 5, 22, 15)},
       "SUB      ZIP <DIR>         01-05-96  10:15p"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.line, formatDirLine(c.entry)) << c.entry.name;
  }
}

// Formats an entry and reads it back. SUB.ZIP has an archive's extension but is passed over for
// the <DIR> in columns 14 to 18, README.TXT for its extension.
TEST(FormatDirLineTest, ProgramReadsTheArchiveLines) {
  const struct {
    ShownEntry entry;
    const char* read;
  } cases[] = {
      {{"FOO.ZIP", false, 123456, localTime(1996, 1, 5, 22, 15)},
       "FOO.ZIP|  123456|01-05-96"},
      {{"ABCDEFGH.LZH", false, 99999999, localTime(1999, 7, 4, 0, 0)},
       "ABCDEFGH.LZH|99999999|07-04-99"},
      {{"A.ARJ", false, 0, localTime(2005, 12, 31, 9, 5)}, "A.ARJ|       0|12-31-05"},
      {{"SUB.ZIP", true, 0, localTime(1996, 1, 5, 22, 15)}, ""},
      {{".", true, 0, localTime(1996, 1, 5, 22, 15)}, ""},
      {{"..", true, 0, localTime(1996, 1, 5, 22, 15)}, ""},
      {{"README.TXT", false, 1, localTime(1996, 1, 5, 22, 15)}, ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.read, readAsProgramDoes(formatDirLine(c.entry))) << c.entry.name;
  }
}

// Every number of digits in every count, and paths of every shape.
TEST(FormatDirLineTest, HeadingAndSummaryAreNotReadAsArchives) {
  std::vector<std::string> lines;
  const char* paths[] = {
      "D:\\DL20\\",           "C:\\", "\\", "X.ZIP",
      "D:\\FILES\\ZIP.ZIP\\", "A:",   "..", "VERY\\LONG\\PATH\\WITH\\MANY\\PARTS\\"};
  // A path may itself look like an archive, but it starts past the name columns. " Directory of
  // X.ZIP" loses its blank, and the reader finds DIRECTOR in columns 1 to 8 and OF in 10 to 12,
  // which is no archive extension.
  for (const char* path : paths) {
    for (const std::string& line : linesOf(formatDirHeading(path))) lines.push_back(line);
  }
  std::uint64_t number = 0;
  for (int digits = 1; digits <= 20; ++digits) {
    number = number * 10 + 9;
    const std::uint64_t counts[][3] = {{number, 0, 0},
                                       {0, number, 0},
                                       {0, 0, number},
                                       {number, number, number},
                                       {number, 7, 42}};
    for (const auto& count : counts) {
      for (const std::string& line :
           linesOf(formatDirSummary(count[0], count[1], count[2]))) {
        lines.push_back(line);
      }
    }
  }
  for (const std::string& line : lines) {
    EXPECT_EQ("", readAsProgramDoes(line)) << line;
  }
  // The heading drops the path's closing backslash and ends with an empty line.
  EXPECT_EQ(" Volume in drive D has no label\r\n Directory of D:\\DL20\r\n\r\n",
            formatDirHeading("D:\\DL20\\"));
  EXPECT_EQ("  3 file(s)  1024 bytes\r\n  55 bytes free\r\n",
            formatDirSummary(3, 1024, 55));
}

// Fills the extractor's place that standardBuiltinCommands asks for. It reads no archive and
// returns an empty result, which is enough for tests that run nothing but DIR.
class NoExtractor : public ArchiveExtractor {
 public:
  ExtractedMembers extract(std::string_view, const std::string&,
                           const std::vector<std::string>&,
                           const MemberTarget&) override {
    return {};
  }
};

class BuiltinDirTest : public ::testing::Test {
 protected:
  // Expects the run to succeed whatever is listed: a missing directory or an unknown drive is told
  // in the text, not in the status.
  std::string dir(const std::string& path) {
    return captureStandardOutput(
        [&] { EXPECT_TRUE(interpreter_.run("DIR " + path).ok()); });
  }
  // Sets access and modification time to when_, so that the listed dates do not depend on when the
  // test runs.
  void stamp(const std::string& path) {
    timespec times[2] = {{when_, 0}, {when_, 0}};
    ASSERT_EQ(0, ::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW)) << path;
  }
  // A tree of every kind of entry DIR meets.
  void makeTree() {
    scratch_.reset({{"TREE", kDirectory}});
    const Entries files = {
        {"demo.zip", "0123456789"}, {"Mixed.Arj", "abc"}, {"a long name.zip", "x"},
        {"toolongname.zip", "x"},   {"x.y.zip", "x"},     {"ext.toolong", "x"},
        {"dup.zip", "1"},           {"DUP.ZIP", "22"},    {"Dup2.zip", "1"},
        {"dUP2.ZIP", "333"},        {"NOEXT", ""},        {"A.ZIP", "1"},
        {"A-B.ZIP", "1"},           {"trail.", "x"},      {".hidden", "x"},
        {"semi;.zip", "x"},         {"plus+.zip", "x"},   {"e\x01.zip", "x"},
    };
    for (const auto& [name, content] : files)
      ScratchDirectory::writeFile("TREE/" + name, content);
    ASSERT_EQ(0, ::mkdir("TREE/SUB", 0755));
    ASSERT_EQ(0, ::mkdir("TREE/sub.zip", 0755));
    // Neither link is stamped. link.zip is listed with the 10 bytes and the time of demo.zip,
    // which it points to; gone.zip points to nothing and is not listed.
    ASSERT_EQ(0, ::symlink("demo.zip", "TREE/link.zip"));
    ASSERT_EQ(0, ::symlink("nowhere", "TREE/gone.zip"));
    ASSERT_EQ(0, ::mkfifo("TREE/pipe.zip", 0644));
    for (const auto& [name, content] : files) stamp("TREE/" + name);
    // TREE and the scratch directory come after all the entries are made, because making an entry
    // changes the time of the directory holding it. They appear in the listing as "." and "..".
    for (const char* name : {"TREE/SUB", "TREE/sub.zip", "TREE/pipe.zip", "TREE", "."}) {
      stamp(name);
    }
  }

  // The order of the members matters: driveT_ is built from scratch_'s path, the resolver's lookup
  // hands out driveT_'s characters, and the interpreter is built from the resolver and the
  // extractor.
  ScratchDirectory scratch_;
  std::time_t when_ = localTime(1996, 1, 5, 22, 15);
  std::string driveT_ = scratch_.path() + "/TREE";
  // One name is answered, which puts drive T: at TREE. Drive Q: gets null and serves as the
  // invalid drive below.
  DosPathResolver resolver_{[this](const char* name) -> const char* {
    return std::string(name) == "KORVANE_DRIVE_T" ? driveT_.c_str() : nullptr;
  }};
  NoExtractor extractor_;
  BuiltinInterpreter interpreter_{resolver_, standardBuiltinCommands(extractor_)};
};

TEST_F(BuiltinDirTest, ListsTheEntriesDosCanName) {
  makeTree();
  std::vector<std::string> lines = linesOf(dir("TREE\\"));
  // A-B.ZIP stands before A.ZIP because '-' is a lower byte than '.'. DUP has the 2 bytes of
  // DUP.ZIP, not the 1 of dup.zip, and DUP2 the 1 byte of Dup2.zip, not the 3 of dUP2.ZIP. The
  // sizes 1+1+10+2+1+10+3+0 make 28; folders count neither as files nor as bytes.
  const std::vector<std::string> expected = {
      " Volume in drive C has no label",
      " Directory of TREE",
      "",
      ".            <DIR>         01-05-96  10:15p",
      "..           <DIR>         01-05-96  10:15p",
      "A-B      ZIP            1  01-05-96  10:15p",
      "A        ZIP            1  01-05-96  10:15p",
      "DEMO     ZIP           10  01-05-96  10:15p",
      "DUP      ZIP            2  01-05-96  10:15p",
      "DUP2     ZIP            1  01-05-96  10:15p",
      "LINK     ZIP           10  01-05-96  10:15p",
      "MIXED    ARJ            3  01-05-96  10:15p",
      "NOEXT                   0  01-05-96  10:15p",
      "SUB          <DIR>         01-05-96  10:15p",
      "SUB      ZIP <DIR>         01-05-96  10:15p",
      "  8 file(s)  28 bytes",
  };
  // The extra line is the free space, which differs between machines, so further down its shape
  // alone is checked. Stopping here on a wrong count keeps the loop from indexing past the end.
  ASSERT_EQ(expected.size() + 1, lines.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(expected[i], lines[i]) << "line " << i + 1;
  }
  EXPECT_EQ(0u, lines.back().find("  ")) << lines.back();
  EXPECT_NE(std::string::npos, lines.back().find(" bytes free")) << lines.back();
}

// Into a scratch file kept in memory, DIR keeps records; their text is what DIR shows
// on the console, and the entries left out are the same.
TEST_F(BuiltinDirTest, KeptAsRecordsItShowsAndLeavesOutTheSame) {
  makeTree();
  const std::string shown = dir("TREE\\");
  const std::vector<LeftOutEntry> leftOutShown = interpreter_.leftOutOfDirectory();
  MemoryFiles memory;
  BuiltinInterpreter kept{resolver_, standardBuiltinCommands(extractor_), &memory};
  EXPECT_EQ("", captureStandardOutput(
                    [&] { EXPECT_TRUE(kept.run("DIR TREE\\ >FILELIST.TMP").ok()); }));
  EXPECT_EQ(kept.leftOutOfDirectory(), leftOutShown);
  // Of the 23 names made in TREE, 10 are listed and 13 are not, so this list does not hold an
  // entry for each unlisted name.
  EXPECT_EQ(leftOutShown.size(), 11u);
  // Asked for in small letters though the command line wrote capitals: the lookup must not depend
  // on case.
  std::shared_ptr<DirectoryCapture> capture = memory.capture("filelist.tmp");
  ASSERT_NE(capture, nullptr);
  // What the directory says is a file or a folder has no status taken yet; "." and
  // "..", and the link, have.
  std::string taken;
  for (std::size_t i = 0; i < capture->count(); ++i) {
    if (capture->record(i).timesTaken()) taken += capture->record(i).hostName() + " ";
  }
  EXPECT_EQ(taken, ". .. link.zip ");
  // Records follow the listing, with "." and ".." at 0 and 1, so A-B.ZIP is 2 and A.ZIP is 3. The
  // host name keeps the spelling on disk, which the listing's capitals hide.
  EXPECT_EQ(capture->record(3).hostName(), "A.ZIP");
  EXPECT_EQ(capture->record(5).hostName(), "DUP.ZIP");
  EXPECT_EQ(capture->record(6).hostName(), "Dup2.zip");
  EXPECT_TRUE(capture->record(10).isFolder());
  EXPECT_EQ(capture->record(10).hostName(), "SUB");
  EXPECT_EQ(capture->record(11).hostName(), "sub.zip");
  // The text, read as bytes, is the console's, but for the room left on the disk.
  ASSERT_NE(memory.find("FILELIST.TMP"), nullptr);
  std::vector<std::string> keptLines = linesOf(*memory.find("FILELIST.TMP"));
  std::vector<std::string> shownLines = linesOf(shown);
  ASSERT_EQ(keptLines.size(), shownLines.size());
  keptLines.pop_back();
  shownLines.pop_back();
  EXPECT_EQ(keptLines, shownLines);
}

// The entries stand in the order of their DOS names as strings of bytes: a name
// before the longer ones it begins, bytes over 127 after the letters; of two names on
// disk for one DOS name, the one the resolver picks.
TEST_F(BuiltinDirTest, OrdersTheEntriesByTheirDosNames) {
  scratch_.reset({{"TREE", kDirectory}});
  const std::vector<std::string> names = {
      "A",  "A.ZIP", "A-B.ZIP",  "AB",        "AB.Z",  "\x80.ZIP", "\xff",  "Z.Z",
      "ZZ", "b.zip", "ABCDEFGH", "ABCDEFG.H", "x.arj", "X.ARJ",    "mIxEd", "MiXeD"};
  // Each file holds its own name, so its size is the length of that name.
  for (const std::string& name : names) ScratchDirectory::writeFile("TREE/" + name, name);
  std::vector<std::string> shown;
  for (const std::string& line : linesOf(dir("TREE\\"))) {
    // Picks out entry lines by their length of 43 and the two hyphens of the date, at offsets 29
    // and 32 counted from 0. Heading and summary lines fall through.
    if (line.size() >= 43 && line[29] == '-' && line[32] == '-') {
      std::string stem = trimmed(line.substr(0, 8)),
                  extension = trimmed(line.substr(9, 3));
      if (stem != "." && stem != "..") {
        shown.push_back(extension.empty() ? stem : stem + "." + extension);
      }
    }
  }
  std::vector<std::string> expected;
  for (const std::string& name : names) {
    const std::string upper = dosUpper(name);
    // Names that differ in case alone count once: x.arj with X.ARJ and mIxEd with MiXeD, which
    // brings 16 names down to 14.
    if (std::find(expected.begin(), expected.end(), upper) == expected.end()) {
      expected.push_back(upper);
    }
  }
  // std::string compares its characters as unsigned bytes, so \x80 and \xff sort after Z even
  // where char is signed. The dot takes part too: ABCDEFG.H comes before ABCDEFGH.
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(expected.size(), 14u);
  EXPECT_EQ(shown, expected);
  // X.ARJ in capitals, and of mIxEd and MiXeD the first in byte order.
  EXPECT_NE(dir("TREE\\").find("X        ARJ            5"), std::string::npos);
  MemoryFiles memory;
  BuiltinInterpreter kept{resolver_, standardBuiltinCommands(extractor_), &memory};
  EXPECT_TRUE(kept.run("DIR TREE\\ >FILELIST.TMP").ok());
  std::shared_ptr<DirectoryCapture> capture = memory.capture("FILELIST.TMP");
  ASSERT_NE(capture, nullptr);
  // Both spellings of X.ARJ hold 5 bytes and are shown in capitals, so the listing cannot tell
  // which one was picked; the host names can.
  std::vector<std::string> hostNames;
  // Starts at 2 to pass over "." and "..".
  for (std::size_t i = 2; i < capture->count(); ++i) {
    hostNames.push_back(capture->record(i).hostName());
  }
  EXPECT_NE(std::find(hostNames.begin(), hostNames.end(), "MiXeD"), hostNames.end());
  EXPECT_NE(std::find(hostNames.begin(), hostNames.end(), "X.ARJ"), hostNames.end());
}

TEST_F(BuiltinDirTest, ARootHasNoDotEntries) {
  scratch_.reset({{"TREE", kDirectory}});
  ScratchDirectory::writeFile("TREE/DEMO.ZIP", "x");
  // Drive T: is written with and without its slash, in small letters and with a forward slash; all
  // are roots, as is a lone backslash.
  for (const char* root : {"T:\\", "T:", "t:/", "\\"}) {
    std::string listing = dir(root);
    EXPECT_EQ(std::string::npos, listing.find("\r\n.  ")) << root;
    EXPECT_EQ(std::string::npos, listing.find("\r\n.. ")) << root;
    EXPECT_NE(std::string::npos, listing.find(" Directory of ")) << root;
  }
  EXPECT_NE(std::string::npos, dir("T:\\").find("\r\nDEMO     ZIP            1  "));
  // A path that starts at T: but goes on through ".." is not taken for a root, so the ".." entry
  // is back.
  EXPECT_NE(std::string::npos, dir("T:\\..\\TREE\\..").find("\r\n..  "));
}

TEST_F(BuiltinDirTest, AMissingDirectoryIsNotFound) {
  scratch_.reset({{"FILE", "x"}});
  // A plain file's name gets the same answer as a missing directory, with or without the
  // backslash. The exact match also shows that no heading is printed before the message.
  for (const char* path : {"MISSING\\", "FILE", "FILE\\"}) {
    EXPECT_EQ("File not found\r\n", dir(path)) << path;
  }
  EXPECT_EQ("Invalid drive specification\r\n", dir("Q:\\"));
}

}  // namespace
}  // namespace korvane
