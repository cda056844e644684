/*
 * Gives parseMemberList() a sample listing in each tool's format and compares the members it
 * finds, flattened to a single line of text by shown(). A second test feeds an error message to
 * the formats that frame their list with headings or rules, and expects no members from it.
 */
#include "platform/extract/tools/tool_member_list.h"

#include <gtest/gtest.h>

#include <string>

namespace korvane {
namespace {

// Each member as "number:name" with "/dir", "/enc" when the list says so.
std::string shown(const std::vector<ListedMember>& members) {
  std::string text;
  for (const ListedMember& m : members) {
    // The separator goes only between members, so an empty list gives an empty string.
    if (!text.empty()) text += " | ";
    text += std::to_string(m.number) + ":" + m.name;
    // "/dir" stands for anything that is not a regular file, links included.
    if (!m.regular) text += " /dir";
    if (m.encrypted) text += " /enc";
  }
  return text;
}

// Lists as the installed tools print them.
TEST(ParseListingTest, ReadsWhatEachToolPrints) {
  // Blank lines are skipped without using up a number, and a carriage return is not part of the
  // name. In the 7-Zip text the Path above the dashes is the archive itself. There LINK.DIZ is
  // ruled out by the "l" of its mode, and EXE by the attribute D although its Folder field says
  // "-".
  const struct {
    MemberListFormat format;
    // In the lsar text two blanks end the time column, so a third belongs to the name " lead
    // blank"; a link keeps its " -> " target in the name. In the arj text the "u" of "urw-r--r--"
    // rules out LINK.DIZ, and "999)" comes after the closing rule and is ignored. The lhasa rows
    // do not share fixed column positions, and a folder shows by a leading "d" or a trailing
    // slash.
    const char* text;
    // Numbers printed by the tool are kept: arj's "001)" becomes 1 and lsar's " 10." stays 10. The
    // other formats count from 0.
    const char* members;
  } cases[] = {
      {MemberListFormat::kNamePerLine, "FILE_ID.DIZ\nd/FILE_ID.DIZ\r\nsub/\n\n[x]/a b\n",
       "0:FILE_ID.DIZ | 1:d/FILE_ID.DIZ | 2:sub/ /dir | 3:[x]/a b"},
      {MemberListFormat::kSevenZipTechnical,
       "Path = ../in/ARCHIVE.ZIP\nType = zip\n\n----------\n"
       "Path = src/LINK.DIZ\nFolder = -\nAttributes =  lrwxrwxrwx\nEncrypted = -\n\n"
       "Path = FILE_ID.DIZ\nFolder = -\nAttributes = A -rw-r--r--\nEncrypted = +\n\n"
       "Path = sub\nFolder = +\nAttributes = D drwxr-xr-x\n\n"
       "Path = EXE\nFolder = -\nAttributes = D\n\n"
       "Path = DOCS/DESC.SDI\nFolder = -\nAttributes = A\nComment = \n",
       "0:src/LINK.DIZ /dir | 1:FILE_ID.DIZ /enc | 2:sub /dir | 3:EXE /dir | "
       "4:DOCS/DESC.SDI"},
      {MemberListFormat::kLsarLong,
       "l.zip: Zip\n     Flags  File size   Ratio  Mode  Date       Time   Name\n"
       "     =====  ==========  =====  ====  ========== =====  ====\n"
       "  0. --L--          11   0.0%  None  2026-12-22 14:39  src/LINK.DIZ -> "
       "/etc/passwd\n"
       "  1. -----       15498  82.9%  Df64  2011-06-23 16:35  FILE_ID.DIZ\n"
       "  2. D----           0  -----  None  2011-07-05 11:39  Empty/\n"
       "  3. ---E-         199 -14.1%  ----  2019-05-13 16:05  DESC.SDI\n"
       " 10. -----           5   0.0%  None  2026-12-22 14:38   lead blank\n"
       "(Flags: D=Directory, R=Resource fork, L=Link, E=Encrypted, @=Extended "
       "attributes)\n",
       "0:src/LINK.DIZ -> /etc/passwd /dir | 1:FILE_ID.DIZ | 2:Empty/ /dir | "
       "3:DESC.SDI /enc | 10: lead blank"},
      {MemberListFormat::kArjVerbose,
       "ARJ32 v 3.10\n\nProcessing archive: a.arj\nSequence/Pathname/Comment/Chapters\n"
       "Rev/Host OS    Original Compressed Ratio DateTime modified Attributes/GUA BPMGS\n"
       "------------ ---------- ---------- ----- ----------------- -------------- -----\n"
       "001) EXE/TEST.EXE\n"
       " 11 WIN32         45056      18963 0.421 24-03-23 19:12:46                 +1  \n"
       "                                   DTA   25-11-14 15:21:52\n"
       "002) LINK.DIZ\n"
       " 11 UNIX              0          0 0.000 26-12-22 14:39:51 urw-r--r-- ---   0  \n"
       "003) d/FILE_ID.DIZ\n"
       " 11 UNIX              4          4 1.000 26-12-22 14:39:51 -rw-r--r-- ---  +0  \n"
       "------------ ---------- ---------- -----\n"
       "999) after the list\n",
       "1:EXE/TEST.EXE | 2:LINK.DIZ /dir | 3:d/FILE_ID.DIZ"},
      {MemberListFormat::kLhasaList,
       " PERMSSN    UID  GID      SIZE  RATIO     STAMP           NAME\n"
       "---------- ----------- ------- ------ ------------ --------------------\n"
       "[generic]                    4 100.0% Dec 22 14:39 file_id.diz\n"
       "[generic]                 1221  37.1% May 20  2026 d/FILE_ID.DIZ\n"
       "[generic]                    0 ****** Dec 22 14:49 sub/\n"
       "-rw-r--r--  1000/1000     4 100.0% Dec 22 14:39 a b.txt\n"
       "drwxr-xr-x  1000/1000     0 ****** Dec 22 14:39 docs\n"
       "---------- ----------- ------- ------ ------------ --------------------\n"
       " Total         3 files    1225  37.3% Dec 22 14:49\n",
       "0:file_id.diz | 1:d/FILE_ID.DIZ | 2:sub/ /dir | 3:a b.txt | 4:docs /dir"},
      {MemberListFormat::kArcList,
       "Name          Length    Date     \n============  ========  =========\n"
       "FILE_ID.DIZ      15498   1 Aug 22\nTEST.EXE         45056  23 Mar 24\n"
       "        ====  ========\nTotal      2    60554\n",
       "0:FILE_ID.DIZ | 1:TEST.EXE"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.members, shown(parseMemberList(c.format, c.text))) << c.text;
  }
}

TEST(ParseListingTest, TextOfAnotherShapeGivesNoMembers) {
  // "1. x" resembles an lsar row and "001)" an arj one, but the heading lines that open a real
  // list are absent.
  const char* text = "Error: not an archive\n1. x\n001)\n";
  // kNamePerLine is left out because it has no frame: each of these lines would count as a name.
  for (MemberListFormat format :
       {MemberListFormat::kSevenZipTechnical, MemberListFormat::kLsarLong,
        MemberListFormat::kArjVerbose, MemberListFormat::kLhasaList,
        MemberListFormat::kArcList}) {
    EXPECT_EQ("", shown(parseMemberList(format, text))) << static_cast<int>(format);
  }
}

}  // namespace
}  // namespace korvane
