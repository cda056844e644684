/*
 * Feeds single lines of DIR output to parseDirLine and whatLineShows and compares the results as
 * short strings. parseDirLine cuts name, size and date out of fixed columns that depend on the
 * shell dialect, and gives nothing for a line that is no archive or whose name the index already
 * holds. whatLineShows then says what such a rejected line was. Columns in the comments count from
 * 1 and start after leading blanks are removed.
 */
#include "listing/dir_line.h"

#include <gtest/gtest.h>

#include <string>

#include "listing/listing_line.h"
#include "run/context/name_index.h"
#include "run/context/shell_dialect.h"

namespace korvane {
namespace {

// The first flag is isWindows95, the second is4Dos.
constexpr ShellDialect kPlain = {false, false};
constexpr ShellDialect kWindows95 = {true, false};
constexpr ShellDialect k4Dos = {false, true};
constexpr ShellDialect kBoth = {true, true};

// "fileName|extension|sizeField|dateField", or "rejected".
std::string parsed(std::string_view line, const ShellDialect& dialect,
                   const NameIndex& index) {
  const std::optional<DirEntry> entry = parseDirLine(line, dialect, index);
  if (!entry) return "rejected";
  return entry->fileName + "|" + entry->extension + "|" + entry->sizeField + "|" +
         entry->dateField;
}

// Gives "-", "W95", "-+4DOS" or "W95+4DOS", so that a failed check names the layout it ran with.
std::string dialectName(const ShellDialect& dialect) {
  return std::string(dialect.isWindows95 ? "W95" : "-") + (dialect.is4Dos ? "+4DOS" : "");
}

struct Case {
  ShellDialect dialect;
  std::string_view line;
  std::string_view expected;
};

// Takes a pointer range so that tables of different lengths can share it.
void expectParsed(const Case* begin, const Case* end, const NameIndex& index) {
  for (const Case* c = begin; c != end; ++c) {
    EXPECT_EQ(parsed(c->line, c->dialect, index), c->expected)
        << '[' << c->line << "] " << dialectName(c->dialect);
  }
}

// Columns the expected values follow from: plain has the size in 18 to 25 and the date in 28 to
// 35; Windows 95 has the size in 17 to 26, with separators, and the date in 29 to 36; 4DOS has the
// size in 14 to 21 and the date in 24 to 31. With both flags set the 4DOS layout is used. Blanks
// in the date become zeros, so " 1- 5-96" gives "01-05-96".
TEST(ParseDirLineTest, CutsTheThreeLayouts) {
  const Case cases[] = {
      // ....:....1....:....2....:....3....:....4....:....5
      {kPlain, "FOO      ZIP       123456  01-05-96  10:15p",
       "FOO.ZIP|ZIP|  123456|01-05-96"},
      {kWindows95, "FOO      ZIP     1,234,567  01-05-96  10:15p foo.zip",
       "FOO.ZIP|ZIP| 1234567|01-05-96"},
      {k4Dos, "FOO      ZIP   123456   1-05-96  10:15p", "FOO.ZIP|ZIP|  123456|01-05-96"},
      {kBoth, "FOO      ZIP   123456   1-05-96  10:15p", "FOO.ZIP|ZIP|  123456|01-05-96"},
      // The plain layout copies separators where the line has them.
      {kPlain, "FOO      ZIP       12,345  01-05-96  10:15p",
       "FOO.ZIP|ZIP|  12,345|01-05-96"},
      {kPlain, "FOO      ZIP       123456   1- 5-96  10:15p",
       "FOO.ZIP|ZIP|  123456|01-05-96"},
      // Windows 95: every size closes up to 8 characters, right-aligned.
      {kWindows95, "SMALL    ARJ           870  12-31-95  10:15p small.arj",
       "SMALL.ARJ|ARJ|     870|12-31-95"},
      {kWindows95, "TINY     LZH             0  12-31-95  10:15p",
       "TINY.LZH|LZH|       0|12-31-95"},
      {kWindows95, "MID      ZOO        12,345  12-31-95  10:15p",
       "MID.ZOO|ZOO|   12345|12-31-95"},
      {kWindows95, "BIG      PAK    12,345,678  12-31-95  10:15p",
       "BIG.PAK|PAK|12345678|12-31-95"},
      // 100,000,000 and more: the first digit stands in column 16 and is lost.
      {kWindows95, "HUGE     HYP   123,456,789  12-31-95  10:15p",
       "HUGE.HYP|HYP|23456789|12-31-95"},
      // 4DOS: a line that ends before column 31 gives a shorter date.
      {k4Dos, "FOO      ZIP   123456   1-05-9", "FOO.ZIP|ZIP|  123456|01-05-9"},
      {k4Dos, "FOO      ZIP   123456   1", "FOO.ZIP|ZIP|  123456|01"},
      {k4Dos, "FOO      ZIP   12", "FOO.ZIP|ZIP|  12|"},
      {kPlain, "FOO.ZIP", "FOO.ZIP|ZIP||"},
  };
  // The index is empty, so no line here can be turned down for being listed already.
  expectParsed(std::begin(cases), std::end(cases), NameIndex());
}

// The name is cut from columns 1 to 8 and 10 to 12, or at the first dot if there is one among
// them. Leading blanks go first: "        4 file(s)" is read as "4 file(s)", whose first eight
// characters make the stem "4 FILE(S". Headings and summary lines thus fall out because their cut
// pieces do not form an archive name, without being recognised as such.
TEST(ParseDirLineTest, DropsLinesThatAreNoArchives) {
  const std::string_view lines[] = {
      " Volume in drive D is FILES",  // VOLUME I.DR
      " Directory of D:\\DL20",       // DIRECTOR.OF
      "",                             // empty name
      "        ",                     // empty name
      ".            <DIR>        01-05-96  10:15p",
      "..           <DIR>        01-05-96  10:15p",
      "ARCHIVE ZIP  <DIR>        01-05-96  10:15p",  // a directory at 14 to 18
      ". <DIR> 01-05-96",                            // marker elsewhere, empty stem
      ".. <DIR> 01-05-96",
      "README   TXT        1,024  01-05-96  10:15p",
      "NOTES               1,024  01-05-96  10:15p",  // NOTES.
      "        4 file(s)        214,919 bytes",       // 4 FILE(S.
      "                     12,345,678 bytes free",   // 12,345,6.8 B
      "FOO      EXE       123456  01-05-96  10:15p",
      "FOO      ZI        123456  01-05-96  10:15p",
      "FOO.ZIPX",
      "A.B.ZIP        123456  01-05-96  10:15p",      // extension B.ZIP
      "MY FILE  ZIP       123456  01-05-96  10:15p",  // blank inside the stem
      "MY FILE.ZIP    123456  01-05-96  10:15p",
      ".ZIP           123456  01-05-96  10:15p",  // empty stem
      "FOO.  ZIP",  // blanks after the dot stay in the extension
  };
  // The name stands in the same columns in all four dialects, so each line must be rejected under
  // each of them.
  for (const ShellDialect& dialect : {kPlain, kWindows95, k4Dos, kBoth}) {
    for (std::string_view line : lines) {
      EXPECT_EQ(parsed(line, dialect, NameIndex()), "rejected")
          << '[' << line << "] " << dialectName(dialect);
    }
  }
}

// Names are upper-cased and blanks before the dot are dropped. Column 9 belongs to neither part,
// which is why "ABCDEFGHZIP" loses its Z. The folder marker counts in columns 14 to 18; one column
// further right the line passes as a file, and the plain size field, columns 18 to 25, picks up
// the "R>" of the marker.
TEST(ParseDirLineTest, NormalisesNames) {
  const Case cases[] = {
      {kPlain, "foo      zip       123456  01-05-96  10:15p",
       "FOO.ZIP|ZIP|  123456|01-05-96"},
      {kPlain, "   FOO      ZIP       123456  01-05-96  10:15p   ",
       "FOO.ZIP|ZIP|  123456|01-05-96"},
      {kPlain, "FOO .ZIP", "FOO.ZIP|ZIP||"},
      {kPlain, "FOO     .ARC", "FOO.ARC|ARC||"},
      {kPlain, "FOO.ZIP ", "FOO.ZIP|ZIP||"},
      {kPlain, "ABCDEFGH ZIP", "ABCDEFGH.ZIP|ZIP||"},
      {kPlain, "ABCDEFGHZIP", "rejected"},  // ABCDEFGH.IP
      {kWindows95, "longname arj     1,234,567  12-31-95  10:15p longname.arj",
       "LONGNAME.ARJ|ARJ| 1234567|12-31-95"},
      // A directory whose marker stands elsewhere passes like a file.
      {kPlain, "OLD      ZIP  <DIR>        01-05-96  10:15p",
       "OLD.ZIP|ZIP|R>      |01-05-96"},
      {k4Dos, "OLD      ZIP  <DIR>     1-05-96  10:15p", "OLD.ZIP|ZIP| <DIR>  |01-05-96"},
  };
  expectParsed(std::begin(cases), std::end(cases), NameIndex());
}

// The index is filled through listingNameOf, as in a real run, so its quirks decide what counts as
// listed. "bar.arj" is stored in upper case and matches. PAD.ZIP keeps its two leading blanks, and
// QUX.LZH takes in the 1 from column 13 of its line, so neither matches and both files come out as
// new.
TEST(ParseDirLineTest, PassesOverArchivesTheListingNames) {
  NameIndex index;
  const std::string_view listing[] = {
      "bar.arj           870  12-31-95  Name typed in lower case",
      "FOO.ZIP        123456  01-05-96  Sample archive of utilities",
      "  PAD.ZIP         512  01-02-96  Line that begins with blanks",
      "QUX.LZH     1234567  01-05-96  size reaching column 13",
  };
  for (std::string_view line : listing) {
    // A listing line without a name gives an empty optional and adds nothing.
    if (std::optional<std::string> name = listingNameOf(line)) index.add(*name);
  }
  // A match needs stem and extension: FOO.ZIP is listed, yet FOO.ARJ passes.
  const Case cases[] = {
      {kPlain, "BAR      ARJ          870  12-31-95  10:15p", "rejected"},
      {kPlain, "bar      arj          870  12-31-95  10:15p", "rejected"},
      {k4Dos, "FOO      ZIP   123456   1-05-96  10:15p", "rejected"},
      {kWindows95, "FOO      ZIP       123,456  01-05-96  10:15p", "rejected"},
      {kPlain, "PAD      ZIP          512  01-02-96  10:15p",
       "PAD.ZIP|ZIP|     512|01-02-96"},
      {kPlain, "QUX      LZH      1234567  01-05-96  10:15p",
       "QUX.LZH|LZH| 1234567|01-05-96"},
      {kPlain, "FOO      ARJ       123456  01-05-96  10:15p",
       "FOO.ARJ|ARJ|  123456|01-05-96"},
  };
  expectParsed(std::begin(cases), std::end(cases), index);
}

// The accepted extensions, each tried with an otherwise identical line; a new archive type needs
// an entry here as well.
TEST(ParseDirLineTest, AcceptsEachArchiveExtension) {
  for (std::string_view ext : {"ZIP", "ARJ", "LZH", "ARC", "PAK", "HYP", "ZOO"}) {
    const std::string line = "FOO      " + std::string(ext) + "       123456  01-05-96";
    EXPECT_EQ(parsed(line, kPlain, NameIndex()),
              "FOO." + std::string(ext) + "|" + std::string(ext) + "|  123456|01-05-96")
        << line;
  }
}

}  // namespace
}  // namespace korvane

namespace korvane {
namespace {

// "kind NAME" for what a rejected line shows.
std::string shown(std::string_view line, const ShellDialect& dialect,
                  const NameIndex& index) {
  const RejectedFile file = whatLineShows(line, dialect, index);
  // There is no default label, so compilers that check enum switches can point at a kind added
  // later.
  switch (file.kind) {
    case RejectedLine::kNoFile:
      return "none";
    case RejectedLine::kFolder:
      return "folder " + file.fileName;
    case RejectedLine::kNotAnArchive:
      return "other " + file.fileName;
    case RejectedLine::kListed:
      return "listed " + file.fileName;
  }
  // Reached only for a kind that no case above handles.
  return "?";
}

// Each line here is one parseDirLine rejects. The folder marker outranks the extension, so
// ARCHIVE.ZIP at columns 14 to 18 is a folder and not an archive, while "." and ".." count as no
// file at all. A name without extension is shown without a dot, as in "other NOTES".
TEST(WhatLineShowsTest, EntryLinesAreToldFromHeadingsAndSummaries) {
  NameIndex index;
  // Makes the OLD.ZIP lines below come out as listed; without it they would be ordinary archives.
  index.add("OLD.ZIP");
  const Case cases[] = {
      {kPlain, " Volume in drive D is FILES", "none"},
      {kPlain, " Directory of D:\\DL20", "none"},
      {kPlain, "", "none"},
      {kPlain, ".            <DIR>        01-05-96  10:15p", "none"},
      {kPlain, "..           <DIR>        01-05-96  10:15p", "none"},
      {kPlain, "        4 file(s)        214,919 bytes", "none"},
      {kPlain, "                     12,345,678 bytes free", "none"},
      // ....:....1....:....2....:....3....:....4
      {kPlain, "ARCHIVE  ZIP <DIR>         01-05-96  10:15p", "folder ARCHIVE.ZIP"},
      {kPlain, "SUB          <DIR>         01-05-96  10:15p", "folder SUB"},
      {kPlain, "README   TXT        1,024  01-05-96  10:15p", "other README.TXT"},
      {kPlain, "NOTES               1,024  01-05-96  10:15p", "other NOTES"},
      {kPlain, "FOO      EXE       123456   1- 5-96  10:15p", "other FOO.EXE"},
      {kPlain, "OLD      ZIP       123456  01-05-96  10:15p", "listed OLD.ZIP"},
      {kWindows95, "README   TXT     1,234,567  01-05-96  10:15p readme.txt",
       "other README.TXT"},
      {k4Dos, "README   TXT   123456   1-05-96  10:15p", "other README.TXT"},
      {k4Dos, "OLD      ZIP   123456   1-05-96  10:15p", "listed OLD.ZIP"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(shown(c.line, c.dialect, index), c.expected)
        << '[' << c.line << "] " << dialectName(c.dialect);
  }
}

}  // namespace
}  // namespace korvane
