#include "platform/extract/extractor_chain.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/base/memory_files.h"
#include "platform/extract/formats/lzh_header_reader.h"
#include "platform/extract/formats/zip_directory.h"
#include "support/arc_writer.h"
#include "support/archive_test_support.h"
#include "support/lzh_writer.h"
#include "support/zoo_writer.h"

namespace korvane {
namespace {

using std::chrono::milliseconds;

constexpr std::uint32_t kTextCrc = 0x9bd160fa;  // the 15,498-byte text member
constexpr std::uint32_t kExeCrc = 0xcfb109c8;   // the 45,056-byte program member

// Gives each test a work folder with an empty target for the extracted files and a separate folder
// that TMPDIR points to. Tests that loop over cases call clearTarget between them.
class ArchiveExtractionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Private directories of the tools go here, so that the test sees them all go.
    ::setenv("TMPDIR", scratch_.c_str(), 1);
  }
  void TearDown() override {
    ::unsetenv("TMPDIR");
    EXPECT_EQ("", contentsOf(scratch_)) << "a private directory was left behind";
  }

  // Removes and recreates the target, so that a file extracted for one case cannot pass for the
  // result of the next.
  void clearTarget() {
    std::filesystem::remove_all(target_);
    std::filesystem::create_directories(target_);
  }

  // Has to stay first: target_ and scratch_ are folders made through it, and members are
  // initialised in the order they are declared.
  TempDirectory work_;
  std::string target_ = work_.folder("target");
  std::string scratch_ = work_.folder("tmp");
};

// The committed archives of the old methods, and what each yields.
struct OldMethodCase {
  // Picks the chain; the archive's own name does not.
  const char* command;
  const char* fixture;
  const char* copiedAs;  // the name the archive gets, for a renamed copy
  std::string fileId;
  std::string desc;
};

// Contents are compared as a summary of size and CRC, and "-" stands for a member that was not
// written. The ARC fixtures appear twice, the second time copied under a PAK name, to send the
// same bytes through the PAK chain. CRYPT.ZIP must yield nothing.
std::vector<OldMethodCase> oldMethodCases() {
  const std::string text = summary(15498, kTextCrc);
  const std::string exe = summary(45056, kExeCrc);
  return {
      {"PKUNZIP -O", "SHRINK.ZIP", "SHRINK.ZIP", text, "-"},
      {"PKUNZIP -O", "IMPLODE.ZIP", "IMPLODE.ZIP", text, "-"},
      {"PKUNZIP -O", "DEFL64.ZIP", "DEFL64.ZIP", exe, "-"},
      {"PKUNZIP -O", "BZIP2.ZIP", "BZIP2.ZIP", text, "-"},
      {"PKUNZIP -O", "REDUCE1.ZIP", "REDUCE1.ZIP", exe, text},
      {"PKUNZIP -O", "REDUCE4.ZIP", "REDUCE4.ZIP", exe, "-"},
      {"PKUNZIP -O", "CRYPT.ZIP", "CRYPT.ZIP", "-", "-"},
      {"PKUNPAK -R", "UNCOMPRE.ARC", "UNCOMPRE.ARC", text, "-"},
      {"PKUNPAK -R", "SQUEEZED.ARC", "SQUEEZED.ARC", text, "-"},
      {"PKUNPAK -R", "CRUNCHED.ARC", "CRUNCHED.ARC", text, "-"},
      {"PKUNPAK -R", "SQUASHED.ARC", "SQUASHED.ARC", text, "-"},
      {"PAK E", "UNCOMPRE.ARC", "UNCOMPRE.PAK", text, "-"},
      {"PAK E", "SQUEEZED.ARC", "SQUEEZED.PAK", text, "-"},
      {"PAK E", "CRUNCHED.ARC", "CRUNCHED.PAK", text, "-"},
      {"PAK E", "SQUASHED.ARC", "SQUASHED.PAK", text, "-"},
      {"ARJ E", "STORE.ARJ", "STORE.ARJ", text, "-"},
      {"ARJ E", "METHOD1.ARJ", "METHOD1.ARJ", text, "-"},
      {"ARJ E", "METHOD2.ARJ", "METHOD2.ARJ", text, "-"},
      {"ARJ E", "METHOD3.ARJ", "METHOD3.ARJ", text, "-"},
      {"ARJ E", "METHOD4.ARJ", "METHOD4.ARJ", text, "-"},
      {"ZOO E", "STORED.ZOO", "STORED.ZOO", summary(39, 0x850ae79b), "-"},
  };
}

// The real tools on the committed archives of the old methods.
TEST_F(ArchiveExtractionTest, EveryOldMethodYieldsItsDescription) {
  const std::vector<OldMethodCase> cases = oldMethodCases();
  // One chain object serves all the cases, so anything it carried over from one archive to the
  // next would show in the results.
  ExtractorChain extractor;
  for (const auto& c : cases) {
    clearTarget();
    std::string archive = work_.file(c.copiedAs);
    std::filesystem::copy_file(fixture(c.fixture), archive,
                               std::filesystem::copy_options::overwrite_existing);
    extractor.extract(c.command, archive, {"FILE_ID.DIZ", "DESC.SDI"}, target_);
    EXPECT_EQ(c.fileId, summary(target_ + "/FILE_ID.DIZ")) << c.copiedAs;
    EXPECT_EQ(c.desc, summary(target_ + "/DESC.SDI")) << c.copiedAs;
  }
}

// What a worker read ahead, the tools going on where the readers stopped, gives what
// the extraction would have given anyway, into a directory or into memory; an archive
// replaced or rewritten after it was read ahead is read again.
TEST_F(ArchiveExtractionTest, WhatIsReadAheadIsWhatTheExtractionGives) {
  ExtractorChain extractor(environmentToolLocator(), kToolTimeLimit, 2);
  auto extractAfterReadingAhead = [&](const char* command, const std::string& archive,
                                      const MemberTarget& target) {
    // Reads ahead with the same command, archive and names as the extraction that follows. Waiting
    // in between makes the outcome certain: without it the extraction could arrive before the
    // worker had finished.
    extractor.prefetch(command, archive, {"FILE_ID.DIZ", "DESC.SDI"});
    extractor.waitForReadAhead();
    return extractor.extractRecorded(command, archive, {"FILE_ID.DIZ", "DESC.SDI"},
                                     target);
  };
  auto summaryIn = [](const std::string* bytes) {
    return bytes == nullptr ? std::string("-") : summaryOf(*bytes);
  };
  for (const OldMethodCase& c : oldMethodCases()) {
    std::string archive = work_.file(c.copiedAs);
    std::filesystem::copy_file(fixture(c.fixture), archive,
                               std::filesystem::copy_options::overwrite_existing);
    // Reading ahead can only be expected when the first step of the chain is a reader inside the
    // process. The other chains must report false here and still extract the same files.
    bool readFirst =
        InProcessReaders::reads(chainDefinitionFor(c.command)->steps[0].kind);
    clearTarget();
    ExtractionRecord record = extractAfterReadingAhead(c.command, archive, target_);
    EXPECT_EQ(record.readAhead, readFirst) << c.copiedAs;
    EXPECT_EQ(c.fileId, summary(target_ + "/FILE_ID.DIZ")) << c.copiedAs;
    EXPECT_EQ(c.desc, summary(target_ + "/DESC.SDI")) << c.copiedAs;
    MemoryFiles memory;
    // The archive is read ahead a second time, since a result is used up by the extraction that
    // takes it, and now goes to memory instead of a directory.
    record = extractAfterReadingAhead(c.command, archive, memory);
    EXPECT_EQ(record.readAhead, readFirst) << c.copiedAs;
    EXPECT_EQ(c.fileId, summaryIn(memory.find("FILE_ID.DIZ"))) << c.copiedAs;
    EXPECT_EQ(c.desc, summaryIn(memory.find("DESC.SDI"))) << c.copiedAs;
  }

  // The archive begins as BZIP2.ZIP, whose FILE_ID.DIZ is the text member. Both later contents
  // hold the program member under that name, so text appearing after the first change would be a
  // stale reading.
  const std::string archive = work_.file("LATER.ZIP");
  std::filesystem::copy_file(fixture("BZIP2.ZIP"), archive);
  const std::string replacement = work_.file("OTHER.ZIP");
  std::filesystem::copy_file(fixture("REDUCE1.ZIP"), replacement);
  const std::string exe = summary(45056, kExeCrc);
  // In the second change FILE_ID.DIZ stays the same, and DESC.SDI tells the two apart: REDUCE1.ZIP
  // has it and REDUCE4.ZIP does not. The changes run in this order on one archive, each starting
  // from what the last one left.
  struct Change {
    const char* what;
    std::function<void()> change;
    std::string desc;  // what the archive now holds
  } changes[] = {
      {"replaced", [&] { std::filesystem::rename(replacement, archive); },
       summary(15498, kTextCrc)},
      {"rewritten", [&] { writeFile(archive, readFile(fixture("REDUCE4.ZIP"))); }, "-"},
  };
  for (const Change& c : changes) {
    extractor.prefetch("PKUNZIP -O", archive, {"FILE_ID.DIZ", "DESC.SDI"});
    extractor.waitForReadAhead();
    // The change comes after the wait, so what was read ahead certainly belongs to the earlier
    // contents and has to be discarded.
    c.change();
    clearTarget();
    ExtractionRecord record = extractor.extractRecorded(
        "PKUNZIP -O", archive, {"FILE_ID.DIZ", "DESC.SDI"}, target_);
    EXPECT_FALSE(record.readAhead) << c.what;
    EXPECT_EQ(exe, summary(target_ + "/FILE_ID.DIZ")) << c.what;
    EXPECT_EQ(c.desc, summary(target_ + "/DESC.SDI")) << c.what;
  }
}

// What the caller found at the path when it resolved it stands for the chain's own
// look: a read-ahead of the same file is used without one, and an archive replaced,
// rewritten or grown after it was read ahead is read again.
TEST_F(ArchiveExtractionTest, AReadAheadIsComparedWithWhatTheCallerFound) {
  ExtractorChain extractor(environmentToolLocator(), kToolTimeLimit, 2);
  const std::string archive = work_.file("FOUND.ZIP");
  const std::string replacement = work_.file("OTHER.ZIP");
  const std::string exe = summary(45056, kExeCrc);
  const std::string text = summary(15498, kTextCrc);
  struct Change {
    const char* what;
    std::function<void()> change;
    bool readAhead;      // whether what was read ahead is still the archive
    std::string fileId;  // what the archive now holds
    std::string desc;
  } changes[] = {
      {"unchanged", [] {}, true, text, "-"},
      {"replaced", [&] { std::filesystem::rename(replacement, archive); }, false, exe,
       text},
      {"rewritten", [&] { writeFile(archive, readFile(fixture("REDUCE4.ZIP"))); }, false,
       exe, "-"},
      {"grown", [&] { std::ofstream(archive, std::ios::app) << "appended"; }, false, text,
       "-"},
  };
  for (const Change& c : changes) {
    std::filesystem::copy_file(fixture("BZIP2.ZIP"), archive,
                               std::filesystem::copy_options::overwrite_existing);
    std::filesystem::copy_file(fixture("REDUCE1.ZIP"), replacement,
                               std::filesystem::copy_options::overwrite_existing);
    extractor.prefetch("PKUNZIP -O", archive, {"FILE_ID.DIZ", "DESC.SDI"});
    extractor.waitForReadAhead();
    c.change();
    struct stat found {};
    ASSERT_EQ(0, ::lstat(archive.c_str(), &found)) << c.what;
    FileIdentity identity = FileIdentity::of(found);
    clearTarget();
    ExtractionRecord record = extractor.extractRecorded(
        "PKUNZIP -O", archive, {"FILE_ID.DIZ", "DESC.SDI"}, target_, &identity);
    EXPECT_EQ(record.readAhead, c.readAhead) << c.what;
    EXPECT_EQ(c.fileId, summary(target_ + "/FILE_ID.DIZ")) << c.what;
    EXPECT_EQ(c.desc, summary(target_ + "/DESC.SDI")) << c.what;
    ASSERT_TRUE(record.read.has_value()) << c.what;
    EXPECT_EQ(record.read->size, static_cast<std::uint64_t>(found.st_size)) << c.what;
  }
}

// Archives made now with the real archivers, read through their chains.
TEST_F(ArchiveExtractionTest, ArchivesOfTheRealToolsYieldTheirDescriptions) {
  // A missing archiver fails the test instead of skipping it.
  for (const char* tool : {"zip", "arj", "arc", "jlha"})
    ASSERT_TRUE(installed(tool)) << tool;
  std::string source = work_.folder("src");
  std::filesystem::create_directories(source + "/DOCS");
  // Three hundred similar lines give the archivers something to compress. README.TXT is not a
  // wanted name and must not reach the target.
  std::string readme;
  for (int i = 0; i < 300; ++i) readme += "Read me, line " + std::to_string(i) + "\r\n";
  writeFile(source + "/README.TXT", readme);
  // The names are stored in small letters and, for DESC.SDI, inside a folder. The extraction has
  // to match them regardless of case, by the last part of the path, and write them under the
  // wanted names directly in the target.
  writeFile(source + "/file_id.diz", "Lower-case description\r\n");
  writeFile(source + "/DOCS/DESC.SDI", "From a folder\r\n");
  const struct {
    const char* command;
    const char* archive;
    const char* program;
    std::vector<std::string> arguments;  // the archive is put in at "@"
    const char* written;
  } cases[] = {
      {"PKUNZIP -O",
       "DEFLATE.ZIP",
       "zip",
       {"-q", "-9", "@", "README.TXT", "file_id.diz", "DOCS/DESC.SDI"},
       "DESC.SDI FILE_ID.DIZ"},
      {"PKUNZIP -O",
       "STORED.ZIP",
       "zip",
       {"-q", "-0", "@", "file_id.diz", "DOCS/DESC.SDI"},
       "DESC.SDI FILE_ID.DIZ"},
      {"ARJ E",
       "TEST.ARJ",
       "arj",
       {"a", "-y", "@", "README.TXT", "file_id.diz", "DOCS/DESC.SDI"},
       "DESC.SDI FILE_ID.DIZ"},
      {"PKUNPAK -R",
       "TEST.ARC",
       "arc",
       {"a", "@", "README.TXT", "file_id.diz"},
       "FILE_ID.DIZ"},
      {"PAK E",
       "TEST.PAK",
       "arc",
       {"a", "@", "README.TXT", "file_id.diz"},
       "FILE_ID.DIZ"},
      {"LHA E",
       "TEST.LZH",
       "jlha",
       {"a2q", "@", "README.TXT", "file_id.diz", "DOCS/DESC.SDI"},
       "DESC.SDI FILE_ID.DIZ"},
  };
  ExtractorChain extractor;
  for (const auto& c : cases) {
    clearTarget();
    std::string archive = work_.file(c.archive);
    std::vector<std::string> arguments = c.arguments;
    // Replaces the "@" in a copy of the arguments, because each archiver expects the archive's
    // name at its own place in the command line.
    for (std::string& a : arguments) {
      if (a == "@") a = archive;
    }
    // Runs in the source folder, so that the archivers are given relative names such as
    // DOCS/DESC.SDI.
    ASSERT_TRUE(runIn(source, c.program, arguments)) << c.archive;
    extractor.extract(c.command, archive, {"FILE_ID.DIZ", "DESC.SDI"}, target_);
    EXPECT_EQ(c.written, contentsOf(target_)) << c.archive;
    EXPECT_EQ("Lower-case description\r\n", readFile(target_ + "/FILE_ID.DIZ"))
        << c.archive;
  }
}

// Stand-in tools, written as scripts in their own folder, log what they were asked.
class StandInTest : public ArchiveExtractionTest {
 protected:
  // A tool that logs its arguments, prints `listing` when its first argument is
  // `listCommand` and otherwise runs `extract` (with $last the last argument).
  void standIn(const std::string& name, const std::string& listCommand,
               const std::string& listing, const std::string& extract) {
    // The log line is written first, so a tool that later fails or hangs still shows up in it. The
    // empty for loop walks through the arguments and leaves $last at the final one. Tests pass
    // "never" as the list command when the first argument should not match and the script should
    // go straight to `extract`. The listing sits in single quotes and must not contain one itself;
    // printf '%s' keeps its backslashes as they are.
    writeScript(tools_ + "/" + name, "echo \"" + name + " $*\" >> " + log_ +
                                         "\nfor last; do :; done\n"
                                         "if [ \"$1\" = \"" +
                                         listCommand + "\" ]; then printf '%s' '" +
                                         listing + "'; exit 0; fi\n" + extract + "\n");
  }
  std::string log() const { return readFile(log_); }
  ExtractionRecord extract(const std::string& command, const std::string& archive,
                           milliseconds limit = milliseconds(5000)) {
    ExtractorChain extractor(searchPathLocator(tools_), limit);
    return extractor.extractRecorded(command, archive, {"FILE_ID.DIZ", "DESC.SDI"},
                                     target_);
  }
  // Makes the readers inside the process give up, which sends the archive on to the tools.
  std::string junk(const std::string& name) {
    writeFile(work_.file(name), "nothing any reader inside the process knows");
    return work_.file(name);
  }

  std::string tools_ = work_.folder("tools");
  std::string log_ = work_.file("log");
};

// Two members end in file_id.diz, and the one inside docs comes first. The extraction is expected
// to ask for the one at the top, so taking simply the first match would fail.
const char kLhasaListing[] =
    " PERMSSN    UID  GID      SIZE  RATIO     STAMP           NAME\n"
    "---------- ----------- ------- ------ ------------ --------------------\n"
    "[MS-DOS]                   20  50.0% Dec 22 14:39 docs/file_id.diz\n"
    "[MS-DOS]                   30  50.0% Dec 22 14:39 file_id.diz\n"
    "---------- ----------- ------- ------ ------------ --------------------\n";

TEST_F(StandInTest, AnLzhMethodLibarchiveLacksGoesToLhasa) {
  standIn("lhasa", "l", kLhasaListing, "printf 'old method' > \"$last\"");
  ExtractionRecord record = extract("LHA E", junk("OLD.LZH"));
  // The tool sees the archive as ../in/ARCHIVE.LZH, not under its own name OLD.LZH, and gets the
  // member's name in the spelling of the listing.
  EXPECT_EQ("lhasa l ../in/ARCHIVE.LZH\nlhasa eqi ../in/ARCHIVE.LZH file_id.diz\n",
            log());
  EXPECT_EQ("old method", readFile(target_ + "/FILE_ID.DIZ"));
  EXPECT_EQ("FILE_ID.DIZ", contentsOf(target_));
  EXPECT_EQ(RequestState::kSettled, record.requests[1].state);  // not in the listing
}

TEST_F(StandInTest, EachNextToolIsAskedOnlyForWhatIsStillOpen) {
  // Writes half a member and then reports failure, so the file must be thrown away and the request
  // stay open for the next tool.
  standIn("lhasa", "l", kLhasaListing, "printf half > \"$last\"; exit 1");
  // This listing does offer DESC.SDI, yet 7zz must not be asked for it: the listing of lhasa has
  // already settled that it is not there.
  standIn("7zz", "l", "----------\nPath = FILE_ID.DIZ\n\nPath = DESC.SDI\n",
          "printf 'from 7zz' > \"$last\"");
  // Installed but not expected in the log, because nothing is open any more once 7zz has
  // delivered.
  standIn("lsar", "-nr", "", "");
  standIn("unar", "never", "", "");
  ExtractionRecord record = extract("LHA E", junk("OLD.LZH"));
  EXPECT_EQ(
      "lhasa l ../in/ARCHIVE.LZH\n"
      "lhasa eqi ../in/ARCHIVE.LZH file_id.diz\n"
      "7zz l -slt -- ../in/ARCHIVE.LZH\n"
      "7zz e -y -bd -spd -o. -- ../in/ARCHIVE.LZH FILE_ID.DIZ\n",
      log());
  EXPECT_EQ("from 7zz", readFile(target_ + "/FILE_ID.DIZ"));
  EXPECT_EQ(RequestState::kSettled,
            record.requests[1].state);  // lhasa listed no DESC.SDI
}

TEST_F(StandInTest, AStoredNameLibarchiveReadSparesTheListing) {
  // The list command is -Z1, so a needless listing would put a second line into the log. The name
  // comes from the reader inside, which can read the headers of SHRINK.ZIP even though it leaves
  // the data to unzip.
  standIn("unzip", "-Z1", "", "printf unshrunk > \"$last\"");
  extract("PKUNZIP -O", fixture("SHRINK.ZIP"));
  EXPECT_EQ("unzip -qq -o -j ../in/ARCHIVE.ZIP FILE_ID.DIZ\n", log());
  EXPECT_EQ("unshrunk", readFile(target_ + "/FILE_ID.DIZ"));
}

TEST_F(StandInTest, NoToolRunsWhenTheReaderInsideDecodes) {
  // Would list and write both members if asked, so a needless call would show in the log and in
  // the contents.
  standIn("unzip", "-Z1", "FILE_ID.DIZ\nDESC.SDI\n", "printf tool > \"$last\"");
  extract("PKUNZIP -O", fixture("BZIP2.ZIP"));
  EXPECT_EQ("", log());
  EXPECT_EQ(summary(15498, kTextCrc), summary(target_ + "/FILE_ID.DIZ"));
}

// ARJ (stored and methods 1 to 3), ZOO (stored and -lh5-), ARC and PAK (stored,
// packed, squeezed, crunched, squashed) are read inside the process, without a tool.
TEST_F(StandInTest, NoToolRunsForWhatTheReadersDecode) {
  for (const char* tool : {"arj", "7zz", "lsar", "unar", "nomarch", "arc"}) {
    standIn(tool, "never", "", "printf tool > FILE_ID.DIZ");
  }
  for (const char* name : {"STORE.ARJ", "METHOD1.ARJ", "METHOD2.ARJ", "METHOD3.ARJ"}) {
    clearTarget();
    ExtractionRecord record = extract("ARJ E", fixture(name));
    EXPECT_EQ(summary(15498, kTextCrc), summary(target_ + "/FILE_ID.DIZ")) << name;
    // The records keep the order of the wanted names, so index 1 is DESC.SDI. It is settled
    // because the reader found that the archive does not hold it.
    EXPECT_EQ(RequestState::kSettled, record.requests[1].state) << name;
  }
  clearTarget();
  extract("ZOO E", fixture("STORED.ZOO"));
  EXPECT_EQ(summary(39, 0x850ae79b), summary(target_ + "/FILE_ID.DIZ"));
  // The same four files go through both chains under their .ARC names: the command decides which
  // chain is used.
  for (const char* command : {"PKUNPAK -R", "PAK E"}) {
    for (const char* name :
         {"UNCOMPRE.ARC", "SQUEEZED.ARC", "CRUNCHED.ARC", "SQUASHED.ARC"}) {
      clearTarget();
      ExtractionRecord record = extract(command, fixture(name));
      EXPECT_EQ(summary(15498, kTextCrc), summary(target_ + "/FILE_ID.DIZ")) << name;
      EXPECT_EQ(RequestState::kSettled, record.requests[1].state) << name;
    }
  }
  // The log is not emptied between the cases, so this one check covers all the extractions above.
  EXPECT_EQ("", log());
}

// What the readers inside leave goes to the tool after them, asked for that member
// alone: arj for ARJ's method 4, unar for ZOO's LZW, nomarch for ARC's first crunch.
TEST_F(StandInTest, MethodsTheReadersLackGoToTheTools) {
  standIn("arj", "never", "", "printf 'from arj' > FILE_ID.DIZ");
  extract("ARJ E", fixture("METHOD4.ARJ"));
  // arj is told the member by number, here 5, and there is no listing call before it: what the
  // reader inside learned is enough.
  EXPECT_EQ("arj e -+ -y -i -# ../in/ARCHIVE.ARJ 5\n", log());
  EXPECT_EQ("from arj", readFile(target_ + "/FILE_ID.DIZ"));

  clearTarget();
  // Empties the log, so that the next expected text covers the next tool alone.
  writeFile(log_, "");
  // FILE_ID.DIZ has the number 1 in this listing, and that number is what unar is given after the
  // archive.
  standIn("lsar", "-nr",
          "  0. -----  10  0.0%  LZW  2024-01-01 10:00  README.TXT\n"
          "  1. -----  10  0.0%  LZW  2024-01-01 10:00  FILE_ID.DIZ\n",
          "");
  standIn("unar", "never", "", "printf 'from unar' > FILE_ID.DIZ");
  std::string zoo = work_.file("LZW.ZOO");
  writeFile(zoo, zooArchive(
                     {{.name = "README.TXT", .data = "x", .packed = "y", .method = 1},
                      {.name = "FILE_ID.DIZ", .data = "z", .packed = "w", .method = 1}}));
  ExtractionRecord record = extract("ZOO E", zoo);
  EXPECT_EQ(
      "lsar -nr -l ../in/ARCHIVE.ZOO\n"
      "unar -o . -f -q -D -nr -k skip -i ../in/ARCHIVE.ZOO 1\n",
      log());
  EXPECT_EQ("from unar", readFile(target_ + "/FILE_ID.DIZ"));
  EXPECT_EQ(RequestState::kSettled, record.requests[1].state);  // settled inside

  clearTarget();
  writeFile(log_, "");
  // nomarch is given the name in small letters and writes it that way; the file must still arrive
  // in the target as FILE_ID.DIZ.
  standIn("nomarch", "never", "", "printf 'from nomarch' > file_id.diz");
  std::string arc = work_.file("OLD.ARC");
  writeFile(arc, arcArchive(
                     {{.name = "README.TXT", .data = "x"},
                      {.name = "FILE_ID.DIZ", .data = "z", .packed = "w", .method = 6}}));
  record = extract("PKUNPAK -R", arc);
  EXPECT_EQ("nomarch ../in/ARCHIVE.ARC file_id.diz\n", log());
  EXPECT_EQ("from nomarch", readFile(target_ + "/FILE_ID.DIZ"));
  EXPECT_EQ(RequestState::kSettled, record.requests[1].state);  // settled inside
}

// PAK shares ARC's methods, which the reader inside reads; a method of PAK's own it
// leaves to nomarch, which refuses it with a failing status, and then to unar (two
// processes).
TEST_F(StandInTest, APakMethodOfItsOwnGoesToNomarchThenUnar) {
  // The real nomarch is needed here, because the test depends on how it refuses a method it does
  // not know.
  ASSERT_TRUE(installed("nomarch"));
  // Links the installed program into tools_, the one folder the locator searches. It writes no log
  // lines, so the log below shows just lsar and unar.
  std::filesystem::create_symlink(environmentToolLocator()("nomarch"),
                                  tools_ + "/nomarch");
  standIn("lsar", "-nr", "  0. -----  10  0.0%  Crus  2024-01-01 10:00  FILE_ID.DIZ\n",
          "");
  standIn("unar", "never", "", "printf 'from unar' > FILE_ID.DIZ");
  std::string pak = work_.file("ARC.PAK");
  std::filesystem::copy_file(fixture("UNCOMPRE.ARC"), pak);
  extract("PAK E", pak);
  EXPECT_EQ("", log());
  EXPECT_EQ(summary(15498, kTextCrc), summary(target_ + "/FILE_ID.DIZ"));

  clearTarget();
  std::string crushed = readFile(pak);
  // Makes sure that byte 1 is the method, 2 here, before it is overwritten. The literal is split
  // after \x02 because the F of FILE_ID.DIZ is a hex digit and would be read as part of the
  // escape.
  ASSERT_EQ(std::string("\x1a\x02"
                        "FILE_ID.DIZ"),
            crushed.substr(0, 13));
  crushed[1] = 10;  // Crushed, which neither the reader nor nomarch decodes
  writeFile(pak, crushed);
  extract("PAK E", pak);
  EXPECT_EQ(
      "lsar -nr -l ../in/ARCHIVE.PAK\n"
      "unar -o . -f -q -D -nr -k skip -i ../in/ARCHIVE.PAK 0\n",
      log());
  EXPECT_EQ("from unar", readFile(target_ + "/FILE_ID.DIZ"));
}

TEST_F(StandInTest, AToolNotInstalledIsPassedOver) {
  standIn("unar", "never", "", "printf 'from unar' > FILE_ID.DIZ");
  standIn("lsar", "-nr", "  0. -----  10  0.0%  None  2024-01-01 10:00  FILE_ID.DIZ\n",
          "");
  ExtractionRecord record = extract("PKUNPAK -R", junk("TEST.ARC"));
  EXPECT_EQ(
      "lsar -nr -l ../in/ARCHIVE.ARC\nunar -o . -f -q -D -nr -k skip -i "
      "../in/ARCHIVE.ARC 0\n",
      log());
  EXPECT_EQ("from unar", readFile(target_ + "/FILE_ID.DIZ"));
  // One failure for each step that gave nothing, in chain order: the reader inside, nomarch, arc.
  // unar succeeded and adds none.
  ASSERT_EQ(3u, record.failures.size());
  EXPECT_TRUE(record.failures[0].ends_with("no ARC header where one belongs"))
      << record.failures[0];
  EXPECT_EQ("nomarch is not installed", record.failures[1]);
  EXPECT_EQ("arc is not installed", record.failures[2]);
}

TEST_F(StandInTest, EachToolIsLookedUpOncePerProcess) {
  std::map<std::string, int> lookups;
  // A locator that counts its questions and finds no program.
  ExtractorChain extractor([&](std::string_view program) {
    ++lookups[std::string(program)];
    return std::string();
  });
  // The same chain object extracts three times, which is what the counts of 1 rely on.
  for (int i = 0; i < 3; ++i) {
    extractor.extract("PKUNPAK -R", junk("TEST.ARC"), {"FILE_ID.DIZ"}, target_);
  }
  // lsar is not in the map: without unar there is no use for a listing, so it is not looked up.
  EXPECT_EQ((std::map<std::string, int>{{"arc", 1}, {"nomarch", 1}, {"unar", 1}}),
            lookups);
}

// Only regular files the tool wrote count, and only when it says it succeeded.
TEST_F(StandInTest, OnlyAGoodRegularFileOfTheToolIsTaken) {
  // A link must not be followed, or a file from outside would be copied into the target.
  // Directories and FIFOs are refused, as is a good-looking file from a tool that fails. A file in
  // a subfolder is taken as long as its own name matches.
  const struct {
    const char* extract;
    const char* written;
  } cases[] = {
      {"printf good > file_id.diz", "FILE_ID.DIZ"},
      {"ln -s /etc/passwd file_id.diz", ""},
      {"mkdir file_id.diz", ""},
      {"mkfifo file_id.diz", ""},
      {"printf damaged > file_id.diz; exit 1", ""},
      {"printf other > readme.txt", ""},
      {"mkdir -p a/b && printf deep > a/b/FILE_ID.DIZ", "FILE_ID.DIZ"},
  };
  for (const auto& c : cases) {
    clearTarget();
    // Overwrites the script of the case before. It is the one tool in the folder, so nothing later
    // in the chain can supply a file.
    standIn("nomarch", "-l", "", c.extract);
    extract("PKUNPAK -R", junk("TEST.ARC"));
    EXPECT_EQ(c.written, contentsOf(target_)) << c.extract;
  }
}

TEST_F(StandInTest, AToolThatHangsIsKilledAndCleanedUp) {
  std::string where = work_.file("where");
  // Known by this token: in a PID namespace of its own the tool's id is the namespace's.
  const std::string token = "30." + std::to_string(::getpid());
  standIn("lsar", "never", "",
          "pwd > " + where + "; echo $$ >> " + where + "; sleep " + token);
  standIn("unar", "never", "", "");
  auto start = std::chrono::steady_clock::now();
  ExtractionRecord record = extract("ZOO E", junk("TEST.ZOO"), milliseconds(300));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  EXPECT_EQ("", contentsOf(target_));
  ASSERT_EQ(2u, record.failures.size());
  EXPECT_NE(std::string::npos, record.failures[0].find("no ZOO archive header"))
      << record.failures[0];
  EXPECT_NE(std::string::npos, record.failures[1].find("stopped after 300 ms"))
      << record.failures[1];
  std::ifstream in(where);
  std::string privateDir;
  pid_t pid = 0;
  in >> privateDir >> pid;
  EXPECT_NE(std::string::npos, privateDir.find(scratch_)) << privateDir;
  EXPECT_FALSE(std::filesystem::exists(privateDir)) << privateDir;
  EXPECT_GT(pid, 0);
  EXPECT_TRUE(allGoneSoon(token)) << token;
}

// How long a tool ran by what its failure says: "... was stopped after 700 ms" gives
// 700; -1 when it says otherwise.
long long stoppedAfter(const std::string& failure) {
  // stoll stops at the first character that is no digit, so the unit after the number does no
  // harm.
  std::string_view said = " was stopped after ";
  std::size_t at = failure.find(said);
  if (at == std::string::npos) return -1;
  return std::stoll(failure.substr(at + said.size()));
}

// The tools asked for one archive share one time limit: what one used is taken off
// what the next may use, and one that finds nothing left is not started.
TEST_F(StandInTest, TheToolsOfAnArchiveShareOneTimeLimit) {
  for (const char* tool : {"arj", "7zz", "lsar", "unar"}) {
    standIn(tool, "never", "", "sleep 30");
  }
  auto start = std::chrono::steady_clock::now();
  // arj hangs and uses up the full 1000 ms, which leaves nothing for 7zz and unar. Each of them
  // still gets a failure of its own, but the log has just the arj line.
  ExtractionRecord record = extract("ARJ E", fixture("METHOD4.ARJ"), milliseconds(1000));
  EXPECT_GE(std::chrono::steady_clock::now() - start, milliseconds(1000));
  EXPECT_EQ("arj e -+ -y -i -# ../in/ARCHIVE.ARJ 5\n", log());
  ASSERT_EQ(3u, record.failures.size());
  EXPECT_EQ(1000, stoppedAfter(record.failures[0])) << record.failures[0];
  EXPECT_EQ("7zz was not started: the archive's time for outside tools is used up",
            record.failures[1]);
  EXPECT_EQ("unar was not started: the archive's time for outside tools is used up",
            record.failures[2]);
  // Open, not settled: the reader saw the member, and running out of time does not prove that it
  // cannot be extracted.
  EXPECT_EQ(RequestState::kOpen, record.requests[0].state);
  EXPECT_EQ("", contentsOf(target_));
}

TEST_F(StandInTest, ALaterToolHasOnlyWhatTheEarlierOnesLeft) {
  // Fails after about 200 ms, well within the limit, so that 7zz starts with part of the time
  // already gone.
  standIn("arj", "never", "", "sleep 0.2; exit 3");
  standIn("7zz", "never", "", "sleep 30");
  standIn("lsar", "never", "", "sleep 30");
  standIn("unar", "never", "", "sleep 30");
  const milliseconds limit(1500);
  auto start = std::chrono::steady_clock::now();
  ExtractionRecord record = extract("ARJ E", fixture("METHOD4.ARJ"), limit);
  // 7zz hangs until the shared time runs out, so the whole extraction takes at least the full
  // limit.
  EXPECT_GE(std::chrono::steady_clock::now() - start, limit);
  EXPECT_EQ(
      "arj e -+ -y -i -# ../in/ARCHIVE.ARJ 5\n"
      "7zz e -y -bd -spd -o. -- ../in/ARCHIVE.ARJ FILE_ID.DIZ\n",  // named by the reader
      log());
  ASSERT_EQ(3u, record.failures.size());
  EXPECT_NE(std::string::npos, record.failures[0].find("exit status 3"))
      << record.failures[0];
  // arj took at least its 200 ms off the limit.
  long long sevenZip = stoppedAfter(record.failures[1]);
  EXPECT_GT(sevenZip, 0) << record.failures[1];
  // At most 1500 - 200 = 1300 ms. It is an upper bound and not an exact value, because starting
  // and ending arj takes time too.
  EXPECT_LE(sevenZip, limit.count() - 200) << record.failures[1];
  EXPECT_EQ("unar was not started: the archive's time for outside tools is used up",
            record.failures[2]);
}

// Every archive has the whole limit for its own tools.
TEST_F(StandInTest, EachArchiveHasTheWholeLimit) {
  standIn("arj", "never", "", "sleep 30");
  standIn("7zz", "never", "", "exit 2");
  standIn("lsar", "never", "", "exit 1");
  standIn("unar", "never", "", "exit 1");
  // Uses one chain for both rounds; the extract helper would build a new one each time and could
  // not show whether the limit starts afresh.
  ExtractorChain extractor(searchPathLocator(tools_), milliseconds(300));
  for (int i = 0; i < 2; ++i) {
    ExtractionRecord record = extractor.extractRecorded(
        "ARJ E", fixture("METHOD4.ARJ"), {"FILE_ID.DIZ", "DESC.SDI"}, target_);
    ASSERT_EQ(3u, record.failures.size()) << i;
    // In the second round arj must again get its 300 ms. With a limit kept for the life of the
    // chain it would not even be started.
    EXPECT_EQ(300, stoppedAfter(record.failures[0])) << record.failures[0];
    EXPECT_EQ("7zz was not started: the archive's time for outside tools is used up",
              record.failures[1]);
  }
}

// No process outlives its archive, not even one that left the tool's session.
TEST_F(StandInTest, WhatToolsStartInSessionsOfTheirOwnEndsWithTheArchive) {
  std::string pids = work_.file("pids");
  // Known by this token: in a PID namespace of the tool's own the ids are its own.
  const std::string token = "30." + std::to_string(::getpid());
  std::string leaveSleeper = "setsid sleep " + token + " & p=$!; echo $p >> " + pids +
                             "; while [ \"$(cut -d' ' -f6 /proc/$p/stat)\" != $p ]; "
                             "do :; done; ";
  standIn("nomarch", "never", "", leaveSleeper + "exit 1");
  standIn("arc", "never", "", leaveSleeper + "sleep " + token);
  ExtractionRecord record = extract("PKUNPAK -R", junk("TEST.ARC"), milliseconds(1000));
  ASSERT_EQ(4u, record.failures.size());  // the reader inside, nomarch, arc, unar
  std::ifstream in(pids);
  int count = 0;
  for (pid_t pid; in >> pid;) ++count;
  EXPECT_TRUE(allGoneSoon(token)) << token;
  // Nothing was left to be reaped: this process has no child.
  EXPECT_EQ(-1, ::waitpid(-1, nullptr, WNOHANG));
  EXPECT_EQ(ECHILD, errno);
  // nomarch is asked for both members, then for each alone; arc hangs listing.
  EXPECT_EQ(4, count);
}

// A member name a tool would read as a wildcard or an option is never handed to it
// as a name.
TEST_F(StandInTest, NamesToolsWouldMisreadAreNotHandedToThem) {
  // One name begins with a wildcard, the other with a dash like an option. Both match a wanted
  // name by their last part, so they are refused for their form and not for being absent.
  standIn("lhasa", "l",
          " PERMSSN    UID  GID      SIZE  RATIO     STAMP           NAME\n"
          "---------- ----------- ------- ------ ------------ --------------------\n"
          "[MS-DOS]                   20  50.0% Dec 22 14:39 *\\file_id.diz\n"
          "[MS-DOS]                   20  50.0% Dec 22 14:39 -x/desc.sdi\n"
          "---------- ----------- ------- ------ ------------ --------------------\n",
          "printf x > \"$last\"");
  ExtractionRecord record = extract("LHA E", junk("ODD.LZH"));
  // Just the listing is logged. The requests stay open, since the members are there but could not
  // be asked for.
  EXPECT_EQ("lhasa l ../in/ARCHIVE.LZH\n", log());
  EXPECT_EQ(RequestState::kOpen, record.requests[0].state);
  EXPECT_EQ(RequestState::kOpen, record.requests[1].state);
}

TEST_F(ArchiveExtractionTest, WhatIsNoArchiveYieldsNothingAtOnce) {
  // Opening a FIFO for reading blocks until somebody writes to it, so the chain has to notice the
  // file's type before it reads.
  std::string fifo = work_.file("FIFO.ZIP");
  ASSERT_EQ(0, ::mkfifo(fifo.c_str(), 0600));
  const struct {
    const char* command;
    std::string archive;
  } cases[] = {
      {"PKUNZIP -O", work_.folder("FOLDER.ZIP")},
      {"PKUNZIP -O", fifo},
      {"PKUNZIP -O", work_.file("MISSING.ZIP")},
      {"UNKNOWN", fixture("SHRINK.ZIP")},
  };
  ExtractorChain extractor;
  for (const auto& c : cases) {
    ExtractionRecord record =
        extractor.extractRecorded(c.command, c.archive, {"FILE_ID.DIZ"}, target_);
    EXPECT_EQ("", contentsOf(target_)) << c.archive;
    // Exactly one failure is recorded, whether the path or the command is at fault.
    EXPECT_EQ(1u, record.failures.size()) << c.archive;
  }
}

TEST_F(ArchiveExtractionTest, WantedNamesThatCouldLeaveTheTargetAreDropped) {
  ExtractorChain extractor;
  // The length of 13 keeps the NUL and the X after it. Cut at the NUL, this name would look like a
  // good FILE_ID.DIZ and leave two requests instead of one.
  ExtractionRecord record =
      extractor.extractRecorded("PKUNZIP -O", fixture("BZIP2.ZIP"),
                                {"", ".", "..", "../FILE_ID.DIZ", "A/FILE_ID.DIZ",
                                 std::string("FILE_ID.DIZ\0X", 13), "FILE_ID.DIZ"},
                                target_);
  ASSERT_EQ(1u, record.requests.size());
  EXPECT_EQ("FILE_ID.DIZ", record.requests[0].wantedName);
  EXPECT_EQ("FILE_ID.DIZ", contentsOf(target_));
}

// The tools of the ZIP and LZH chains are told what the archive's own headers store,
// so that they pass over the members stored as FIFOs, links or devices too.
TEST_F(ArchiveExtractionTest, TheZipAndLzhChainsTellTheToolsOfTheStoredTypes) {
  // Compares the functions themselves: the ZIP and LZH chains each carry their own lister, and the
  // other commands carry none.
  EXPECT_EQ(listZipMembers, chainDefinitionFor("PKUNZIP -O")->storedMembers);
  EXPECT_EQ(listLzhMembers, chainDefinitionFor("LHA E")->storedMembers);
  for (const char* command : {"ARJ E", "PKUNPAK -R", "PAK E", "ZOO E", "HYPER -X"}) {
    EXPECT_EQ(nullptr, chainDefinitionFor(command)->storedMembers) << command;
  }
}

// A member stored as no regular file does not come through the chain, neither where
// the reader inside the process passes it over (an Imploded FIFO, which libarchive
// leaves to the tools) nor where libarchive gives up on the archive (a link without
// its target) and the tools read it.
TEST_F(ArchiveExtractionTest, AMemberStoredAsNoRegularFileComesThroughNoExtractor) {
  // Goes from one central directory record to the next until the name fits. The name starts 46
  // bytes after the signature, and FILE_ID.DIZ is 11 characters long.
  std::string imploded = readFile(fixture("IMPLODE.ZIP"));
  std::size_t central = imploded.find(std::string("PK\x01\x02", 4));
  while (central != std::string::npos &&
         imploded.substr(central + 46, 11) != "FILE_ID.DIZ")
    central = imploded.find(std::string("PK\x01\x02", 4), central + 4);
  ASSERT_NE(std::string::npos, central);
  // The upper byte of the version field names the system, and 3 makes a reader take the attributes
  // as a Unix mode.
  imploded[central + 5] = 3;                                          // made on Unix
  // The attributes are stored low byte first, with the mode in the upper half: a4 11 is 0x11a4,
  // that is 010644, a FIFO. Four bytes replace four, so no offset in the archive moves.
  imploded.replace(central + 38, 4, std::string("\0\0\xa4\x11", 4));  // 010644
  // In LINK0.LZH both members that could serve as FILE_ID.DIZ are irregular, a link in a folder
  // and a FIFO at the top, so falling back from one to the other must not help. DESC.SDI still has
  // to come through.
  const struct {
    const char* command;
    const char* archive;
    std::string bytes;
    const char* written;
  } cases[] = {
      {"PKUNZIP -O", "FIFO.ZIP", imploded, ""},
      {"LHA E", "LINK.LZH",
       lzhArchive(
           {{2, "FILE_ID.DIZ", "link", 0120777}, {2, "DESC.SDI", "the real DESC.SDI"}}),
       "DESC.SDI"},
      {"LHA E", "LINK0.LZH",
       lzhArchive({{0, "DESC.SDI", "the real DESC.SDI"},
                   {0, "DOCS/FILE_ID.DIZ", "link", 0120777},
                   {0, "FILE_ID.DIZ", "fifo", 0010644}}),
       "DESC.SDI"},
  };
  ExtractorChain extractor;
  for (const auto& c : cases) {
    clearTarget();
    std::string archive = work_.file(c.archive);
    writeFile(archive, c.bytes);
    ExtractionRecord record = extractor.extractRecorded(
        c.command, archive, {"FILE_ID.DIZ", "DESC.SDI"}, target_);
    EXPECT_EQ(c.written, contentsOf(target_)) << c.archive;
    // Settled, not open: the stored type answers the request, so no later step should try it
    // again.
    EXPECT_EQ(RequestState::kSettled, record.requests[0].state) << c.archive;
  }
}

}  // namespace
}  // namespace korvane
