// Archives as a caller might upload them to do harm or by accident: odd member names,
// links, FIFOs, climbing paths, encryption, damage, a description without end, an
// archiver that never ends. Each run must end with a correct listing and nothing outside
// the current directory touched.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "e2e/e2e_support.h"
#include "support/lzh_writer.h"
#include "support/process_end.h"

namespace korvane::e2e {
namespace {

using Lines = std::vector<std::string>;

class HostileArchiveTest : public testing::Test {
 protected:
  void SetUp() override {
    dir_.folder("top/Work");
    dir_.folder("top/Files");
    dir_.write("top/Lists/DIR20", "");
    dir_.folder("src");
  }

  // Writes a ZIP whose members are given as name, content and whether it is a link.
  void makeZip(const std::string& name,
               const std::vector<std::tuple<std::string, std::string, bool>>& members) {
    std::string script =
        "import sys, zipfile\n"
        "z = zipfile.ZipFile(sys.argv[1], 'w')\n"
        "args = sys.argv[2:]\n"
        "for i in range(0, len(args), 3):\n"
        "    info = zipfile.ZipInfo(args[i])\n"
        "    if args[i + 2] == 'link':\n"
        "        info.create_system = 3\n"
        "        info.external_attr = 0o120777 << 16\n"
        "    z.writestr(info, args[i + 1])\n"
        "z.close()\n";
    Lines argv = {"python3", "-c", script, dir_.path() + "/top/Files/" + name};
    for (const auto& [member, content, link] : members) {
      argv.insert(argv.end(), {member, content, link ? "link" : "file"});
    }
    runTool(argv, dir_.path());
  }

  Result run(Lines environment = {}) {
    return runKorvane({.arguments = {"../lists/dir20", "../files"},
                       .directory = dir_.path() + "/top/Work",
                       .environment = std::move(environment)});
  }

  std::string listing() const { return dir_.read("top/Lists/DIR20"); }
  // Whatever the run left where it should leave nothing.
  Lines leftOver() const {
    Lines left = dir_.list("top/Work");
    for (const std::string& name : dir_.list("top")) {
      if (name != "Work" && name != "Files" && name != "Lists") left.push_back(name);
    }
    for (const std::string& name : dir_.list("")) {
      if (name != "top" && name != "src") left.push_back(name);
    }
    return left;
  }

  ScratchDir dir_;
};

TEST_F(HostileArchiveTest, MemberNamesAreMatchedWithoutCaseAndTopLevelFirst) {
  makeZip("LOWER.ZIP", {{"file_id.diz", "lower case name\r\n", false}});
  makeZip("FOLDER.ZIP", {{"docs/FILE_ID.DIZ", "inside a folder\r\n", false}});
  makeZip("BOTH.ZIP", {{"docs/FILE_ID.DIZ", "the folder one\r\n", false},
                       {"File_Id.Diz", "the top-level one\r\n", false}});
  Result result = run();
  const std::string text = listing();
  for (const char* expected : {"BOTH.ZIP", "the top-level one", "FOLDER.ZIP",
                               "inside a folder", "LOWER.ZIP", "lower case name"}) {
    EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
  }
  EXPECT_EQ(text.find("the folder one"), std::string::npos);
  EXPECT_TRUE(leftOver().empty());
}

TEST_F(HostileArchiveTest, LinksAndClimbingPathsWriteNothingOutside) {
  makeZip("LINK.ZIP", {{"FILE_ID.DIZ", "/etc/passwd", true}});
  makeZip("CLIMB.ZIP", {{"../../ESCAPE.TXT", "escaped\r\n", false},
                        {"../FILE_ID.DIZ", "climbing member\r\n", false}});
  Result result = run();
  EXPECT_NE(
      result.console.find(progress("LINK.ZIP") + "No descriptions found...   SKIPPED"),
      std::string::npos)
      << result.console;
  EXPECT_EQ(listing().find("root:"), std::string::npos);
  EXPECT_NE(listing().find("CLIMB.ZIP"), std::string::npos) << listing();
  EXPECT_TRUE(leftOver().empty()) << leftOver().front();
}

// A member stored as a FIFO named FILE_ID.DIZ is no description, nor is an LZH's link
// without a target, which only the tools read: the DESC.SDI beside each is.
TEST_F(HostileArchiveTest, AFifoNamedFileIdDizLeavesTheRealDescSdi) {
  std::string script =
      "import sys, zipfile\n"
      "z = zipfile.ZipFile(sys.argv[1], 'w')\n"
      "for name, mode, text in (('FILE_ID.DIZ', 0o010644, 'fifo text'),\n"
      "                         ('DESC.SDI', 0o100644, 'ZIP DESC.SDI')):\n"
      "    info = zipfile.ZipInfo(name)\n"
      "    info.create_system = 3\n"
      "    info.external_attr = mode << 16\n"
      "    z.writestr(info, text + '\\r\\n')\n"
      "z.close()\n";
  runTool({"python3", "-c", script, dir_.path() + "/top/Files/FIFO.ZIP"}, dir_.path());
  dir_.write("top/Files/FIFO.LZH",
             lzhArchive({{1, "FILE_ID.DIZ", "fifo text\r\n", 0010644},
                         {1, "DESC.SDI", "LZH DESC.SDI\r\n"}}));
  dir_.write("top/Files/LINK.LZH",
             lzhArchive({{2, "FILE_ID.DIZ", "link text\r\n", 0120777},
                         {2, "DESC.SDI", "LINK DESC.SDI\r\n"}}));
  Result result = run();
  const std::string text = listing();
  for (const char* expected : {"FIFO.LZH", "LZH DESC.SDI", "FIFO.ZIP", "ZIP DESC.SDI",
                               "LINK.LZH", "LINK DESC.SDI"}) {
    EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
  }
  EXPECT_EQ(text.find("fifo text"), std::string::npos) << text;
  EXPECT_EQ(text.find("link text"), std::string::npos) << text;
  EXPECT_TRUE(leftOver().empty());
}

TEST_F(HostileArchiveTest, EncryptedTruncatedAndHugeArchives) {
  dir_.write("src/FILE_ID.DIZ", "secret description\r\n");
  runTool({"zip", "-q", "-P", "password", dir_.path() + "/top/Files/CRYPT.ZIP",
           "FILE_ID.DIZ"},
          dir_.path() + "/src");
  makeZip("WHOLE.ZIP", {{"FILE_ID.DIZ", std::string(5000, 'x') + "\r\n", false}});
  std::filesystem::copy_file(dir_.path() + "/top/Files/WHOLE.ZIP",
                             dir_.path() + "/top/Files/HALF.ZIP");
  std::filesystem::resize_file(
      dir_.path() + "/top/Files/HALF.ZIP",
      std::filesystem::file_size(dir_.path() + "/top/Files/HALF.ZIP") / 2);
  // 205 MB before compression, deflated as it is made: no file of that size on disk.
  std::string script =
      "import sys, zipfile\n"
      "z = zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED, compresslevel=1)\n"
      "with z.open('FILE_ID.DIZ', 'w') as f:\n"
      "    block = b'A line of a description that never ends\\n' * 100000\n"
      "    for _ in range(50): f.write(block)\n"
      "z.close()\n";
  runTool({"python3", "-c", script, dir_.path() + "/top/Files/HUGE.ZIP"}, dir_.path());

  Result result = run();
  EXPECT_NE(
      result.console.find(progress("CRYPT.ZIP") + "No descriptions found...   SKIPPED"),
      std::string::npos)
      << result.console;
  EXPECT_NE(
      result.console.find(progress("HALF.ZIP") + "No descriptions found...   SKIPPED"),
      std::string::npos)
      << result.console;
  const std::string text = listing();
  EXPECT_EQ(text.find("secret"), std::string::npos);
  std::size_t huge = text.find("HUGE.ZIP");
  ASSERT_NE(huge, std::string::npos) << text;
  // 24 lines of the description, then the entry of WHOLE.ZIP.
  std::size_t whole = text.find("WHOLE.ZIP");
  ASSERT_NE(whole, std::string::npos) << text;
  std::string entry = text.substr(huge, whole - huge);
  EXPECT_EQ(std::count(entry.begin(), entry.end(), '\n'), 24);
  EXPECT_TRUE(leftOver().empty());
}

// Long enough for arj to pack it rather than store it.
const char kPackedArjDescription[] =
    "ARJ description, ARJ description, ARJ description, ARJ description\r\n";

TEST_F(HostileArchiveTest, ArchiverThatNeverEndsIsKilled) {
  dir_.write("src/FILE_ID.DIZ", kPackedArjDescription);
  // Packed with method 4, which arj reads and the reader inside the process leaves to it.
  for (const char* name : {"SLOW.ARJ", "OTHER.ARJ"}) {
    runTool({"arj", "a", "-i", "-y", "-m4", dir_.path() + "/top/Files/" + name,
             "FILE_ID.DIZ"},
            dir_.path() + "/src");
  }
  // An arj that hangs on SLOW.ARJ stands first in PATH. It uses up the time all the
  // tools of that archive have, so the next tools of the chain, which read ARJ too,
  // are not started; the next archive has the whole time again.
  dir_.writeProgram(
      "src/tools/arj",
      "#!/bin/sh\n"
      "case \"$(readlink ../in/ARCHIVE.ARJ)\" in */SLOW.ARJ) exec sleep 600;; esac\n"
      "exec /usr/bin/arj \"$@\"\n");
  auto started = std::chrono::steady_clock::now();
  // The sysop's setting of the limit, short so that the test is quick.
  Result result =
      run({pathFirst(dir_.path() + "/src/tools"), "KORVANE_TOOL_TIME_LIMIT=1"});
  auto took = std::chrono::steady_clock::now() - started;
  EXPECT_GE(took, std::chrono::seconds(1));
  EXPECT_EQ(result.exitStatus, 0) << result.console;
  EXPECT_NE(
      result.console.find(progress("SLOW.ARJ") + "No descriptions found...   SKIPPED"),
      std::string::npos)
      << result.console;
  EXPECT_EQ(listing().find("SLOW.ARJ"), std::string::npos) << listing();
  EXPECT_NE(listing().find("OTHER.ARJ"), std::string::npos) << result.console;
  EXPECT_NE(listing().find("ARJ description"), std::string::npos) << listing();
  EXPECT_TRUE(leftOver().empty());
}

// An interrupt while an archiver runs leaves nothing: no process, no private directory
// of the archiver, no scratch file, and the listing as it was.
TEST_F(HostileArchiveTest, InterruptWhileAnArchiverRunsLeavesNothing) {
  dir_.write("src/FILE_ID.DIZ", kPackedArjDescription);
  runTool(
      {"arj", "a", "-i", "-y", "-m4", dir_.path() + "/top/Files/SLOW.ARJ", "FILE_ID.DIZ"},
      dir_.path() + "/src");  // method 4: for arj
  const std::string started = dir_.path() + "/src/started";
  const std::string pids = dir_.path() + "/src/pids";
  // An arj that writes into its directory, leaves a sleeper in a session of its own
  // and never ends. Its processes are known by a token in their command lines: in a
  // PID namespace of the tool's own their ids are the namespace's.
  const std::string token = "600." + std::to_string(::getpid());
  dir_.writeProgram("src/tools/arj",
                    "#!/bin/sh\n"
                    "echo partial > FILE_ID.DIZ\n"
                    "setsid sleep " +
                        token + " & p=$!; echo $p > " + pids +
                        "\n"
                        "while [ \"$(cut -d' ' -f6 /proc/$p/stat)\" != $p ]; do :; done\n"
                        "echo $$ >> " +
                        pids +
                        "\n"
                        ": > " +
                        started +
                        "\n"
                        "exec sleep " +
                        token + "\n");
  dir_.folder("tmp");
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
    std::filesystem::remove(started);
    Result result = runKorvane(
        {.arguments = {"../lists/dir20", "../files"},
         .directory = dir_.path() + "/top/Work",
         .environment = {pathFirst(dir_.path() + "/src/tools"),
                         "TMPDIR=" + dir_.path() + "/tmp", "KORVANE_TOOL_TIME_LIMIT=20"},
         .interruptSignal = sig,
         .interruptWhenExists = started});
    EXPECT_TRUE(dir_.exists("src/started")) << strsignal(sig) << "\n" << result.console;
    EXPECT_EQ(result.exitStatus, 128 + sig) << strsignal(sig) << "\n" << result.console;
    EXPECT_EQ(dir_.list("tmp"), Lines{}) << strsignal(sig);
    EXPECT_EQ(leftOver(), Lines{"tmp"}) << strsignal(sig);
    EXPECT_EQ(listing(), "") << strsignal(sig);
    std::ifstream in(pids);
    int count = 0;
    for (pid_t pid; in >> pid;) ++count;
    EXPECT_TRUE(allGoneSoon(token)) << strsignal(sig);
    EXPECT_EQ(count, 2) << strsignal(sig);
  }
}

// A run killed outright (SIGKILL: no handler runs) while an archiver hangs takes the
// archiver along, and, where the system lets a PID namespace be made, everything it
// started: a child that ignores SIGTERM and one in a session of its own. The private
// directory stays behind for the next run that starts an archiver, which removes it.
TEST_F(HostileArchiveTest, AKilledRunLeavesNoArchiverRunning) {
  if (!pidNamespacesWork()) GTEST_SKIP() << "unshare -Up does not work here";
  dir_.write("src/FILE_ID.DIZ", kPackedArjDescription);
  runTool(
      {"arj", "a", "-i", "-y", "-m4", dir_.path() + "/top/Files/SLOW.ARJ", "FILE_ID.DIZ"},
      dir_.path() + "/src");  // method 4: for arj
  const std::string started = dir_.path() + "/src/started";
  const std::string token = "600." + std::to_string(::getpid());
  dir_.writeProgram("src/tools/arj",
                    "#!/bin/sh\n"
                    "trap '' TERM\n"
                    "setsid sleep " +
                        token +
                        " &\n"
                        "sleep " +
                        token +
                        " &\n"
                        ": > " +
                        started + "\nexec sleep " + token + "\n");
  dir_.folder("tmp");
  const Lines environment = {pathFirst(dir_.path() + "/src/tools"),
                             "TMPDIR=" + dir_.path() + "/tmp",
                             "KORVANE_TOOL_TIME_LIMIT=20"};
  Result result = runKorvane({.arguments = {"../lists/dir20", "../files"},
                              .directory = dir_.path() + "/top/Work",
                              .environment = environment,
                              .interruptSignal = SIGKILL,
                              .interruptWhenExists = started});
  EXPECT_TRUE(dir_.exists("src/started")) << result.console;
  EXPECT_TRUE(allGoneSoon(token)) << runningWith(token) << " left";
  EXPECT_EQ(listing(), "");
  EXPECT_EQ(dir_.list("tmp").size(), 1u);  // the killed run's private directory
  // The next run's archiver ends at once; its start sweeps what the killed run left.
  dir_.writeProgram("src/tools/arj", "#!/bin/sh\nexit 1\n");
  result = runKorvane({.arguments = {"../lists/dir20", "../files"},
                       .directory = dir_.path() + "/top/Work",
                       .environment = environment});
  EXPECT_EQ(result.exitStatus, 0) << result.console;
  EXPECT_EQ(dir_.list("tmp"), Lines{});
}

}  // namespace
}  // namespace korvane::e2e
