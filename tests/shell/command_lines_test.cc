/*
 * Checks the exact text of the command lines for the interpreter. The functions tested just build
 * strings, so nothing is run and no platform is needed. The two dialect flags act on different
 * lines: 4DOS changes the directory, extraction and some removal lines, and Windows 95 changes the
 * copies. Other removals take no dialect at all and come out in the plain form.
 */
#include "shell/command_lines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/phase_test.h"

namespace korvane {
namespace {

// Several rows set the flag that must have no effect: DIR for Windows 95 stays plain, and COPY for
// 4DOS gets no /Y. Under 4DOS the leading * keeps an alias of the same name from replacing the
// command, and /Y keeps COPY from asking before it overwrites. In the rebuild the backup stands
// before the scratch file, so the joined listing begins with the old text. Some lines have a blank
// before >NUL and others none; both are compared literally.
TEST(CommandLinesTest, FormsThatDependOnTheDialect) {
  struct Case {
    const char* what;
    std::string line;
    const char* expected;
  } cases[] = {
      {"VER.TMP plain", commands::removeVersionFile(kPlain),
       "IF EXIST VER.TMP DEL VER.TMP >NUL"},
      {"VER.TMP 4DOS", commands::removeVersionFile(k4Dos),
       "IF EXIST VER.TMP *DEL/QYZ VER.TMP >NUL"},
      {"DIR plain", commands::dirIntoFileList(kWindows95, "D:\\DL20\\"),
       "DIR D:\\DL20\\ >FILELIST.TMP"},
      {"DIR 4DOS", commands::dirIntoFileList(kBoth, "D:\\DL20\\"),
       "*DIR/E/H/K/M/OA/Z D:\\DL20\\ >FILELIST.TMP"},
      {"extract plain",
       commands::extract(kWindows95, "PKUNZIP -O", "D:\\DL20\\", "DEMO.ZIP"),
       "PKUNZIP -O D:\\DL20\\DEMO.ZIP FILE_ID.DIZ DESC.SDI >NUL"},
      {"extract 4DOS", commands::extract(k4Dos, "PKUNZIP -O", "D:\\DL20\\", "DEMO.ZIP"),
       "*PKUNZIP -O D:\\DL20\\DEMO.ZIP FILE_ID.DIZ DESC.SDI >NUL"},
      {"backup plain",
       commands::copyListingToBackup(k4Dos, "C:\\PCB\\MAIN\\DIR20",
                                     "C:\\PCB\\MAIN\\DIR20.BAK"),
       "COPY C:\\PCB\\MAIN\\DIR20 C:\\PCB\\MAIN\\DIR20.BAK>NUL"},
      {"backup Windows 95", commands::copyListingToBackup(kBoth, "DIR20", "DIR20.BAK"),
       "COPY/Y DIR20 DIR20.BAK>NUL"},
      {"rebuild plain",
       commands::rebuildListing(kPlain, "C:\\PCB\\MAIN\\DIR20.BAK",
                                "C:\\PCB\\MAIN\\DIR20.TMP", "C:\\PCB\\MAIN\\DIR20"),
       "COPY C:\\PCB\\MAIN\\DIR20.BAK + C:\\PCB\\MAIN\\DIR20.TMP "
       "C:\\PCB\\MAIN\\DIR20>NUL"},
      {"rebuild Windows 95",
       commands::rebuildListing(kWindows95, "DIR20.BAK", "DIR20.TMP", "DIR20"),
       "COPY/Y DIR20.BAK + DIR20.TMP DIR20>NUL"},
      {"remove backup", commands::removeBackup("C:\\PCB\\MAIN\\DIR20.BAK"),
       "IF EXIST C:\\PCB\\MAIN\\DIR20.BAK DEL C:\\PCB\\MAIN\\DIR20.BAK>NUL"},
      {"remove listing", commands::removeListing("C:\\PCB\\MAIN\\DIR20"),
       "IF EXIST C:\\PCB\\MAIN\\DIR20 DEL C:\\PCB\\MAIN\\DIR20>NUL"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.line, c.expected) << c.what;
}

TEST(CommandLinesTest, RemovalsAroundEachExtraction) {
  EXPECT_EQ(commands::removeDescriptionsBeforeExtraction(kWindows95),
            (std::vector<std::string>{"IF EXIST FILE_ID.DIZ DEL FILE_ID.DIZ >NUL",
                                      "IF EXIST DESC.SDI DEL DESC.SDI >NUL"}));
  EXPECT_EQ(commands::removeDescriptionsBeforeExtraction(k4Dos),
            (std::vector<std::string>{"IF EXIST FILE_ID.DIZ *DEL/QYZ FILE_ID.DIZ >NUL",
                                      "IF EXIST DESC.SDI *DEL/QYZ DESC.SDI >NUL"}));
  // After an import the removals do not depend on the dialect, so even under 4DOS they equal the
  // plain ones.
  EXPECT_EQ(commands::removeDescriptionsAfterImport(),
            commands::removeDescriptionsBeforeExtraction(kPlain));
}

TEST(CommandLinesTest, CleanUpIsTheSameInEveryDialect) {
  // No dialect is passed in, so one comparison covers them all.
  EXPECT_EQ(commands::scratchFileRemovals("C:\\PCB\\MAIN\\DIR20.TMP"),
            (std::vector<std::string>{
                "IF EXIST C:\\PCB\\MAIN\\DIR20.TMP DEL C:\\PCB\\MAIN\\DIR20.TMP >NUL",
                "IF EXIST FILELIST.TMP DEL FILELIST.TMP >NUL",
                "IF EXIST FILE_ID.DIZ ATTRIB -H -R -S FILE_ID.DIZ >NUL",
                "IF EXIST FILE_ID.DIZ DEL FILE_ID.DIZ >NUL",
                "IF EXIST DESC.SDI ATTRIB -H -R -S DESC.SDI >NUL",
                "IF EXIST DESC.SDI DEL DESC.SDI >NUL"}));
  // Here each file gets DEL, ATTRIB and DEL again. An ordinary file goes at the first DEL and IF
  // EXIST skips the other two lines; one that its attributes protect is still there for ATTRIB and
  // goes at the second DEL.
  EXPECT_EQ(
      commands::staleDescriptionRemovals(),
      (std::vector<std::string>{"IF EXIST FILE_ID.DIZ DEL FILE_ID.DIZ >NUL",
                                "IF EXIST FILE_ID.DIZ ATTRIB -H -R -S FILE_ID.DIZ >NUL",
                                "IF EXIST FILE_ID.DIZ DEL FILE_ID.DIZ >NUL",
                                "IF EXIST DESC.SDI DEL DESC.SDI >NUL",
                                "IF EXIST DESC.SDI ATTRIB -H -R -S DESC.SDI >NUL",
                                "IF EXIST DESC.SDI DEL DESC.SDI >NUL"}));
}

}  // namespace
}  // namespace korvane
