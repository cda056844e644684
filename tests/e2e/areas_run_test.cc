// korvane-areas runs every area of a small PCBoard system as korvane runs: the
// listings come out as separate korvane runs on the same areas leave them, whatever
// the number of areas run at once, and the areas that cannot run are reported.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/e2e_support.h"
#include "support/pcboard_writer.h"

namespace korvane::e2e {
namespace {

// The areas: listing on C:, the directory's folder below C:\FILES, its archives.
struct AreaSpec {
  const char* listing;
  const char* folder;
  int archives;
  bool locked = false;  // another process holds its listing
};
constexpr AreaSpec kMainAreas[] = {
    {"MAIN\\DIR1", "UTIL", 3},
    {"MAIN\\DIR2", "GAMES", 2},
    {"MAIN\\DIR3", "TEXT", 1},
    {"MAIN\\DIR4", "GONE", 0},  // its directory is missing
    {"MAIN\\DIR5", "LOCKED", 2, true},
};
constexpr AreaSpec kSysopAreas[] = {{"SYSOP\\DIR1", "SYSOP", 2},
                                    {"SYSOP\\DIR2", "NEW", 4}};

// An open-file-description lock on a file, as another run holds it, for the object's
// life.
class UniqueLock {
 public:
  explicit UniqueLock(const std::string& path)
      : fd_(open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600)) {
    struct flock whole {};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    EXPECT_EQ(fcntl(fd_, F_OFD_SETLK, &whole), 0) << path;
  }
  ~UniqueLock() { close(fd_); }
  UniqueLock(const UniqueLock&) = delete;
  UniqueLock& operator=(const UniqueLock&) = delete;

 private:
  int fd_;
};

std::string unixPath(std::string dos) {
  for (char& c : dos) c = c == '\\' ? '/' : c;
  return dos;
}

// Three conferences on drive C (the folder c/): MAIN and GAMES share a DIR.LST.
void writeSystem(const ScratchDir& root) {
  PcboardDatSpec dat;
  dat.conferenceFile = "C:\\PCB\\CNAMES";
  dat.highestConference = "2";
  dat.maxLines = "10";
  root.write("c/PCB/PCBOARD.DAT", pcboardDat(dat));
  root.write("c/PCB/CNAMES.@@@",
             conferenceRecords({{"MAIN", "", "", "", "", "C:\\PCB\\MAIN\\DIR.LST"},
                                {"GAMES", "", "", "", "", "C:\\PCB\\MAIN\\DIR.LST"},
                                {"SYSOP", "", "", "", "", "SYSOP\\DIR.LST"}}));
  auto records = [](const auto& areas) {
    std::vector<DirListSpec> specs;
    for (const AreaSpec& a : areas) {
      specs.push_back({std::string("C:\\PCB\\") + a.listing,
                       std::string("C:\\FILES\\") + a.folder + "\\", a.folder});
    }
    return specs;
  };
  root.write("c/PCB/MAIN/DIR.LST", dirList(records(kMainAreas)));
  root.write("c/PCB/SYSOP/DIR.LST", dirList(records(kSysopAreas)));
  auto fill = [&root](const AreaSpec& a) {
    root.write("c/PCB/" + unixPath(a.listing),
               "OLD.ZIP           100  01-01-96  Kept\r\n");
    if (a.archives == 0) return;
    root.folder(std::string("c/FILES/") + a.folder);
    for (int i = 0; i < a.archives; ++i) {
      const std::string name = std::string(a.folder).substr(0, 4) + std::to_string(i);
      root.write("src/FILE_ID.DIZ", name + ": a description\r\nof two lines\r\n");
      root.write("src/README.TXT", std::string(100 + i, 'r'));
      runTool({"zip", "-q", "-X",
               root.file(std::string("c/FILES/") + a.folder + "/" + name + ".ZIP"),
               "FILE_ID.DIZ", "README.TXT"},
              root.file("src"));
      root.setDate(std::string("c/FILES/") + a.folder + "/" + name + ".ZIP", 1996, 1, 5);
    }
  };
  for (const AreaSpec& a : kMainAreas) fill(a);
  for (const AreaSpec& a : kSysopAreas) fill(a);
}

std::string listingsOf(const ScratchDir& root) {
  std::string all;
  for (const AreaSpec& a : kMainAreas) all += root.read("c/PCB/" + unixPath(a.listing));
  for (const AreaSpec& a : kSysopAreas) all += root.read("c/PCB/" + unixPath(a.listing));
  return all;
}

struct AreasResult {
  int status = -1;
  std::string output;
};

// Runs korvane-areas on the system in `root` (with `korvane` as the korvane), through
// a shell that may send it a signal: `signalAfter` is a shell command run while it
// runs, after which it gets SIGTERM when `signal` is set.
AreasResult runAreas(const ScratchDir& root, const std::string& options,
                     const std::string& korvane = KORVANE_BINARY,
                     const std::string& signalAfter = "") {
  const std::string out = root.file("areas.out");
  std::string command = "cd " + root.path() +
                        " && " KORVANE_AREAS_BINARY
                        " --pcboard c/PCB/PCBOARD.DAT --drive C=" +
                        root.path() + "/c --korvane " + korvane + " " + options +
                        " < /dev/null > " + out + " 2>&1";
  if (!signalAfter.empty()) {
    command = "(" + command + ") & pid=$!; " + signalAfter +
              "; kill -TERM $pid; wait $pid; exit $?";
  }
  const int status = std::system(command.c_str());
  std::ifstream in(out);
  std::stringstream text;
  text << in.rdbuf();
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, text.str()};
}

TEST(AreasRunTest, ListingsComeOutAsSeparateKorvaneRunsLeaveThem) {
  // One system, copied for each way of running it, so that the archives are the same.
  ScratchDir system;
  writeSystem(system);
  auto copyOf = [&system](const ScratchDir& into) {
    runTool({"cp", "-a", system.file("c"), into.path()}, into.path());
  };
  // What korvane makes of each area, run by hand one after the other.
  ScratchDir byHand;
  copyOf(byHand);
  byHand.folder("work");
  std::vector<AreaSpec> all(std::begin(kMainAreas), std::end(kMainAreas));
  all.insert(all.end(), std::begin(kSysopAreas), std::end(kSysopAreas));
  for (const AreaSpec& a : all) {
    if (a.archives == 0 || a.locked) continue;
    e2e::Run run;
    run.arguments = {std::string("C:\\PCB\\") + a.listing,
                     std::string("C:\\FILES\\") + a.folder, "10"};
    run.directory = byHand.file("work");
    run.environment = {"KORVANE_DRIVE_C=" + byHand.file("c")};
    ASSERT_EQ(runKorvane(run).exitStatus, 0) << a.listing;
  }
  const std::string expected = listingsOf(byHand);
  ASSERT_NE(expected.find("UTIL2.ZIP"), std::string::npos) << expected;

  for (const char* jobs : {"--jobs 1", "--jobs 4"}) {
    ScratchDir root;
    copyOf(root);
    // Another process holds DIR5 as korvane's runs hold a listing.
    UniqueLock held(root.file("c/PCB/MAIN/.korvane-lock-DIR5"));
    AreasResult result = runAreas(root, jobs);
    EXPECT_EQ(result.status, 4) << result.output;
    EXPECT_EQ(listingsOf(root), expected) << jobs;
    for (const char* line :
         {"conference 0 (MAIN) area 4  C:\\PCB\\MAIN\\DIR4  missing directory\n",
          "conference 0 (MAIN) area 5  C:\\PCB\\MAIN\\DIR5  locked  added 0, skipped 0, "
          "ignored 0\n",
          "conference 2 (SYSOP) area 2  C:\\PCB\\SYSOP\\DIR2  ok  added 4, skipped 0, "
          "ignored 0\n",
          "7 areas: 5 ok, 2 failed, 5 left out; added 12, skipped 0, ignored 0\n"}) {
      EXPECT_NE(result.output.find(line), std::string::npos) << line << result.output;
    }
    // The runs' private directories are gone; nothing else was written.
    EXPECT_EQ(root.list(""), (std::vector<std::string>{"areas.out", "c"}));
  }

  // A dry run of every area adds the same entries and changes no listing.
  ScratchDir dry;
  copyOf(dry);
  const std::string before = listingsOf(dry);
  AreasResult result = runAreas(dry, "--dry-run");
  EXPECT_EQ(result.status, 4) << result.output;
  EXPECT_EQ(listingsOf(dry), before);
  EXPECT_NE(result.output.find("; added 14, skipped 0, ignored 0\n"), std::string::npos)
      << result.output;
}

// A korvane that tells what it was given: its arguments, current directory, standard
// input, process group and environment, each area into a file of its own, then waits
// for a signal or `seconds`.
std::string recordingKorvane(const ScratchDir& root, int seconds) {
  root.writeProgram(
      "fake/korvane",
      "#!/bin/sh\n"
      "out=" +
          root.file("seen") +
          "/$$\n"
          "trap 'echo term >> \"$out\"; exit 143' TERM\n"
          "{ echo \"args $*\"; echo \"cwd $(pwd)\";\n"
          "  echo \"stdin $(readlink /proc/self/fd/0)\";\n"
          "  echo \"group $(ps -o pgid= $$ | tr -d ' ') self $$\";\n"
          "  echo \"comspec ${COMSPEC-unset} readahead ${KORVANE_READ_AHEAD-unset}\";\n"
          "  echo \"drive ${KORVANE_DRIVE_C-unset}\"; } > \"$out.part\"\n"
          "mv \"$out.part\" \"$out\"\n"
          "sleep " +
          std::to_string(seconds) + " & wait\n");
  root.folder("seen");
  return root.file("fake/korvane");
}

std::string seenBy(const ScratchDir& root) {
  std::string all;
  for (const std::string& name : root.list("seen")) all += root.read("seen/" + name);
  return all;
}

TEST(AreasRunTest, EachAreaRunsAloneWithoutTerminalOrComspec) {
  ScratchDir root;
  writeSystem(root);
  const std::string korvane = recordingKorvane(root, 0);
  setenv("COMSPEC", "/bin/false", 1);
  AreasResult result = runAreas(root, "--jobs 2", korvane);
  unsetenv("COMSPEC");
  EXPECT_EQ(result.status, 4) << result.output;
  const std::string seen = seenBy(root);
  EXPECT_NE(seen.find("args C:\\PCB\\SYSOP\\DIR2 C:\\FILES\\NEW\\ 10\n"),
            std::string::npos)
      << seen;
  EXPECT_EQ(seen.find("comspec /bin/false"), std::string::npos) << seen;
  EXPECT_NE(seen.find("comspec unset readahead "), std::string::npos) << seen;
  EXPECT_NE(seen.find("stdin /dev/null\n"), std::string::npos) << seen;
  EXPECT_NE(seen.find("drive " + root.file("c") + "\n"), std::string::npos) << seen;
  std::istringstream lines(seen);
  std::string line;
  int runs = 0;
  while (std::getline(lines, line)) {
    if (line.starts_with("cwd ")) {
      ++runs;
      EXPECT_TRUE(line.find("/korvane-") != std::string::npos) << line;
      EXPECT_FALSE(std::filesystem::exists(line.substr(4))) << line << " is still there";
    }
    if (line.starts_with("group ")) {
      std::istringstream words(line);
      std::string word, group, self;
      words >> word >> group >> word >> self;
      EXPECT_EQ(group, self) << "each run leads a process group of its own";
    }
  }
  EXPECT_EQ(runs, 6);
}

TEST(AreasRunTest, AnAreaPastItsTimeLimitAndAStopSignalEndTheRuns) {
  ScratchDir root;
  writeSystem(root);
  const std::string korvane = recordingKorvane(root, 30);
  AreasResult timed = runAreas(root, "--jobs 4 --area-time-limit 1", korvane);
  EXPECT_EQ(timed.status, 4) << timed.output;
  EXPECT_NE(
      timed.output.find("conference 0 (MAIN) area 1  C:\\PCB\\MAIN\\DIR1  timed out\n"),
      std::string::npos)
      << timed.output;

  ScratchDir stopped;
  writeSystem(stopped);
  const std::string slow = recordingKorvane(stopped, 30);
  const std::string started = "while [ $(ls " + stopped.file("seen") +
                              " | grep -cv part) -lt 2 ]; do sleep 0.05; done";
  AreasResult result = runAreas(stopped, "--jobs 2", slow, started);
  EXPECT_EQ(result.status, 128 + SIGTERM) << result.output;
  const std::string seen = seenBy(stopped);
  // The two running areas got the signal, the others never started.
  std::size_t terms = 0;
  for (std::size_t at = seen.find("term\n"); at != std::string::npos;
       at = seen.find("term\n", at + 1)) {
    ++terms;
  }
  EXPECT_EQ(terms, 2u) << seen;
  EXPECT_NE(result.output.find("not run: interrupted"), std::string::npos)
      << result.output;
}

// One area from an areas file: a good archive, one without a description, a text.
TEST(AreasRunTest, TheLogAndTheJsonTellWhatBecameOfEveryFile) {
  ScratchDir root;
  root.write("src/FILE_ID.DIZ", "A good one\r\n");
  root.write("src/OTHER.TXT", "no description here\n");
  root.folder("files");
  runTool({"zip", "-q", "-X", root.file("files/GOOD.ZIP"), "FILE_ID.DIZ"},
          root.file("src"));
  runTool({"zip", "-q", "-X", root.file("files/BARE.ZIP"), "OTHER.TXT"},
          root.file("src"));
  root.write("files/README.TXT", "not an archive\n");
  root.write("DIR1", "");
  // A second area with a copy of GOOD.ZIP under another name, and a README.TXT of its
  // own: the duplicates are reported, never acted on.
  root.folder("more");
  runTool({"cp", "-p", root.file("files/GOOD.ZIP"), root.file("more/COPY.ZIP")},
          root.path());
  root.write("more/README.TXT", "another text\n");
  root.write("DIR2", "");
  root.write("areas", "DIR1 files\nDIR2 more\n");
  root.folder("logs");
  const std::string command = "cd " + root.path() +
                              " && " KORVANE_AREAS_BINARY
                              " --areas areas --korvane " KORVANE_BINARY;
  const std::string out = root.file("out"), err = root.file("err");
  ASSERT_EQ(std::system((command + " --log " + root.file("logs/log") + " --json - > " +
                         out + " 2> " + err)
                            .c_str()),
            0)
      << root.read("err");
  const std::string log = root.read("logs/log");
  for (const char* part :
       {" areas line 1: started: korvane ",
        " areas line 1: skipped BARE.ZIP: no-description",
        " areas line 1: ignored README.TXT: not-an-archive",
        " areas line 1: ok, added 1 (", "all areas: 2 ok, 0 failed, 0 left out; added 2",
        " same name: README.TXT: README.TXT in areas line 1 (",
        " same content: the same "}) {
    EXPECT_NE(log.find(part), std::string::npos) << part << "\n" << log;
  }
  // --json -: the records on standard output, the table on standard error.
  const std::string json = root.read("out");
  for (const char* part :
       {"\"area\":\"areas line 1\",\"entry\":", "\"file\":\"GOOD.ZIP\"",
        "\"outcome\":\"ok\"", "{\"duplicate\":\"same content\",",
        "{\"summary\":{\"areas\":2,"}) {
    EXPECT_NE(json.find(part), std::string::npos) << part << "\n" << json;
  }
  EXPECT_NE(root.read("err").find("2 areas: 2 ok, 0 failed"), std::string::npos);
  // On a terminal (script(1) gives it one) one progress line is redrawn in place.
  ASSERT_EQ(
      std::system(("script -qec '" + command + " --dry-run' /dev/null > " + out).c_str()),
      0);
  const std::string shown = root.read("out");
  EXPECT_NE(shown.find("\r\033[K2/2 areas, 0 added"), std::string::npos) << shown;
  EXPECT_EQ(shown.find("areas line 1: ok"), std::string::npos) << shown;
  // A log that cannot be written is a fatal error of korvane-areas: status 2.
  const int status = std::system(
      (command + " --log " + root.file("logs") + " > " + out + " 2> " + err).c_str());
  EXPECT_EQ(WEXITSTATUS(status), 2) << root.read("err");
  EXPECT_NE(root.read("err").find("korvane-areas: FATAL ERROR: opening the log"),
            std::string::npos)
      << root.read("err");
}

}  // namespace
}  // namespace korvane::e2e
