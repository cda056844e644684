/*
 * Checks how the headers of an LZH archive are walked, for header levels 0 to 2. Archives are
 * built in memory or by an installed tool, written to a temporary folder and read back through
 * LzhHeaderReader. The fixture flattens what comes out into one line of text, so a table row can
 * compare names, modes, folder flags and the final failure with a single string. One test goes
 * through listLzhMembers instead and looks at the fields it fills.
 */
#include "platform/extract/formats/lzh_header_reader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/base/unique_fd.h"
#include "support/archive_test_support.h"
#include "support/lzh_writer.h"

namespace korvane {
namespace {

class LzhHeaderReaderTest : public ::testing::Test {
 protected:
  // "name" for each member, then "~type" with the octal file type of a stored mode,
  // "/" for a folder, "!" when it is not regular; a failure ends it with "| why".
  std::string walk(const std::string& bytes) {
    std::string path = work_.file("TEST.LZH");
    writeFile(path, bytes);
    return walkFile(path);
  }
  std::string walkFile(const std::string& path) {
    // Declared before the reader, so it is destroyed after it and the file stays open through the
    // whole walk.
    UniqueFd fd;
    ArchiveFile archive = openArchiveFile(path, &fd);
    LzhHeaderReader reader(archive);
    std::string shown;
    // The same object serves each call of next(), so a field that next() left unset would show the
    // value of the member before.
    LzhMember m;
    while (reader.next(&m)) {
      shown += m.name;
      if (m.hasUnixMode) {
        // Sixteen bytes hold the tilde, the 11 octal digits a 32-bit value can need and the
        // closing null.
        char type[16];
        std::snprintf(type, sizeof type, "~%o", m.unixFileType());
        shown += type;
      }
      // The slash comes from the folder flag and follows one already in the name: "DOCS/" without
      // a mode shows as "DOCS//!". With mode 0100755 it is "DOCS/~100000/!", since the method
      // "-lhd-" outweighs a regular type.
      shown += std::string(m.folder ? "/" : "") + (m.regular() ? "" : "!") + " ";
    }
    EXPECT_FALSE(reader.next(&m)) << "a reader that ended stays ended";
    if (!reader.failure().ok()) {
      // Drops the message up to its first ": ", so the tables hold just the reason; the message
      // must contain that separator.
      std::string why = reader.failure().message();
      shown += "| " + why.substr(why.find(": ") + 2);
    }
    return shown;
  }

  TempDirectory work_;
};

TEST_F(LzhHeaderReaderTest, ReadsNamesAndModesOfEachLevel) {
  const struct {
    std::vector<LzhTestEntry> entries;
    const char* shown;
  } cases[] = {
      {{}, ""},
      {{{0, "FILE_ID.DIZ", "zero", 0100644}}, "FILE_ID.DIZ~100000 "},
      {{{1, "FILE_ID.DIZ", "one", 0010644}}, "FILE_ID.DIZ~10000! "},
      {{{2, "FILE_ID.DIZ", "two", 0040755}}, "FILE_ID.DIZ~40000! "},
      {{{0, "DOCS/A/FILE_ID.DIZ", "x", 0020644},
        {1, "DOCS/A/DESC.SDI", "y", 0060644},
        {2, "DOCS/A/README", "z", 0140644}},
       "DOCS/A/FILE_ID.DIZ~20000! DOCS/A/DESC.SDI~60000! DOCS/A/README~140000! "},
      // Without a mode the member is regular, unless its method makes it a folder.
      {{{0, "PLAIN.TXT", "x"}, {1, "PLAIN.TXT", "y"}, {2, "PLAIN.TXT", "z"}},
       "PLAIN.TXT PLAIN.TXT PLAIN.TXT "},
      {{{2, "DOCS/", "", std::nullopt, "-lhd-"}, {1, "DOCS/", "", 0100755, "-lhd-"}},
       "DOCS//! DOCS/~100000/! "},
      // A link keeps its target after '|'.
      {{{1, "FILE_ID.DIZ|/etc/passwd", "", 0120777}, {2, "LINK|", "", 0120777}},
       "FILE_ID.DIZ~120000! LINK~120000! "},
      // A mode without a type, as some archivers store it.
      {{{2, "FILE_ID.DIZ", "x", 0644}}, "FILE_ID.DIZ~0 "},
  };
  for (const auto& c : cases) {
    std::string names;
    for (const LzhTestEntry& e : c.entries) names += e.name + " ";
    EXPECT_EQ(c.shown, walk(lzhArchive(c.entries))) << names;
  }
}

TEST_F(LzhHeaderReaderTest, AnArchiveMayEndWithoutItsZeroByte) {
  // A bare member, so the file ends where the next header would start, and that must not count as
  // a failure.
  std::string bytes = lzhMember({1, "FILE_ID.DIZ", "text", 0010644});
  EXPECT_EQ("FILE_ID.DIZ~10000! ", walk(bytes));
}

// The level 2 header that is 256 bytes long gets a byte of padding, so that its
// first byte does not read as the end.
TEST_F(LzhHeaderReaderTest, APaddedLevel2HeaderIsReadWhole) {
  // The name gets 256 - 26 - 5 - 3 - 5 = 217 characters. A size of 256 would be stored as the
  // bytes 0 and 1; with the padding it is 257, stored as 1 and 1.
  LzhTestEntry padded{2, "", "data", 0010644};
  padded.name = std::string(256 - 26 - 5 - 3 - 5, 'N');  // the header, 256 bytes
  std::string bytes = lzhMember(padded);
  ASSERT_EQ(257, static_cast<unsigned char>(bytes[0]) + 256 * bytes[1]);
  // NEXT is found only if the reader steps over the padding byte as well.
  EXPECT_EQ(padded.name + "~10000! NEXT ",
            walk(bytes + lzhArchive({{2, "NEXT", "after", std::nullopt}})));
}

// A header that cannot be read ends the walk; the members before it stay.
TEST_F(LzhHeaderReaderTest, ADamagedHeaderEndsTheWalk) {
  const std::string first = lzhMember({1, "FIRST", "data", 0100644});
  const std::string level0 = lzhMember({0, "SECOND", "data0", 0010644});
  const std::string level1 = lzhMember({1, "SECOND", "data1", 0010644});
  const std::string level2 = lzhMember({2, "SECOND", "data2", 0010644});
  // Takes the bytes by value, so each case damages its own copy, at an offset counted from the
  // start of the second member.
  auto patched = [](std::string bytes, std::size_t at, char value) {
    bytes[at] = value;
    return bytes;
  };
  // Cutting the end of level1 or level0 shortens the data and leaves the header whole. Offset 20
  // holds the level and, in level 0, offset 21 the name length: 100 is far more than the six
  // characters of SECOND.
  const struct {
    std::string second;
    const char* why;
  } cases[] = {
      {level2.substr(0, 10), "ends inside a header"},
      {level2.substr(0, 30), "ends inside a header"},
      {level1.substr(0, level1.size() - 2), "a member runs past the end"},
      {level0.substr(0, level0.size() - 1), "a member runs past the end"},
      {patched(level2, 2, 'X'), "no LZH header where one belongs"},
      {patched(level2, 20, 3), "a header of level 3"},
      {patched(level2, 20, 9), "a header of unknown level"},
      {patched(level0, 0, 10), "a header too small for its fields"},
      {patched(level1, 0, 25), "a name runs past its header"},
      {patched(level0, 21, 100), "a name runs past its header"},
      {patched(level2, 0, 27), "an extended header runs past its member"},
      {patched(level2, 24, 2), "an extended header runs past its member"},
      {patched(level1, 7, 1), "an extended header runs past its member"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(std::string("FIRST~100000 | ") + c.why, walk(first + c.second)) << c.why;
  }
}

TEST_F(LzhHeaderReaderTest, ListsTheMembersAsTheToolsWouldSeeThem) {
  std::string path = work_.file("LIST.LZH");
  writeFile(path, lzhArchive({{2, "DOCS/FILE_ID.DIZ", "a", 0010644},
                              {1, "DESC.SDI", "b", 0100644},
                              {0, "README", "c", std::nullopt}}));
  UniqueFd fd;
  std::vector<ListedMember> members;
  ASSERT_TRUE(listLzhMembers(openArchiveFile(path, &fd), &members).ok());
  // The member that is not regular is listed too, and numbers count from 0 in archive order.
  ASSERT_EQ(3u, members.size());
  EXPECT_EQ("DOCS/FILE_ID.DIZ", members[0].name);
  EXPECT_FALSE(members[0].regular);
  EXPECT_EQ(1u, members[1].number);
  EXPECT_TRUE(members[1].regular);
  EXPECT_TRUE(members[2].regular);
}

// What LHa for UNIX itself writes: a folder and the modes of regular files.
TEST_F(LzhHeaderReaderTest, ReadsTheArchivesOfTheRealTool) {
  // A missing tool fails the test rather than skipping it.
  ASSERT_TRUE(installed("jlha"));
  std::string source = work_.folder("src");
  work_.folder("src/DOCS");
  writeFile(source + "/FILE_ID.DIZ", "top");
  writeFile(source + "/DOCS/desc.sdi", "in a folder");
  for (const char* level : {"a0q", "a1q", "a2q"}) {
    std::string archive = work_.file(std::string(level) + ".LZH");
    // Runs inside the source folder, so the stored names are relative to it.
    ASSERT_TRUE(runIn(source, "jlha", {level, archive, "FILE_ID.DIZ", "DOCS/desc.sdi"}));
    std::string shown = walkFile(archive);
    EXPECT_NE(std::string::npos, shown.find("FILE_ID.DIZ")) << level << ": " << shown;
    EXPECT_NE(std::string::npos, shown.find("DOCS/desc.sdi")) << level << ": " << shown;
    // Neither mark may appear: "!" means a member not taken as regular, "|" a walk that ended in a
    // failure.
    EXPECT_EQ(std::string::npos, shown.find_first_of("!|")) << level << ": " << shown;
  }
}

}  // namespace
}  // namespace korvane
