// Two runs at once: the second one, started while the first holds its listing or its
// current directory, ends at once with its report and touches nothing. The second run
// is started by the first one's command interpreter, so it surely runs meanwhile.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "e2e/e2e_support.h"

namespace korvane::e2e {
namespace {

using Lines = std::vector<std::string>;

struct Second {
  std::string console;
  std::string status;
};

// Runs KORVANE on ../Lists/DIR20 from Work, with a COMSPEC that, on the first command
// line it gets, runs a second KORVANE with `arguments` in `directory` (relative to the
// scratch tree), with the same COMSPEC when `comspecToo` (which does nothing then),
// and keeps what it printed.
Second secondRunDuringFirst(ScratchDir& dir, const std::string& directory,
                            const Lines& arguments, bool comspecToo = false) {
  std::string args;
  for (const std::string& a : arguments) args += " '" + a + "'";
  dir.writeProgram("interpreter.sh",
                   "#!/bin/sh\n"
                   "if [ ! -e '" +
                       dir.path() +
                       "/started' ]; then\n"
                       "  : > '" +
                       dir.path() +
                       "/started'\n"
                       "  cd '" +
                       dir.path() + "/" + directory +
                       "' &&\n"
                       "  env " +
                       (comspecToo ? "" : "-u COMSPEC ") + "'" KORVANE_BINARY "'" + args +
                       " < /dev/null > '" + dir.path() +
                       "/second.txt' 2>&1\n"
                       "  echo $? > '" +
                       dir.path() +
                       "/second.status'\n"
                       "fi\n"
                       "exit 0\n");
  runKorvane({.arguments = {"../Lists/DIR20", "../Files"},
              .directory = dir.path() + "/Work",
              .environment = {"COMSPEC=" + dir.path() + "/interpreter.sh"}});
  std::string status = dir.read("second.status");
  if (!status.empty() && status.back() == '\n') status.pop_back();
  return {dir.read("second.txt"), status};
}

TEST(ConcurrentRunsTest, ASecondRunOnTheSameListingOrDirectoryStopsAtOnce) {
  struct Case {
    const char* what;
    std::string directory;
    Lines arguments;
    Lines report;
    bool comspecToo = false;
  } cases[] = {
      {"same listing, another directory",
       "Other",
       {"../lists/dir20", "../files"},
       {"ERROR! Another KORVANE run is using this listing...", "",
        "Listing Specified: ../LISTS/DIR20"}},
      {"same listing through a link",
       "Other",
       {"../link20", "../files"},
       {"ERROR! Another KORVANE run is using this listing...", "",
        "Listing Specified: ../LINK20"}},
      {"a listing with the same backup name",
       "Other",
       {"../lists/dir20.b", "../files"},
       {"ERROR! Another KORVANE run is using this listing...", "",
        "Listing Specified: ../LISTS/DIR20.B"}},
      {"another listing, same directory, both with an outside interpreter",
       "Work",
       {"../lists/dir21", "../files"},
       {"ERROR! Another KORVANE run is using this directory...", "", "Directory: "},
       true},
  };
  for (Case& c : cases) {
    ScratchDir dir;
    dir.folder("Work");
    dir.folder("Other");
    dir.folder("Files");
    dir.write("Lists/DIR20", "");
    dir.write("Lists/DIR21", "");
    dir.write("Lists/DIR20.B", "");
    std::filesystem::create_symlink("Lists/DIR20", dir.path() + "/LINK20");
    if (c.directory == "Work") c.report[2] += dir.path() + "/Work";
    Second second = secondRunDuringFirst(dir, c.directory, c.arguments, c.comspecToo);
    std::string report = titleBlock() + kBell + "\r\n";
    for (const std::string& line : c.report) report += line + "\r\n";
    // What the first run wrote into the lock: its process id, user and start time.
    report += "Held By: process ";
    EXPECT_EQ(second.console.substr(0, report.size()), report) << c.what;
    EXPECT_NE(second.console.find(", started "), std::string::npos) << second.console;
    EXPECT_EQ(second.status, "1") << c.what;
    EXPECT_EQ(dir.list("Other"), Lines{}) << c.what;
  }
}

// The locks go with their process, however it ends: a run killed while it held them
// keeps no later run away.
TEST(ConcurrentRunsTest, AKilledRunLeavesNoLockBehind) {
  ScratchDir dir;
  dir.folder("Work");
  dir.folder("Files");
  dir.write("Lists/DIR20", "");
  // The interpreter lets go of the console, so that the run's end is seen at once.
  dir.writeProgram("interpreter.sh", "#!/bin/sh\necho $$ > '" + dir.path() +
                                         "/started'\nexec sleep 60 > /dev/null 2>&1\n");
  Result killed =
      runKorvane({.arguments = {"../Lists/DIR20", "../Files"},
                  .directory = dir.path() + "/Work",
                  .environment = {"COMSPEC=" + dir.path() + "/interpreter.sh"},
                  .interruptSignal = SIGKILL,
                  .interruptWhenExists = dir.path() + "/started"});
  EXPECT_EQ(killed.exitStatus, 128 + SIGKILL);
  int interpreter = std::atoi(dir.read("started").c_str());
  if (interpreter > 0) ::kill(interpreter, SIGKILL);
  Result next = runKorvane(
      {.arguments = {"../Lists/DIR20", "../Files"}, .directory = dir.path() + "/Work"});
  EXPECT_EQ(next.exitStatus, 0) << next.console;
  EXPECT_NE(next.console.find("No modifications neccesary..."), std::string::npos)
      << next.console;
}

// Another user who may only read the listing holds every lock it can take on every
// file it can open beside it (the listing, read-only) while root's run goes on.
TEST(ConcurrentRunsTest, AnotherUserCannotKeepARunAway) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to run a holder as another user";
  // A python of the system's, which the other user may run.
  const char* python = "/usr/bin/python3";
  if (::access(python, X_OK) != 0 || ::access("/usr/bin/setpriv", X_OK) != 0) {
    GTEST_SKIP() << "needs /usr/bin/python3 and /usr/bin/setpriv";
  }
  ScratchDir dir;
  dir.folder("Work");
  dir.folder("Files");
  dir.write("Lists/DIR20", "");
  for (const char* folder : {"", "/Lists", "/Files"}) {
    ::chmod((dir.path() + folder).c_str(), 0755);
  }
  ::chmod(dir.file("Lists/DIR20").c_str(), 0644);
  // A run before makes the lock file; the holder then tries it too.
  ASSERT_EQ(runKorvane({.arguments = {"../Lists/DIR20", "../Files"},
                        .directory = dir.path() + "/Work"})
                .exitStatus,
            0);
  const std::string done = dir.file("done");
  const std::string script =
      "import fcntl, os, struct, sys, time\n"
      "held = []\n"
      "for name in os.listdir(sys.argv[1]):\n"
      "    path = os.path.join(sys.argv[1], name)\n"
      "    for mode in (os.O_RDWR, os.O_RDONLY):\n"
      "        try:\n"
      "            fd = os.open(path, mode)\n"
      "        except OSError:\n"
      "            continue\n"
      "        held.append(fd)\n"
      "        for take in (lambda: fcntl.flock(fd, fcntl.LOCK_EX | fcntl.LOCK_NB),\n"
      "                     lambda: fcntl.flock(fd, fcntl.LOCK_SH | fcntl.LOCK_NB),\n"
      "                     lambda: fcntl.lockf(fd, fcntl.LOCK_EX | fcntl.LOCK_NB),\n"
      "                     lambda: fcntl.lockf(fd, fcntl.LOCK_SH | fcntl.LOCK_NB),\n"
      "                     lambda: fcntl.fcntl(fd, fcntl.F_OFD_SETLK,\n"
      "                         struct.pack('hhqqi', fcntl.F_RDLCK, 0, 0, 0, 0))):\n"
      "            try:\n"
      "                take()\n"
      "            except OSError:\n"
      "                pass\n"
      "        break\n"
      // The names the locks used to be: abstract sockets anyone could bind first.
      "import socket\n"
      "def fnv(text):\n"
      "    h = 14695981039346656037\n"
      "    for c in text.encode():\n"
      "        h = ((h ^ c) * 1099511628211) & 0xFFFFFFFFFFFFFFFF\n"
      "    return '%016x' % h\n"
      "lists, work = os.stat(sys.argv[1]), os.stat(sys.argv[3])\n"
      "for kind, key in (('listing', '%d:%d/DIR20' % (lists.st_dev, lists.st_ino)),\n"
      "                  ('directory', '%d:%d' % (work.st_dev, work.st_ino))):\n"
      "    s = socket.socket(socket.AF_UNIX)\n"
      "    s.bind('\\0korvane/' + kind + '/' + fnv(key))\n"
      "    held.append(s)\n"
      "print(len(held), flush=True)\n"
      "deadline = time.time() + 30\n"
      "while not os.path.exists(sys.argv[2]) and time.time() < deadline:\n"
      "    time.sleep(0.02)\n";
  dir.write("holder.py", script);
  ::chmod(dir.file("holder.py").c_str(), 0644);
  std::string command = std::string(
                            "/usr/bin/setpriv --reuid=65534 --regid=65534 "
                            "--clear-groups ") +
                        python + " '" + dir.file("holder.py") + "' '" +
                        dir.file("Lists") + "' '" + done + "' '" + dir.file("Work") + "'";
  FILE* holder = ::popen(command.c_str(), "r");
  ASSERT_NE(holder, nullptr);
  char opened[16] = "";
  ASSERT_NE(std::fgets(opened, sizeof opened, holder), nullptr)
      << "the holder did not start";
  EXPECT_GE(std::atoi(opened), 3)
      << "the holder could open the listing and bind both names";
  Result result = runKorvane(
      {.arguments = {"../Lists/DIR20", "../Files"}, .directory = dir.path() + "/Work"});
  dir.write("done", "");
  ::pclose(holder);
  EXPECT_EQ(result.exitStatus, 0) << result.console;
  EXPECT_NE(result.console.find("No modifications neccesary..."), std::string::npos)
      << result.console;
}

}  // namespace
}  // namespace korvane::e2e
