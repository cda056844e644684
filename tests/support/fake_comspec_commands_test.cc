#include "support/fake_comspec_commands.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "platform/commands/builtin_interpreter.h"
#include "platform/files/dos_path_resolver.h"
#include "support/scratch_directory.h"

namespace korvane {
namespace {

// The closing 0x1A has to arrive in VER.TMP too, so redirected output is compared down to its last
// byte.
const std::string kVersion = "\r\nWindows 95. [Version 4.00.950]\r\n\x1a";
const std::string kListing =
    " Volume in drive D is FILES\r\nDEMO     ZIP  1,234  01-05-96\r\n";

// The fixtures live in the scratch directory's FIXTURES folder, out of the way of
// the commands, which work on the scratch directory itself.
class FakeComspecTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fixtures_ = scratch_.path() + "/FIXTURES";
    std::filesystem::create_directories(fixtures_ + "/archives/DEMO.ZIP");
    ScratchDirectory::writeFile(fixtures_ + "/ver", kVersion);
    ScratchDirectory::writeFile(fixtures_ + "/dir", kListing);
    ScratchDirectory::writeFile(fixtures_ + "/archives/DEMO.ZIP/FILE_ID.DIZ", "diz");
    ScratchDirectory::writeFile(fixtures_ + "/archives/DEMO.ZIP/OTHER.TXT", "other");
    ::setenv("FAKE_VER", (fixtures_ + "/ver").c_str(), 1);
    ::setenv("FAKE_DIR", (fixtures_ + "/dir").c_str(), 1);
    ::setenv("FAKE_ARCHIVES", (fixtures_ + "/archives").c_str(), 1);
  }
  void TearDown() override {
    for (const char* name : {"FAKE_VER", "FAKE_DIR", "FAKE_ARCHIVES"}) ::unsetenv(name);
  }

  struct Case {
    std::string line;
    Entries before;  // besides FIXTURES
    Entries after;
    std::string output;
  };
  void check(const Case& c) {
    Entries before = c.before;
    Entries after = c.after;
    before["FIXTURES"] = after["FIXTURES"] = kDirectory;
    for (const auto& entry : std::filesystem::directory_iterator(".")) {
      // FIXTURES stays because the environment variables point into it; whatever an earlier case
      // left goes, so one test can run many cases in a row.
      if (entry.path().filename() != "FIXTURES") std::filesystem::remove_all(entry);
    }
    for (const auto& [name, content] : c.before)
      ScratchDirectory::writeFile(name, content);
    std::string output = captureStandardOutput([&] {
      interpreter_.run(c.line).dropBecause(
          "the fake reports on its output, compared below");
    });
    EXPECT_EQ(visible(c.output), visible(output)) << c.line;
    EXPECT_EQ(visible(after), visible(ScratchDirectory::entries())) << c.line;
  }

  ScratchDirectory scratch_;
  std::string fixtures_;
  // This lookup answers null for every name, so the resolver gets no setting through it. The
  // interpreter is built from the resolver and must stay declared after it.
  DosPathResolver resolver_{[](const char*) -> const char* { return nullptr; }};
  BuiltinInterpreter interpreter_{resolver_, fakeComspecCommands()};
};

TEST_F(FakeComspecTest, VerAndDirPrintTheFixtures) {
  const Case cases[] = {
      {"VER >VER.TMP", {}, {{"VER.TMP", kVersion}}, ""},
      {"DIR D:\\DL20\\ >FILELIST.TMP", {}, {{"FILELIST.TMP", kListing}}, ""},
      {"*DIR/E/H/K/M/OA/Z D:\\DL20\\ >FILELIST.TMP",
       {},
       {{"FILELIST.TMP", kListing}},
       ""},
      {"DIR D:\\DL20\\", {}, {}, kListing},
  };
  for (const Case& c : cases) check(c);
  ::setenv("FAKE_VER", "none", 1);
  // The same interpreter serves all these checks, so VER has to look at FAKE_VER when it runs, not
  // when the table is built.
  check({"VER >VER.TMP", {}, {}, ""});
  ::unsetenv("FAKE_VER");
  check({"VER >VER.TMP", {}, {{"VER.TMP", "\r\nMS-DOS Version 6.22\r\n"}}, ""});
}

TEST_F(FakeComspecTest, FileCommandsRunInBothDialects) {
  // Joining "a\x1a" and "b" gives "ab": the 0x1A is dropped from the copy while A keeps its own.
  // Only one leading "*" is accepted, so "**DEL A" is an unknown command and A survives.
  const Case cases[] = {
      {"IF EXIST VER.TMP DEL VER.TMP >NUL", {{"VER.TMP", "x"}}, {}, ""},
      {"IF EXIST VER.TMP *DEL/QYZ VER.TMP >NUL", {{"VER.TMP", "x"}}, {}, ""},
      {"IF EXIST VER.TMP *DEL/QYZ VER.TMP >NUL", {}, {}, ""},
      {"*DEL A", {{"A", "x"}}, {}, ""},
      {"COPY/Y A + B C>NUL",
       {{"A", "a\x1a"}, {"B", "b"}},
       {{"A", "a\x1a"}, {"B", "b"}, {"C", "ab"}},
       ""},
      {"*COPY A B >NUL", {{"A", "a"}}, {{"A", "a"}, {"B", "a"}}, ""},
      {"FOO", {}, {}, "Bad command or file name\r\n"},
      {"**DEL A", {{"A", "x"}}, {{"A", "x"}}, "Bad command or file name\r\n"},
  };
  for (const Case& c : cases) check(c);
}

TEST_F(FakeComspecTest, ArchiverCopiesOnlyTheNamedMembersItHolds) {
  // DEMO.ZIP has no DESC.SDI, which is passed over, and its OTHER.TXT must not appear because no
  // line here names it.
  const char* lines[] = {
      "PKUNZIP -O D:\\DL20\\DEMO.ZIP FILE_ID.DIZ DESC.SDI >NUL",
      "*PKUNZIP -O D:\\DL20\\DEMO.ZIP FILE_ID.DIZ DESC.SDI >NUL",
      "ZOO E DEMO.ZIP FILE_ID.DIZ DESC.SDI >NUL",
  };
  for (const char* line : lines) check({line, {}, {{"FILE_ID.DIZ", "diz"}}, ""});
  // No fixture folder is called OTHER.ARJ, so nothing is extracted.
  check({"ARJ E D:\\DL20\\OTHER.ARJ FILE_ID.DIZ DESC.SDI >NUL", {}, {}, ""});
  check({"PKUNZIP -O DEMO.ZIP OTHER.TXT", {}, {{"OTHER.TXT", "other"}}, ""});
}

TEST_F(FakeComspecTest, LogGetsOneLinePerCommand) {
  std::string log = fixtures_ + "/log";
  appendToCommandLog(log.c_str(), "VER >VER.TMP");
  appendToCommandLog(log.c_str(), "DIR D:\\DL20\\ >FILELIST.TMP");
  EXPECT_EQ("VER >VER.TMP\nDIR D:\\DL20\\ >FILELIST.TMP\n",
            ScratchDirectory::readFile(log));
}

}  // namespace
}  // namespace korvane
