// The report of a run (KORVANE_REPORT) and the dry run (KORVANE_DRY_RUN), through whole
// runs of the program on an area with an archive or file of every outcome.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "e2e/builtin_area.h"
#include "e2e/e2e_support.h"
#include "e2e/fake_area.h"
#include "support/hyp_writer.h"

namespace korvane::e2e {
namespace {

// One record of the report, as far as the tests look: the file and what became of it.
struct Record {
  std::string file;
  std::string outcome;
  // Empty when the record has no such field, as the tests expect of added and listed files.
  std::string reason;
  // Unescaped when the record is read, unlike the other three. Its lines end in a bare line feed
  // where the listing has CR LF.
  std::string entry;
};

// Finds the first string value stored under the name and returns it with its escapes still in
// place. The result is empty both for a missing field and for one whose value is an empty string,
// number or object. The name goes into the pattern as it is, so it must hold no character special
// to a regex.
std::string field(const std::string& line, const std::string& name) {
  std::smatch match;
  // A value character is either neither quote nor backslash, or a backslash together with whatever
  // follows it. An escaped quote therefore does not end the value: from "entry": "a\"b" the whole
  // a\"b is captured, not just a and the backslash.
  std::regex pattern("\"" + name + "\": \"((?:[^\"\\\\]|\\\\.)*)\"");
  return std::regex_search(line, match, pattern) ? match[1].str() : "";
}

// "\\n" and "\\\"" back to what they stand for; the tests' entries hold no other escape.
std::string unescaped(std::string text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // The backslash and its follower are consumed as a pair, so an escaped backslash before an n
    // yields a backslash and the letter n, not a line feed. A lone backslash at the very end has
    // no follower and is copied as it is.
    if (text[i] == '\\' && i + 1 < text.size()) {
      ++i;
      out += text[i] == 'n' ? '\n' : text[i];
    } else {
      out += text[i];
    }
  }
  return out;
}

class ReportTest : public BuiltinArea {
 protected:
  // Lies beside Files and Lists, not in them, so the report is neither one of the files scanned
  // nor a change in the folder that the dry run test compares.
  std::string reportPath() const { return dir_.path() + "/report.jsonl"; }
  // Reads the file afresh on each call. A missing report gives no lines rather than an error, and
  // getline drops the line feeds, so a last line that was cut short looks the same here as a whole
  // one.
  std::vector<std::string> reportLines() const {
    std::ifstream in(reportPath());
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  // The records by file name, and the summary line.
  std::map<std::string, Record> records(std::string* summary = nullptr) const {
    std::map<std::string, Record> found;
    for (const std::string& line : reportLines()) {
      // Searching backwards from position 0 can match only at the start of the line, so an entry
      // that happens to contain this text is not mistaken for the summary.
      if (line.rfind("{\"summary\": ", 0) == 0) {
        if (summary != nullptr) *summary = line;
        continue;
      }
      Record r{field(line, "file"), field(line, "outcome"), field(line, "reason"),
               unescaped(field(line, "entry"))};
      // Without this check a duplicate would vanish, since the map keeps only the later record. It
      // is an EXPECT because an ASSERT cannot be used in a function that returns a value.
      EXPECT_EQ(found.count(r.file), 0u) << "a second record for " << r.file;
      found[r.file] = r;
    }
    return found;
  }
  // The second name is the one the program sees, so a fixture can be renamed on the way, as
  // METHOD4.ARJ is to M4.ARJ. copy_file throws if the fixture is missing or the target already
  // exists.
  void copyFixture(const std::string& fixture, const std::string& name) {
    std::filesystem::copy_file(KORVANE_FIXTURES_DIR "/archives/" + fixture,
                               dir_.path() + "/Files/" + name);
  }
  // An area with a file of every outcome but the tools' own.
  void makeAreaOfEveryOutcome() {
    // Has a usable description and is still expected as listed, so having something to add must
    // not outweigh being in the listing.
    make("LISTED.ZIP", kZip, {"README.TXT"}, "LISTED AGAIN\r\n");
    make("GOOD.ZIP", kZip, {"README.TXT"}, "GOOD TOOL 1.0\r\nDoes good things\r\n");
    make("SDI.ZIP", kZip, {"README.TXT"}, "FROM DESC.SDI\r\n", "DESC.SDI");
    make("NODESC.ZIP", kZip, {"README.TXT"});
    // A description file that is there but holds only blanks, as opposed to NODESC.ZIP, which has
    // none; the two have different reasons in the report.
    make("BLANK.ZIP", kZip, {"README.TXT"}, "   \r\n\t\r\n");
    // The description is ordinary; it is the name, starting with a percent sign, that sets this
    // archive apart from GOOD.ZIP.
    make("%A.ZIP", kZip, {"README.TXT"}, "PERCENT\r\n");
    copyFixture("CRYPT.ZIP", "CRYPT.ZIP");
    copyFixture("METHOD4.ARJ", "M4.ARJ");
    dir_.write("Files/BADSUM.HYP",
               hypArchive({{"ST", "FILE_ID.DIZ", "DAMAGED\r\n", 0, 0x20, true}}));
    dir_.write("Files/PACKED.HYP",
               hypArchive({{"HP", "FILE_ID.DIZ", "\x01\x02\x03", 9}}));
    dir_.write("Files/README.TXT", "not an archive\n");
    dir_.write("Files/Long Name Archive.zip", "not even looked at\n");
    // A folder with an archive's name: the extension alone must not make it an archive.
    dir_.folder("Files/X.ZIP");
  }
  Result runWithReport(Lines environment = {}, Lines arguments = {}) {
    environment.push_back("KORVANE_REPORT=" + reportPath());
    // An empty list stands for the usual two arguments, so a run without any arguments cannot be
    // asked for through this helper.
    if (arguments.empty()) arguments = {"../Lists/Dir20", "../Files"};
    return run(std::move(arguments), std::move(environment));
  }
};

TEST_F(ReportTest, EveryFileOfTheAreaHasOneRecordWithItsOutcomeAndReason) {
  makeAreaOfEveryOutcome();
  // No outside archiver at all: what the readers inside cannot take has none to try.
  Result result =
      runWithReport({"KORVANE_REPORT_LISTED=1", "PATH=" + dir_.path() + "/none"});
  EXPECT_EQ(result.exitStatus, 0) << result.console;
  std::string summary;
  std::map<std::string, Record> found = records(&summary);
  const std::map<std::string, std::string> expected = {
      {"LISTED.ZIP", "listed"},
      {"GOOD.ZIP", "added"},
      {"SDI.ZIP", "added"},
      {"NODESC.ZIP", "skipped no-description"},
      {"BLANK.ZIP", "skipped empty-description"},
      {"%A.ZIP", "skipped listing-code"},
      {"CRYPT.ZIP", "skipped encrypted"},
      {"M4.ARJ", "skipped tool-missing"},
      {"BADSUM.HYP", "skipped damaged"},
      {"PACKED.HYP", "skipped unsupported-method"},
      {"README.TXT", "ignored not-an-archive"},
      {"Long Name Archive.zip", "ignored not-a-dos-name"},
      {"X.ZIP", "ignored not-a-regular-file"},
  };
  std::map<std::string, std::string> got;
  for (const auto& [file, r] : found) {
    // A file without a reason compares as its bare outcome, so the map below also demands that
    // added and listed records carry none. The summary still counts the listed file, under
    // "in-listing".
    got[file] = r.reason.empty() ? r.outcome : r.outcome + " " + r.reason;
  }
  // Comparing whole maps catches a file with no record and a record for an unexpected file, as
  // well as a wrong outcome.
  EXPECT_EQ(got, expected);
  // What the added records say is what the listing gained, byte for byte.
  std::string added = found["GOOD.ZIP"].entry + found["SDI.ZIP"].entry;
  // New entries are expected after the old text, so cutting off its length leaves what this run
  // appended. The records above are joined in the same order, GOOD.ZIP before SDI.ZIP, or the
  // texts would differ.
  std::string gained = dir_.read("Lists/Dir20").substr(kOldListing.size());
  std::string gainedWithLineFeeds = std::regex_replace(gained, std::regex("\r\n"), "\n");
  EXPECT_EQ(added, gainedWithLineFeeds);
  // The counts add up to the 13 files expected above: 2 added, 3 ignored, 1 listed and 7 skipped.
  // Added files are counted by the description file that was used, the others by reason.
  EXPECT_NE(summary.find(R"("listing_changed": true, "entries_added": 2, "counts": )"
                         R"({"added": {"DESC.SDI": 1, "FILE_ID.DIZ": 1}, )"
                         R"("ignored": {"not-a-dos-name": 1, "not-a-regular-file": 1, )"
                         R"("not-an-archive": 1}, "listed": {"in-listing": 1}, )"
                         R"("skipped": {"damaged": 1, "empty-description": 1, )"
                         R"("encrypted": 1, "listing-code": 1, "no-description": 1, )"
                         R"("tool-missing": 1, "unsupported-method": 1}}, )"
                         R"("exit_status": 0, "exit_reason": {"kind": "ok")"),
            std::string::npos)
      << summary;
}

// The outcomes that depend on the outside archivers: one that hangs past the time
// limit, and a member stored under a name that climbs out of the archive, which the
// readers inside take under its plain name.
TEST_F(ReportTest, AHangingArchiverAndAClimbingMemberName) {
  copyFixture("IMPLODE.ZIP", "IMPLODE.ZIP");
  // The full path to sleep is needed because the run's PATH holds only this bin folder. With exec
  // the sleep takes over the script's process instead of becoming a child of it.
  dir_.writeProgram("bin/unzip", "#!/bin/sh\nexec /bin/sleep 600\n");
  // Python's zipfile stores the member name as given, with the climbing part. The doubled
  // backslashes leave the CR LF escapes for Python to interpret.
  runTool({"python3", "-c",
           "import zipfile; z = zipfile.ZipFile('../Files/CLIMB.ZIP', 'w'); "
           "z.writestr('../FILE_ID.DIZ', 'CLIMBER\\r\\n'); z.close()"},
          dir_.path() + "/src");
  // The only unzip on this PATH hangs, so CLIMB.ZIP can be added only if the program reads it
  // without that tool.
  Result result =
      runWithReport({"PATH=" + dir_.path() + "/bin", "KORVANE_TOOL_TIME_LIMIT=1"});
  EXPECT_EQ(result.exitStatus, 0) << result.console;
  std::map<std::string, Record> found = records();
  EXPECT_EQ(found["IMPLODE.ZIP"].outcome + " " + found["IMPLODE.ZIP"].reason,
            "skipped tool-timed-out");
  EXPECT_EQ(found["CLIMB.ZIP"].outcome, "added");
  EXPECT_NE(found["CLIMB.ZIP"].entry.find("CLIMBER"), std::string::npos);
}

TEST_F(ReportTest, WithoutVerboseTheConsoleIsTheSameWithAReport) {
  makeAreaOfEveryOutcome();
  // Copied before either run, because the first run changes its listing; the second must start
  // from the same state for the consoles to be comparable.
  ScratchDir copy;
  std::filesystem::copy(dir_.path(), copy.path(),
                        std::filesystem::copy_options::recursive);
  Result plain = run({"../Lists/Dir20", "../Files"});
  Result reported = runKorvane({.arguments = {"../Lists/Dir20", "../Files"},
                                .directory = copy.path() + "/Work",
                                .environment = {"KORVANE_REPORT=" + copy.path() + "/r"}});
  EXPECT_EQ(reported.console, plain.console);
  EXPECT_EQ(reported.exitStatus, plain.exitStatus);
}

TEST_F(ReportTest, ADryRunChangesNothingAndAddsWhatTheRealRunThenAdds) {
  make("GOOD.ZIP", kZip, {"README.TXT"}, "GOOD TOOL 1.0\r\n");
  make("MORE.ZIP", kZip, {"README.TXT"}, "MORE TOOLS\r\n");
  // Planted so that the checks below notice a dry run that overwrites or removes a scratch file
  // already there.
  dir_.write("Lists/Dir20.TMP", "an interrupted run's scratch output\r\n");
  const std::string listing = dir_.path() + "/Lists/Dir20";
  struct stat before {};
  ASSERT_EQ(::stat(listing.c_str(), &before), 0);
  const std::vector<std::string> filesBefore = dir_.list("Lists");

  Result dry = runWithReport({"KORVANE_DRY_RUN=1"});
  EXPECT_EQ(dry.exitStatus, 0) << dry.console;
  EXPECT_NE(
      dry.console.find("Dry run: 2 entries would be added; the listing is unchanged..."),
      std::string::npos)
      << dry.console;
  EXPECT_EQ(dry.console.find("Making Backup"), std::string::npos) << dry.console;
  struct stat after {};
  ASSERT_EQ(::stat(listing.c_str(), &after), 0);
  EXPECT_EQ(dir_.read("Lists/Dir20"), kOldListing);
  EXPECT_EQ(after.st_mode, before.st_mode);
  EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
  EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
  // The change time also moves when a file's mode or times are set, so it reveals a rewrite that
  // put the old modification time back.
  EXPECT_EQ(after.st_ctim.tv_sec, before.st_ctim.tv_sec);
  EXPECT_EQ(after.st_ctim.tv_nsec, before.st_ctim.tv_nsec);
  EXPECT_EQ(dir_.list("Lists"), filesBefore);
  EXPECT_EQ(dir_.read("Lists/Dir20.TMP"), "an interrupted run's scratch output\r\n");
  // Read now, because the report is removed before the real run writes to the same path.
  std::map<std::string, Record> dryRecords = records();

  std::filesystem::remove(reportPath());
  std::filesystem::remove(dir_.path() + "/Lists/Dir20.TMP");
  Result real = runWithReport();
  EXPECT_EQ(real.exitStatus, 0) << real.console;
  std::map<std::string, Record> realRecords = records();
  ASSERT_EQ(dryRecords.size(), 2u);
  for (const auto& [file, r] : realRecords) {
    // Indexing with a name the dry run did not report creates a blank record, which then fails
    // this comparison.
    EXPECT_EQ(dryRecords[file].outcome, r.outcome) << file;
    EXPECT_EQ(dryRecords[file].entry, r.entry) << file;
  }
}

// What a killed run left is swept by a real run, never by a dry run.
TEST_F(ReportTest, ADryRunSweepsNothingThatAKilledRunLeft) {
  copyFixture("IMPLODE.ZIP", "IMPLODE.ZIP");  // an outside archiver reads it
  dir_.folder("tmp/korvane-1-0123456789abcdef");
  dir_.write("tmp/korvane-1-0123456789abcdef/.korvane-live", "");
  // Points the temporary folder into the scratch area, so the planted leftover is what a sweep
  // would find.
  const Lines environment = {"TMPDIR=" + dir_.path() + "/tmp"};
  // The dry run has to come first: the real run is expected to remove the folder whose survival is
  // checked here.
  Result dry = run({"../Lists/Dir20", "../Files"}, {environment[0], "KORVANE_DRY_RUN=1"});
  EXPECT_EQ(dry.exitStatus, 0) << dry.console;
  EXPECT_TRUE(dir_.exists("tmp/korvane-1-0123456789abcdef"));
  Result real = run({"../Lists/Dir20", "../Files"}, environment);
  EXPECT_EQ(real.exitStatus, 0) << real.console;
  EXPECT_FALSE(dir_.exists("tmp/korvane-1-0123456789abcdef"));
}

TEST_F(ReportTest, BadSettingsAndReportPathsStopTheRunBeforeItDoesAnything) {
  make("GOOD.ZIP", kZip, {"README.TXT"}, "GOOD TOOL 1.0\r\n");
  dir_.folder("adir");
  dir_.write("afile", "x");
  // The link itself exists but its target lies in a folder that does not, so opening it cannot
  // create the file and fails with "No such file or directory".
  ASSERT_EQ(::symlink((dir_.path() + "/nowhere/r").c_str(),
                      (dir_.path() + "/dangling").c_str()),
            0);
  const struct {
    std::string setting;
    std::string said;
  } cases[] = {
      {"KORVANE_DRY_RUN=yes", "KORVANE_DRY_RUN must be 0 or 1, not \"yes\""},
      {"KORVANE_REPORT_LISTED=2", "KORVANE_REPORT_LISTED must be 0 or 1, not \"2\""},
      {"KORVANE_REPORT=" + dir_.path() + "/adir",
       "opening the report " + dir_.path() + "/adir: Is a directory"},
      {"KORVANE_REPORT=" + dir_.path() + "/afile/r",
       "opening the report " + dir_.path() + "/afile/r: Not a directory"},
      {"KORVANE_REPORT=" + dir_.path() + "/dangling",
       "opening the report " + dir_.path() + "/dangling: No such file or directory"},
  };
  for (const auto& c : cases) {
    Result result = run({"../Lists/Dir20", "../Files"}, {c.setting});
    EXPECT_EQ(result.exitStatus, 1) << c.setting << "\n" << result.console;
    // The CR LF is part of the search, so nothing may follow the message on its line.
    EXPECT_NE(result.console.find(c.said + "\r\n"), std::string::npos)
        << c.setting << "\n"
        << result.console;
    EXPECT_EQ(dir_.read("Lists/Dir20"), kOldListing) << c.setting;
    // A missing backup shows that the run stopped before it began work on the listing. The cases
    // share one area, so a change made by one would also show in those after it.
    EXPECT_FALSE(dir_.exists("Lists/Dir20.BAK")) << c.setting;
  }
}

TEST_F(ReportTest, AFifoWithoutAReaderFailsTheOpenInsteadOfHanging) {
  make("GOOD.ZIP", kZip, {"README.TXT"}, "GOOD TOOL 1.0\r\n");
  const std::string fifo = dir_.path() + "/fifo";
  // Opening a FIFO for writing normally blocks until a reader appears; a nonblocking open fails at
  // once instead.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  Result result = run({"../Lists/Dir20", "../Files"}, {"KORVANE_REPORT=" + fifo});
  EXPECT_EQ(result.exitStatus, 1) << result.console;
  EXPECT_NE(result.console.find("no process reads this FIFO"), std::string::npos)
      << result.console;
}

TEST_F(ReportTest, ARunThatOnlyShowsTheUsageWritesNoReport) {
  // One argument is too few for a run. The setting is valid, yet not even an empty report may be
  // left behind.
  Result result = run({"../Lists/Dir20"}, {"KORVANE_REPORT=" + reportPath()});
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_FALSE(dir_.exists("report.jsonl"));
}

// A report on a disk that fills up ends the run as a fatal error, the listing as it was,
// and the report holds whole lines only.
TEST_F(ReportTest, AReportThatFillsTheDiskEndsTheRunWithWholeLinesLeft) {
  for (int i = 0; i < 8; ++i) {
    make("GOOD" + std::to_string(i) + ".ZIP", kZip, {"README.TXT"}, "GOOD TOOL 1.0\r\n");
  }
  // Room for the listing's files and a few records, not for all of them.
  const std::string filler = "{\"filler\": \"" + std::string(1800, 'x') + "\"}\n";
  dir_.write("report.jsonl", filler);
  Result result = runKorvane({.arguments = {"../Lists/Dir20", "../Files"},
                              .directory = dir_.path() + "/Work",
                              .environment = {"KORVANE_REPORT=" + reportPath()},
                              .fileSizeLimit = 2600});
  EXPECT_EQ(result.exitStatus, 2) << result.console;
  EXPECT_NE(result.console.find("writing the report"), std::string::npos)
      << result.console;
  EXPECT_EQ(dir_.read("Lists/Dir20"), kOldListing);
  const std::string report = dir_.read("report.jsonl");
  ASSERT_FALSE(report.empty());
  // Checked on the raw text, because reportLines drops the line feed and could not tell that the
  // last one is missing.
  EXPECT_EQ(report.back(), '\n');
  for (const std::string& line : reportLines()) {
    EXPECT_EQ(line.front(), '{') << line;
    EXPECT_EQ(line.back(), '}') << line;
  }
}

// An interrupt leaves the record prepared for it as the last line; a kill leaves none,
// and whole lines before it, which jq reads.
TEST_F(ReportTest, ARunCutShortLeavesWholeLinesAndAnInterruptItsRecord) {
  make("GOOD.ZIP", kZip, {"README.TXT"}, "GOOD TOOL 1.0\r\n");
  // The ARC comes after the ZIP: its archiver says when it runs and never ends.
  dir_.write("Files/M.ARC", "not read");
  const std::string mark = dir_.path() + "/tool-started";
  // The script creates the mark file before it sleeps, and the signal is sent once that file
  // exists. The interrupt thus falls while the archiver is running, with GOOD.ZIP already dealt
  // with.
  dir_.writeProgram("bin/nomarch", "#!/bin/sh\n: > " + mark + "\nexec sleep 600\n");
  for (int sig : {SIGTERM, SIGKILL}) {
    // A mark left from the first round would set off the second signal before the archiver had
    // started.
    std::filesystem::remove(mark);
    std::filesystem::remove(reportPath());
    Result result = runKorvane(
        {.arguments = {"../Lists/Dir20", "../Files"},
         .directory = dir_.path() + "/Work",
         .environment = {"KORVANE_REPORT=" + reportPath(),
                         pathFirst(dir_.path() + "/bin"), "KORVANE_TOOL_TIME_LIMIT=20"},
         .interruptSignal = sig,
         .interruptWhenExists = mark});
    // 128 + 15 = 143 for SIGTERM and 128 + 9 = 137 for SIGKILL.
    EXPECT_EQ(result.exitStatus, 128 + sig) << result.console;
    EXPECT_EQ(dir_.read("Lists/Dir20"), kOldListing);
    std::vector<std::string> lines = reportLines();
    ASSERT_FALSE(lines.empty()) << sig;
    EXPECT_NE(lines.front().find(R"("file": "GOOD.ZIP", "outcome": "added")"),
              std::string::npos)
        << lines.front();
    runTool({"jq", "-e", ".", reportPath()}, dir_.path());
    // SIGKILL cannot be caught, so no summary can be written: the record of GOOD.ZIP stands alone,
    // and M.ARC has none because its archiver never finished.
    if (sig == SIGKILL) {
      EXPECT_EQ(lines.size(), 1u) << lines.back();
      continue;
    }
    // Only the SIGTERM round gets here, which is why 143 and signal 15 can be written out.
    // regex_match must cover the whole line, so a summary with anything missing at its end fails.
    EXPECT_TRUE(std::regex_match(
        lines.back(),
        std::regex(R"(\{"summary": \{"schema": 1, .*"exit_status": 143, )"
                   R"("exit_reason": \{"kind": "signal", "message": "ended by )"
                   R"(signal 15"\}, "started": "[^"]+"\}\})")))
        << lines.back();
  }
}

TEST_F(ReportTest, AfterEscTheSummarySaysSoAndTheListingIsUnchanged) {
  make("GOOD.ZIP", kZip, {"README.TXT"}, "GOOD TOOL 1.0\r\n");
  Result result = runKorvane({.arguments = {"../Lists/Dir20", "../Files"},
                              .directory = dir_.path() + "/Work",
                              .environment = {"KORVANE_REPORT=" + reportPath()},
                              .keys = "\x1b"});
  EXPECT_EQ(result.exitStatus, 3) << result.console;
  std::string summary;
  // Called for the summary alone; the records are not looked at. GOOD.ZIP could have been added,
  // so the zero below is due to the Esc key.
  records(&summary);
  EXPECT_NE(summary.find(R"("listing_changed": false, "entries_added": 0, )"),
            std::string::npos)
      << summary;
  EXPECT_NE(summary.find(R"("exit_status": 3, "exit_reason": {"kind": "esc", )"),
            std::string::npos)
      << summary;
  EXPECT_EQ(dir_.read("Lists/Dir20"), kOldListing);
}

// With COMSPEC the program knows only whether a description file appeared, and whether
// the line ran out of its time; DIR's heading and summary are no files.
TEST(ComspecReportTest, NoDescriptionAndTimedOutAreWhatAnOutsideInterpreterTells) {
  FakeArea area;
  area.writeListing("LISTED.ZIP        201  12-01-96  Already listed\r\n");
  area.setDirectory({" Volume in drive D is FILES", " Directory of D:\\DL20", "",
                     plainDirLine("DEMO", "ZIP", "123456", "01-05-96"),
                     plainDirLine("NONE", "ZIP", "1000", "01-05-96"),
                     plainDirLine("HANG", "ARJ", "870", "12-31-95"),
                     plainDirLine("README", "TXT", "12", "12-31-95"),
                     "        4 file(s)        124,326 bytes"});
  // Only DEMO.ZIP is given a description, so NONE.ZIP runs through without one appearing.
  area.addDescription("DEMO.ZIP", "FILE_ID.DIZ", "DEMO TOOL 1.0\r\n");
  const std::string report = area.dir().path() + "/report.jsonl";
  // The hang is tied to the complete command line for HANG.ARJ, so a change in how the program
  // words that command must be made here too.
  Result result =
      area.run({"C:\\PCB\\MAIN\\DIR20", "D:\\DL20"}, "",
               {"KORVANE_REPORT=" + report, "KORVANE_TOOL_TIME_LIMIT=1",
                "FAKE_HANG_ON=ARJ E D:\\DL20\\HANG.ARJ FILE_ID.DIZ DESC.SDI >NUL"});
  EXPECT_EQ(result.exitStatus, 0) << result.console;
  std::ifstream in(report);
  std::vector<std::string> outcomes;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("{\"summary\": ", 0) == 0) continue;
    std::string reason = field(line, "reason");
    outcomes.push_back(field(line, "file") + " " + field(line, "outcome") +
                       (reason.empty() ? "" : " " + reason));
  }
  // A vector, unlike the map in the other tests, also fixes the order, which is that of the
  // directory lines. Exactly four elements means that the heading and the file count line produced
  // no record.
  EXPECT_EQ(outcomes,
            (std::vector<std::string>{"DEMO.ZIP added", "NONE.ZIP skipped no-description",
                                      "HANG.ARJ skipped tool-timed-out",
                                      "README.TXT ignored not-an-archive"}));
}

}  // namespace
}  // namespace korvane::e2e
