// Runs under the DOS prompt of Windows 95, under 4DOS and under both at once: the
// detection messages, the command forms and the directory columns of each.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/e2e_support.h"
#include "e2e/fake_area.h"

namespace korvane::e2e {
namespace {

using Lines = std::vector<std::string>;

// A DIR line whose size ends in column `sizeEnd` and whose date starts two columns on.
std::string dirLine(const std::string& name, const std::string& extension,
                    const std::string& size, const std::string& date,
                    std::size_t sizeEnd) {
  // The name is padded to nine characters, so the extension takes columns 10 to 12. For OLD, ARJ,
  // 870 and sizeEnd 21, the line is then padded to 21 - 3 = 18 characters, the size fills columns
  // 19 to 21, and the date starts in 24.
  std::string line = name;
  line.resize(9, ' ');
  line += extension;
  // resize also shortens, so sizeEnd less the length of size must be at least 12, or the end of a
  // three-letter extension is lost.
  line.resize(sizeEnd - size.size(), ' ');
  return line + size + "  " + date + "  10:15p";
}

const std::string kDiz = "DEMO TOOL 1.0\r\n";

// One row of the table: version and directory are fed to the fake area, while detected, commands
// and entries are what the run must make of them.
struct Variant {
  const char* what;
  std::string version;
  std::string detected;  // console lines between the title block and the listing
  Lines directory;
  Lines commands;
  std::string entries;  // what the run appends to the listing
};

// Builds the complete expected command sequence, 30 lines: nine to start, five for each of the two
// archives and eleven to finish. The test compares it whole, so order and blanks count. The
// arguments are the parts that differ by interpreter; extract is put straight before the
// archiver's name, and copy must bring its own trailing blank.
Lines runOf(const char* removeVer, const char* dir, const Lines& removals,
            const char* extract, const char* copy) {
  // A std::string, because the tail joins it to literals with +, which two character pointers do
  // not allow.
  const std::string c = copy;
  Lines lines = {"VER >VER.TMP",
                 removeVer,
                 dir,
                 "IF EXIST FILE_ID.DIZ DEL FILE_ID.DIZ >NUL",
                 "IF EXIST FILE_ID.DIZ ATTRIB -H -R -S FILE_ID.DIZ >NUL",
                 "IF EXIST FILE_ID.DIZ DEL FILE_ID.DIZ >NUL",
                 "IF EXIST DESC.SDI DEL DESC.SDI >NUL",
                 "IF EXIST DESC.SDI ATTRIB -H -R -S DESC.SDI >NUL",
                 "IF EXIST DESC.SDI DEL DESC.SDI >NUL"};
  for (const char* archive : {"DEMO.ZIP", "OLD.ARJ"}) {
    lines.insert(lines.end(), removals.begin(), removals.end());
    // The first letter picks the archiver: DEMO.ZIP gets PKUNZIP -O and OLD.ARJ gets ARJ E. With
    // "*" as extract the first becomes *PKUNZIP -O D:\DL20\DEMO.ZIP FILE_ID.DIZ DESC.SDI >NUL.
    std::string command = std::string(extract) +
                          (archive[0] == 'D' ? "PKUNZIP -O" : "ARJ E") + " D:\\DL20\\" +
                          archive + " FILE_ID.DIZ DESC.SDI >NUL";
    lines.push_back(command);
    // After the extraction the plain DEL is expected under each interpreter; only the removals
    // before it change their form.
    lines.push_back("IF EXIST FILE_ID.DIZ DEL FILE_ID.DIZ >NUL");
    lines.push_back("IF EXIST DESC.SDI DEL DESC.SDI >NUL");
  }
  // The listing is copied to DIR20.BAK before it is deleted, then rebuilt from the backup followed
  // by DIR20.TMP, so the new entries come after the old ones. Some lines have a blank before >NUL
  // and some have none, and the exact comparison needs both kinds as they stand.
  Lines tail = {
      "IF EXIST C:\\PCB\\MAIN\\DIR20.BAK DEL C:\\PCB\\MAIN\\DIR20.BAK>NUL",
      c + "C:\\PCB\\MAIN\\DIR20 C:\\PCB\\MAIN\\DIR20.BAK>NUL",
      "IF EXIST C:\\PCB\\MAIN\\DIR20 DEL C:\\PCB\\MAIN\\DIR20>NUL",
      c + "C:\\PCB\\MAIN\\DIR20.BAK + C:\\PCB\\MAIN\\DIR20.TMP C:\\PCB\\MAIN\\DIR20>NUL",
      "IF EXIST C:\\PCB\\MAIN\\DIR20.MRG DEL C:\\PCB\\MAIN\\DIR20.MRG>NUL",
      "IF EXIST C:\\PCB\\MAIN\\DIR20.TMP DEL C:\\PCB\\MAIN\\DIR20.TMP >NUL",
      "IF EXIST FILELIST.TMP DEL FILELIST.TMP >NUL",
      "IF EXIST FILE_ID.DIZ ATTRIB -H -R -S FILE_ID.DIZ >NUL",
      "IF EXIST FILE_ID.DIZ DEL FILE_ID.DIZ >NUL",
      "IF EXIST DESC.SDI ATTRIB -H -R -S DESC.SDI >NUL",
      "IF EXIST DESC.SDI DEL DESC.SDI >NUL"};
  lines.insert(lines.end(), tail.begin(), tail.end());
  return lines;
}

const Lines kPlainRemovals = {"IF EXIST FILE_ID.DIZ DEL FILE_ID.DIZ >NUL",
                              "IF EXIST DESC.SDI DEL DESC.SDI >NUL"};
const Lines k4DosRemovals = {"IF EXIST FILE_ID.DIZ *DEL/QYZ FILE_ID.DIZ >NUL",
                             "IF EXIST DESC.SDI *DEL/QYZ DESC.SDI >NUL"};
// The empty second string gives the blank line after the message. With both interpreters present
// this text comes first and the 4DOS one follows it.
const std::string kWindows95Detected = consoleLines({"Windows 95 Detected...", ""});
const std::string k4DosDetected = consoleLines({"4DOS Detected...", ""});

// The Windows 95 columns: a size with separators ending in column 26, the date from 29.
const Lines kWindows95Directory = {
    " Volume in drive D is FILES", ".            <DIR>        01-05-96  10:15p .",
    dirLine("DEMO", "ZIP", "1,234,567", "01-05-96", 26) + " demo.zip",
    dirLine("OLD", "ARJ", "870", "12-31-95", 26) + " old.arj",
    "         2 file(s)      1,235,437 bytes"};
// The separators are gone from the size, 1,234,567 becoming 1234567, and it now ends in column 21
// of the entry. The volume, dot and total lines give no entry.
const std::string kWindows95Entries =
    "DEMO.ZIP      1234567  01-05-96  DEMO TOOL 1.0\r\n"
    "OLD.ARJ           870  12-31-95  OLD TOOL\r\n";

// The 4DOS columns: the size ends in column 21, the date starts in 24, with a blank
// where a leading zero would be.
const Lines k4DosDirectory = {
    " Volume in drive D is FILES",
    dirLine("DEMO", "ZIP", "123456", " 1-05-96", 21),
    dirLine("OLD", "ARJ", "870", "12-31-95", 21),
    dirLine("SUBDIR", "ZIP", "<DIR>", " 1-05-96", 18),
};
// The date " 1-05-96" gains its leading zero here. SUBDIR.ZIP has no entry despite its extension,
// since its size column says <DIR>.
const std::string k4DosEntries =
    "DEMO.ZIP       123456  01-05-96  DEMO TOOL 1.0\r\n"
    "OLD.ARJ           870  12-31-95  OLD TOOL\r\n";

// The row with both interpreters mixes the forms: DIR, the deletions and the archivers follow
// 4DOS, as do the columns, while COPY/Y comes from Windows 95.
TEST(DialectTest, EachInterpreterGetsItsOwnFormsAndColumns) {
  Variant variants[] = {
      {"Windows 95", kWindows95Version, kWindows95Detected, kWindows95Directory,
       runOf("IF EXIST VER.TMP DEL VER.TMP >NUL", "DIR D:\\DL20\\ >FILELIST.TMP",
             kPlainRemovals, "", "COPY/Y "),
       kWindows95Entries},
      {"4DOS", k4DosVersion, k4DosDetected, k4DosDirectory,
       runOf("IF EXIST VER.TMP *DEL/QYZ VER.TMP >NUL",
             "*DIR/E/H/K/M/OA/Z D:\\DL20\\ >FILELIST.TMP", k4DosRemovals, "*", "COPY "),
       k4DosEntries},
      {"both", "\r\n4DOS 5.5 under Windows 95\r\n", kWindows95Detected + k4DosDetected,
       k4DosDirectory,
       runOf("IF EXIST VER.TMP *DEL/QYZ VER.TMP >NUL",
             "*DIR/E/H/K/M/OA/Z D:\\DL20\\ >FILELIST.TMP", k4DosRemovals, "*", "COPY/Y "),
       k4DosEntries},
  };
  for (const Variant& v : variants) {
    FakeArea area;
    area.writeListing("FOO.ZIP\r\n");
    area.setVersion(v.version);
    area.setDirectory(v.directory);
    area.addDescription("DEMO.ZIP", "FILE_ID.DIZ", kDiz);
    area.addDescription("OLD.ARJ", "FILE_ID.DIZ", "OLD TOOL\r\n");
    Result result = area.run({"C:\\PCB\\MAIN\\DIR20", "D:\\DL20"});
    // Only the beginning of the console is compared, up to the start of the list building. A
    // shorter console simply fails the comparison, because substr from 0 cannot throw.
    const std::string start = titleBlock() + v.detected + "Building list of files";
    EXPECT_EQ(result.console.substr(0, start.size()), start) << v.what;
    EXPECT_EQ(area.commands(), v.commands) << v.what;
    EXPECT_EQ(area.listing(), "FOO.ZIP\r\n" + v.entries) << v.what;
    EXPECT_TRUE(area.workFiles().empty()) << v.what;
  }
}

// The first row names 4DOS on line one only, the second has both names on line two in the wrong
// case, and the third has 4DOS on line two but Windows 95 on line three. So only the third gets
// the 4DOS deletion, and none may report Windows 95.
TEST(DialectTest, VersionTextCountsOnlyOnItsSecondLineAndInItsOwnCase) {
  struct Case {
    std::string version;
    std::string removal;
  } cases[] = {
      {"4DOS 5.5\r\nMS-DOS Version 6.22\r\n", "IF EXIST VER.TMP DEL VER.TMP >NUL"},
      {"\r\nWINDOWS 95 and 4dos\r\n", "IF EXIST VER.TMP DEL VER.TMP >NUL"},
      {"\r\nMS-DOS 7 (4DOS)\r\nWindows 95\r\n", "IF EXIST VER.TMP *DEL/QYZ VER.TMP >NUL"},
  };
  for (const Case& c : cases) {
    FakeArea area;
    area.writeListing("FOO.ZIP\r\n");
    area.setVersion(c.version);
    Result result = area.run({"C:\\PCB\\MAIN\\DIR20", "D:\\DL20"});
    EXPECT_EQ(result.console.find("Windows 95 Detected"), std::string::npos) << c.version;
    // Command 1 is the removal of VER.TMP, right after the VER that made it. at() throws when
    // fewer commands were run, which fails the test instead of reading past the end.
    EXPECT_EQ(area.commands().at(1), c.removal) << c.version;
  }
}

}  // namespace
}  // namespace korvane::e2e
