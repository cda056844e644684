// The built-in layer takes each archive's commands in their parts; a whole run that
// way must give what the same run gives when the program composes every line and the
// layer takes it apart again.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/base/abandoned_names.h"
#include "platform/base/memory_files.h"
#include "platform/commands/builtin_interpreter.h"
#include "platform/extract/extractor_chain.h"
#include "platform/files/dos_path_resolver.h"
#include "platform/files/host_file_system.h"
#include "platform/files/host_listing_store.h"
#include "run/run_program.h"
#include "support/archive_test_support.h"
#include "support/fake_platform.h"
#include "support/temp_directory.h"
#include "support/zip_writer.h"

namespace korvane {
namespace {

// The built-in layer as an interpreter that takes only lines: the program composes
// every command line, and the layer parses each.
class LinesOnly : public CommandInterpreter {
 public:
  explicit LinesOnly(CommandInterpreter& layer) : layer_(layer) {}
  Status run(const std::string& commandLine) override { return layer_.run(commandLine); }
  bool isBuiltIn() const override { return layer_.isBuiltIn(); }
  CommandLimits commandLimits() const override { return layer_.commandLimits(); }
  ExtractionOutcome lastExtraction() const override { return layer_.lastExtraction(); }
  std::optional<ArchiveFacts> lastArchiveRead() const override {
    return layer_.lastArchiveRead();
  }
  std::vector<LeftOutEntry> leftOutOfDirectory() const override {
    return layer_.leftOutOfDirectory();
  }
  void prefetch(const std::string& commandLine) override { layer_.prefetch(commandLine); }

 private:
  CommandInterpreter& layer_;
};

struct Outcome {
  int exitStatus = -1;
  std::string console;
  std::string listing;
  std::vector<std::string> report;
  std::vector<std::string> work;  // what the current directory holds afterwards
};

// One run over `area` with the listing `listing`, from the folder Work, with the
// layer's real services; in parts or through lines.
Outcome runOnce(const TempDirectory& dir, const std::string& listing, bool inParts,
                const std::string& switches) {
  dir.write("DIR20", listing);
  std::filesystem::remove_all(dir.path() + "/Work");
  dir.folder("Work");
  // A stale description on disk: the first removals go to the disk.
  dir.write("Work/FILE_ID.DIZ", "left from before\r\n");
  AbandonedNameSweep sweep;
  DosPathResolver resolver;
  MemoryFiles scratch;
  HostFileSystem files(resolver, &scratch, &sweep);
  HostListingStore listings(resolver, &sweep);
  ExtractorChain extractor(environmentToolLocator(), kToolTimeLimit, 2, &sweep);
  BuiltinInterpreter layer(resolver, standardBuiltinCommands(extractor), &scratch,
                           &sweep);
  LinesOnly lines(layer);
  RecordingConsole console;
  ScriptedKeys keys;
  RecordingInterrupts interrupts;
  ScriptedLock locks;
  RecordingReport report;
  report.request();
  Platform platform{console,
                    keys,
                    files,
                    listings,
                    inParts ? static_cast<CommandInterpreter&>(layer) : lines,
                    interrupts,
                    locks,
                    report};
  Outcome outcome;
  {
    CurrentDirectory work(dir.path() + "/Work");
    outcome.exitStatus = runProgram(platform, "..\\DIR20 ..\\AREA" + switches);
  }
  outcome.console = console.text();
  outcome.listing = dir.read("DIR20");
  // The summary's clock readings differ from run to run.
  for (std::string line : report.lines()) {
    outcome.report.push_back(line.substr(0, line.find(", \"started\"")));
  }
  for (const auto& entry : std::filesystem::directory_iterator(dir.path() + "/Work")) {
    outcome.work.push_back(entry.path().filename().string());
  }
  return outcome;
}

void expectSameRuns(const TempDirectory& dir, const std::string& listing,
                    const std::string& what) {
  for (const std::string switches : {"", " -V"}) {
    Outcome inParts = runOnce(dir, listing, true, switches);
    Outcome asLines = runOnce(dir, listing, false, switches);
    std::string run = what + switches;
    EXPECT_EQ(inParts.exitStatus, 0) << run << "\n" << inParts.console;
    EXPECT_EQ(inParts.exitStatus, asLines.exitStatus) << run;
    EXPECT_EQ(inParts.console, asLines.console) << run;
    EXPECT_EQ(inParts.listing, asLines.listing) << run;
    EXPECT_EQ(inParts.report, asLines.report) << run;
    EXPECT_EQ(inParts.work, asLines.work) << run;
    // Something was imported, so the comparison says something.
    EXPECT_GT(inParts.listing.size(), listing.size()) << run;
  }
}

const std::string kListing =
    "LISTED.ZIP        201  12-01-96  Already listed\r\n"
    "                               | and never read again\r\n";

TEST(BuiltinRequestsTest, TheCommittedArchivesGiveWhatTheirLinesGive) {
  TempDirectory dir;
  dir.folder("AREA");
  for (const auto& entry :
       std::filesystem::directory_iterator(std::filesystem::path(fixture("")))) {
    std::filesystem::copy_file(entry.path(),
                               dir.path() + "/AREA/" + entry.path().filename().string());
  }
  expectSameRuns(dir, kListing, "fixtures");
}

// ZIPs in both letter cases (so that the read-ahead of some is guessed wrong), more of
// them than are announced at once, made by the real archivers where they are
// installed, with the listed, the undescribed, the damaged and the unnamable among them.
TEST(BuiltinRequestsTest, AMixedAreaGivesWhatItsLinesGive) {
  TempDirectory dir;
  dir.folder("AREA");
  dir.folder("src");
  for (int i = 0; i < 60; ++i) {
    std::string name = (i % 3 == 0 ? "lower" : "UPPER") + std::to_string(i) +
                       (i % 3 == 0 ? ".zip" : ".ZIP");
    std::vector<ZipTestEntry> members = {{"README.TXT", "not a description\n"}};
    if (i % 7 != 0) {
      members.push_back({i % 5 == 0 ? "DESC.SDI" : "FILE_ID.DIZ",
                         "Archive " + std::to_string(i) + "\r\nsecond line\r\n"});
    }
    dir.write("AREA/" + name, zipArchive(members));
  }
  dir.write("AREA/LISTED.ZIP", zipArchive({{"FILE_ID.DIZ", "listed\r\n"}}));
  dir.write("AREA/DAMAGED.ZIP", "PK\x03\x04 not an archive at all");
  dir.write("AREA/README.TXT", "not an archive\r\n");
  dir.write("AREA/LONG NAME.ZIP", zipArchive({{"FILE_ID.DIZ", "unnamable\r\n"}}));
  dir.folder("AREA/FOLDER.ZIP");
  dir.write("src/FILE_ID.DIZ", "Made by a real archiver\r\n");
  struct Tool {
    const char* program;
    std::vector<std::string> arguments;
  };
  const Tool tools[] = {
      {"arj", {"a", "-i", "-y", dir.path() + "/AREA/TOOLS.ARJ", "FILE_ID.DIZ"}},
      {"jlha", {"a", dir.path() + "/AREA/UTILS.LZH", "FILE_ID.DIZ"}},
      {"arc", {"a", dir.path() + "/AREA/OLDIE.ARC", "FILE_ID.DIZ"}},
  };
  for (const Tool& tool : tools) {
    if (installed(tool.program)) {
      EXPECT_TRUE(runIn(dir.path() + "/src", tool.program, tool.arguments))
          << tool.program;
    }
  }
  expectSameRuns(dir, kListing, "mixed");
}

}  // namespace
}  // namespace korvane
