// The built-in DIR keeps what it found behind FILELIST.TMP as records, which the main
// loop takes without the text; korvane_text_directory reads the same FILELIST.TMP as
// text. Both must make the same run: the same console, listing and report, for the
// committed archives and a generated area of every kind of entry DIR can meet.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "e2e/builtin_area.h"
#include "e2e/e2e_support.h"
#include "support/hyp_writer.h"

namespace korvane::e2e {
namespace {

namespace fs = std::filesystem;

// The names listed beside kOldListing's LISTED.ZIP: a folder, files of 9 and of 13
// digits (whose line no longer has its date in the date columns), and half of the
// generated archives.
std::string listingOfTheArea() {
  std::string listing = kOldListing;
  for (const char* name : {"FOLDER.ZIP", "BIGLIST.ZIP", "HUGE.ZIP", "METHOD2.ARJ"}) {
    listing += entryLine(name, 1, "01-01-96", "Listed before");
  }
  for (int i = 0; i < 60; i += 2) {
    listing += entryLine("GEN" + std::to_string(i) + ".ZIP", 1, "01-01-96", "Listed");
  }
  return listing;
}

class DirectoryRecordsTest : public BuiltinArea {
 protected:
  struct Outcome {
    std::string console;
    int exitStatus = -1;
    std::string listing;
    std::string report;
  };

  void setTime(const std::string& relative, std::time_t when) const {
    timespec times[2] = {{when, 0}, {when, 0}};
    const std::string path = dir_.path() + "/" + relative;
    ASSERT_EQ(0, ::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW)) << path;
  }
  void sparse(const std::string& relative, off_t size) const {
    dir_.write(relative, "");
    ASSERT_EQ(0, ::truncate((dir_.path() + "/" + relative).c_str(), size)) << relative;
    dir_.setDate(relative, 1996, 1, 5);
  }

  void makeArea() {
    for (const auto& fixture : fs::directory_iterator(KORVANE_FIXTURES_DIR "/archives")) {
      const std::string name = fixture.path().filename().string();
      if (name == "README.md") continue;
      fs::copy_file(fixture.path(), dir_.path() + "/Files/" + name);
      dir_.setDate("Files/" + name, 1995, 6, 1);
    }
    make("DEFLATE.ZIP", {"zip", "-q", "-X", "-9"}, {"README.TXT"}, "Deflated\r\n2\r\n");
    make("STORED.ZIP", {"zip", "-q", "-X", "-0"}, {"README.TXT"}, "Stored DIZ\r\n");
    make("TOOLS.ARJ", kArj, {"README.TXT"}, "ARJ DIZ\r\n");
    make("OLDIE.ARC", kArc, {"README.TXT"}, "ARC DIZ\r\n");
    make("UTILS.LZH", kLha, {"README.TXT"}, "LZH DIZ\r\n");
    make("SDIONLY.ZIP", kZip, {"README.TXT"}, "Only an SDI\r\n", "DESC.SDI");
    make("NODESC.ZIP", kZip, {"README.TXT"});
    make("LISTED.ZIP", kZip, {"README.TXT"}, "Listed\r\n");
    make("lower.zip", kZip, {"README.TXT"}, "Spelt in lower case\r\n");
    make("Twin.zip", kZip, {"README.TXT"}, "The twin in mixed case\r\n");
    make("TWIN.ZIP", kZip, {"README.TXT"}, "The twin in capitals\r\n");
    make("FUTURE.ZIP", kZip, {"README.TXT"}, "From 2099\r\n");
    fs::copy_file(dir_.path() + "/Files/OLDIE.ARC", dir_.path() + "/Files/PAKKED.PAK");
    dir_.setDate("Files/PAKKED.PAK", 1995, 12, 31);
    dir_.write("Files/HYPER.HYP", hypArchive({{"ST", "FILE_ID.DIZ", "HYP DIZ\r\n"}}));
    dir_.setDate("Files/HYPER.HYP", 1996, 1, 5);
    // Many small archives, so that the look-ahead runs past its window.
    runTool({"python3", "-c",
             "import zipfile\n"
             "for i in range(60):\n"
             "  with zipfile.ZipFile('../Files/GEN%d.ZIP' % i, 'w') as z:\n"
             "    z.writestr('FILE_ID.DIZ', 'Generated %d\\r\\n' % i)\n"},
            dir_.path() + "/src");
    for (int i = 0; i < 60; ++i)
      dir_.setDate("Files/GEN" + std::to_string(i) + ".ZIP", 1997, 3, 1 + i % 28);
    // Entries that are no archive to import, or none DOS can show.
    dir_.folder("Files/SUB");
    dir_.folder("Files/FOLDER.ZIP");
    dir_.folder("Files/DIR.ARJ");
    dir_.write("Files/NOEXT", "no extension");
    dir_.write("Files/README.TXT", "not an archive\n");
    dir_.write("Files/Long Name.zip", "not a DOS name");
    dir_.write("Files/x.y.zip", "not a DOS name");
    ASSERT_EQ(0, ::mkfifo((dir_.path() + "/Files/PIPE.ZIP").c_str(), 0644));
    ASSERT_EQ(0, ::symlink("nowhere", (dir_.path() + "/Files/GONE.ZIP").c_str()));
    ASSERT_EQ(0, ::symlink("DEFLATE.ZIP", (dir_.path() + "/Files/LINK.ZIP").c_str()));
    ASSERT_EQ(0, ::symlink("SUB", (dir_.path() + "/Files/LDIR.LZH").c_str()));
    sparse("Files/BIG.TXT", 123456789);
    sparse("Files/BIGLIST.ZIP", 987654321);
    sparse("Files/HUGE.ZIP", 1234567890123);
    setTime("Files/LINK.ZIP", 0);
    dir_.setDate("Files/FUTURE.ZIP", 2099, 12, 31);
    for (const char* folder : {"Files/SUB", "Files/FOLDER.ZIP", "Files/DIR.ARJ"}) {
      dir_.setDate(folder, 1996, 2, 2);
    }
  }

  // One run of `program` on the area as made, its report's times left out.
  Outcome runOn(const std::string& program, Lines arguments, Lines environment) {
    dir_.write("Lists/Dir20", listingOfTheArea());
    fs::remove(dir_.path() + "/Lists/DIR20.BAK");
    const std::string report = dir_.path() + "/report.jsonl";
    fs::remove(report);
    Result result = runKorvane({.arguments = std::move(arguments),
                                .directory = dir_.path() + "/Work",
                                .environment = std::move(environment),
                                .program = program});
    Outcome outcome{result.console, result.exitStatus, dir_.read("Lists/Dir20"), ""};
    std::ifstream in(report);
    for (std::string line; std::getline(in, line);) {
      outcome.report += std::regex_replace(line, std::regex(", \"started\": .*"), "");
      outcome.report += "\n";
    }
    return outcome;
  }

  void expectSameRuns(Lines arguments, Lines environment) {
    Outcome records = runOn("", arguments, environment);
    Outcome text = runOn(KORVANE_TEXT_DIRECTORY_BINARY, arguments, environment);
    EXPECT_EQ(records.exitStatus, 0) << records.console;
    EXPECT_EQ(records.exitStatus, text.exitStatus);
    EXPECT_EQ(records.console, text.console);
    EXPECT_EQ(records.listing, text.listing);
    EXPECT_EQ(records.report, text.report);
    // The run did import: the area is not one that gives nothing either way.
    EXPECT_GT(records.listing.size(), listingOfTheArea().size() + 2000);
  }
};

// Without a report or -V, the lines that show no archive to import are passed over
// unlooked at.
TEST_F(DirectoryRecordsTest, RecordsAndTextMakeTheSameRun) {
  makeArea();
  expectSameRuns({"../Lists/Dir20", "../Files"}, {});
}

// With both, every file of the area has its record and the summary its counts.
TEST_F(DirectoryRecordsTest, RecordsAndTextMakeTheSameReportAndSummary) {
  makeArea();
  const std::string report = "KORVANE_REPORT=" + dir_.path() + "/report.jsonl";
  expectSameRuns({"../Lists/Dir20", "../Files", "-V"},
                 {report, "KORVANE_REPORT_LISTED=1"});
  const Outcome records = runOn("", {"../Lists/Dir20", "../Files", "-V"},
                                {report, "KORVANE_REPORT_LISTED=1"});
  for (
      const char* record : {
          R"({"file": "GEN0.ZIP", "outcome": "listed"})",
          R"({"file": "BIGLIST.ZIP", "outcome": "listed"})",
          R"({"file": "SUB", "outcome": "ignored", "reason": "not-a-regular-file"})",
          R"({"file": "PIPE.ZIP", "outcome": "ignored", "reason": "not-a-regular-file"})",
          R"({"file": "GONE.ZIP", "outcome": "ignored", "reason": "not-a-regular-file"})",
          R"({"file": "NOEXT", "outcome": "ignored", "reason": "not-an-archive"})",
          R"({"file": "BIG.TXT", "outcome": "ignored", "reason": "not-an-archive"})",
          R"({"file": "x.y.zip", "outcome": "ignored", "reason": "not-a-dos-name"})",
      }) {
    EXPECT_NE(records.report.find(record), std::string::npos) << record;
  }
  EXPECT_EQ(records.report.find("HUGE.ZIP"), std::string::npos);
  EXPECT_NE(records.report.find("\"outcome\": \"added\""), std::string::npos);
}

}  // namespace
}  // namespace korvane::e2e
