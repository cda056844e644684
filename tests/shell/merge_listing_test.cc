/*
 * Checks the step that adds new entries to a listing, and the recovery of a run stopped in the
 * middle of it. mergeListing holds interrupts, copies the listing to a backup, checks that copy,
 * then rebuilds the listing from backup plus scratch output, and releases the interrupts on
 * success and failure alike. finishScan decides whether a merge is needed at all. A marker file
 * ties the backup to its listing, and recoverInterruptedMerge relies on it before putting a backup
 * back. The fakes play the shell commands by editing an in-memory file table, so the tests can
 * break any step and look at the files left.
 */
#include "shell/merge_listing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/command_interpreter.h"
#include "run/context/run_context.h"
#include "support/fake_platform.h"
#include "support/phase_test.h"

namespace korvane {
namespace {

const std::string kRemoveBackup =
    "IF EXIST C:\\PCB\\MAIN\\DIR20.BAK DEL C:\\PCB\\MAIN\\DIR20.BAK>NUL";
const std::string kCopyToBackup =
    "COPY C:\\PCB\\MAIN\\DIR20 C:\\PCB\\MAIN\\DIR20.BAK>NUL";
const std::string kRemoveListing =
    "IF EXIST C:\\PCB\\MAIN\\DIR20 DEL C:\\PCB\\MAIN\\DIR20>NUL";
// COPY with a plus sign joins its sources as text, so a Ctrl-Z in the backup ends that part and
// the scratch output follows directly.
const std::string kRebuild =
    "COPY C:\\PCB\\MAIN\\DIR20.BAK + C:\\PCB\\MAIN\\DIR20.TMP C:\\PCB\\MAIN\\DIR20>NUL";
const std::string kRemoveMarker =
    "IF EXIST C:\\PCB\\MAIN\\DIR20.MRG DEL C:\\PCB\\MAIN\\DIR20.MRG>NUL";
const std::string kMaking =
    "\r\nMaking Backup and appending new file descriptions...\r\n";

const std::string kOldListing = "OLD.ARJ        54321  01-04-96  An old one\r\n";
const std::string kNewEntry = "DEMO.ZIP       123456  01-05-96  DEMO TOOL\r\n";

// The text COPY joins: a file's bytes before its first Ctrl-Z.
std::string textOf(const std::string& bytes) {
  // Without a Ctrl-Z, find gives npos and substr returns all the bytes.
  return bytes.substr(0, bytes.find('\x1a'));
}

// The test's paths in a context of its own, for cases that each need a fresh platform.
void useMergePaths(RunContext& context, int entriesAdded) {
  context.listingPath = kListing;
  context.backupPath = kBackup;
  context.tempPath = kTemp;
  context.markerPath = kMarker;
  context.entriesAdded = entriesAdded;
}

// Gives each test a listing on the fake disk and a working effect for each merge line; a test then
// swaps the effect of the one line it wants to go wrong. Each line that runs also records the
// interrupt events so far.
class MergeListingTest : public PhaseTest {
 protected:
  MergeListingTest() {
    files()[kListing] = kOldListing;
    // The four merge lines do what they say.
    onLineRemove(kRemoveBackup, kBackup);
    // Copies all bytes, including those after a Ctrl-Z; only the rebuild below cuts the text
    // there.
    onLine(kCopyToBackup, [this] { files()[kBackup] = files()[kListing]; });
    onLineRemove(kRemoveListing, kListing);
    onLineRemove(kRemoveMarker, kMarker);
    onLine(kRebuild,
           [this] { files()[kListing] = textOf(files()[kBackup]) + files()[kTemp]; });
    // What the interrupts had been told when each line ran.
    fake_.interpreter.setEffect([this](const std::string& line) {
      eventsAtCommand_.push_back(fake_.interrupts.events());
      // The lookup happens when a line runs, so an onLine call made later in a test still counts.
      // A line without an effect succeeds and changes nothing.
      auto it = effects_.find(line);
      return it == effects_.end() ? Status::Ok() : it->second();
    });
  }

  // The state the main loop leaves: FILELIST.TMP at its end on channel 1, the new
  // entries written to the scratch output on channel 2.
  void scanned(const std::string& entries, int entriesAdded) {
    files()["FILELIST.TMP"] = "";
    ASSERT_TRUE(context_.channel1.open(fake_.files, "FILELIST.TMP").ok());
    ASSERT_TRUE(context_.channel2.open(fake_.files, kTemp).ok());
    if (!entries.empty()) {
      // writeLine adds the line end itself, so the last two bytes are taken off. Entries that are
      // not empty must therefore end in CR LF.
      ASSERT_TRUE(
          context_.channel2.writeLine(entries.substr(0, entries.size() - 2)).ok());
    }
    context_.entriesAdded = entriesAdded;
  }
  Status merge() {
    scanned(kNewEntry, 1);
    return mergeListing(context_);
  }
  void expectListingLeftAlone() {
    EXPECT_EQ(files()[kListing], kOldListing);
    // One hold and one release, also after a failure: interrupts left held would outlive the
    // merge.
    EXPECT_EQ(fake_.interrupts.events(), "hold;release;");
  }

  // One snapshot per command line, in the order the lines ran.
  std::vector<std::string> eventsAtCommand_;
};

TEST_F(MergeListingTest, BacksUpAndAppendsUnderHeldInterrupts) {
  // An older backup must not survive; the check on kBackup below expects the current listing in
  // it.
  files()[kBackup] = "an earlier backup\r\n";
  ASSERT_TRUE(merge().ok());
  EXPECT_EQ(commands(),
            (std::vector<std::string>{kRemoveBackup, kCopyToBackup, kRemoveListing,
                                      kRebuild, kRemoveMarker}));
  // Each of the five lines saw the hold and no release, so the release comes after the marker is
  // gone.
  EXPECT_EQ(eventsAtCommand_, std::vector<std::string>(5, "hold;"));
  EXPECT_EQ(fake_.interrupts.events(), "hold;release;");
  EXPECT_EQ(fake_.console.text(), kMaking);
  EXPECT_EQ(files()[kListing], kOldListing + kNewEntry);
  EXPECT_EQ(files()[kBackup], kOldListing);
  EXPECT_FALSE(context_.channel1.isOpen());
  EXPECT_FALSE(context_.channel2.isOpen());
}

TEST_F(MergeListingTest, CopyCommandFollowsTheDialect) {
  // Only isWindows95 changes the command: COPY/Y overwrites without asking. The 4DOS flag makes no
  // difference here, alone or combined.
  struct Case {
    const char* what;
    ShellDialect dialect;
    const char* copy;
  } cases[] = {
      {"plain", {}, "COPY "},
      {"Windows 95", {.isWindows95 = true}, "COPY/Y "},
      {"4DOS", {.is4Dos = true}, "COPY "},
      {"both", {.isWindows95 = true, .is4Dos = true}, "COPY/Y "},
  };
  for (const Case& c : cases) {
    FakePlatform fake;
    // A fresh context for each case keeps the recorded lines apart; its fake disk is empty.
    RunContext context(fake.platform);
    useMergePaths(context, 1);
    context.dialect = c.dialect;
    // Without effects no backup is made, and the merge stops after the copy.
    EXPECT_FALSE(mergeListing(context).ok()) << c.what;
    EXPECT_EQ(
        fake.interpreter.lines(),
        (std::vector<std::string>{
            kRemoveBackup,
            std::string(c.copy) + "C:\\PCB\\MAIN\\DIR20 C:\\PCB\\MAIN\\DIR20.BAK>NUL"}))
        << c.what;
  }
  // Windows 95 carried through the whole merge.
  const std::string rebuild =
      "COPY/Y C:\\PCB\\MAIN\\DIR20.BAK + C:\\PCB\\MAIN\\DIR20.TMP "
      "C:\\PCB\\MAIN\\DIR20>NUL";
  context_.dialect = {.isWindows95 = true};
  // Effects are found by the exact line, so the plain COPY effects from the constructor do not
  // apply here and the /Y forms need their own.
  onLine("COPY/Y C:\\PCB\\MAIN\\DIR20 C:\\PCB\\MAIN\\DIR20.BAK>NUL",
         [this] { files()[kBackup] = files()[kListing]; });
  onLine(rebuild, [this] { files()[kListing] = files()[kBackup] + files()[kTemp]; });
  ASSERT_TRUE(merge().ok());
  // The marker's removal is the last line, which puts the rebuild second from the end.
  EXPECT_EQ(commands()[commands().size() - 2], rebuild);
  EXPECT_EQ(commands().back(), kRemoveMarker);
  EXPECT_EQ(files()[kListing], kOldListing + kNewEntry);
}

TEST_F(MergeListingTest, ListingTextEndsAtItsCtrlZ) {
  // The Ctrl-Z stands in a literal of its own because a hex escape takes every hex digit after it:
  // joined to "bytes", the b would become part of the escape. The merge must succeed although the
  // tail is lost, so the length expected of the rebuilt listing has to count the backup's text and
  // not its whole size.
  files()[kListing] = kOldListing + "\x1a" + "bytes after the end of the text";
  ASSERT_TRUE(merge().ok());
  EXPECT_EQ(files()[kListing], kOldListing + kNewEntry);
}

TEST_F(MergeListingTest, MissingBackupLeavesTheListingAlone) {
  // The copy reports success but makes no file. The merge must notice this by looking for the
  // backup, not by the command's status.
  onLine(kCopyToBackup, [] {});
  Status s = merge();
  EXPECT_EQ(s.message(),
            "making the backup C:\\PCB\\MAIN\\DIR20.BAK of C:\\PCB\\MAIN\\DIR20: size of "
            "C:\\PCB\\MAIN\\DIR20.BAK: not found; the listing was left as it was");
  EXPECT_EQ(commands(), (std::vector<std::string>{kRemoveBackup, kCopyToBackup}));
  expectListingLeftAlone();
}

TEST_F(MergeListingTest, IncompleteBackupLeavesTheListingAlone) {
  // A backup of 10 bytes exists but is shorter than the listing, so finding the file is not
  // enough: the sizes have to agree before the listing may be removed.
  onLine(kCopyToBackup, [this] { files()[kBackup] = kOldListing.substr(0, 10); });
  Status s = merge();
  EXPECT_EQ(
      s.message(),
      "making the backup C:\\PCB\\MAIN\\DIR20.BAK of C:\\PCB\\MAIN\\DIR20: the copy "
      "is incomplete; the listing was left as it was");
  EXPECT_EQ(commands(), (std::vector<std::string>{kRemoveBackup, kCopyToBackup}));
  expectListingLeftAlone();
}

TEST_F(MergeListingTest, BackupOrScratchThatCannotBeMeasuredLeavesTheListingAlone) {
  // Each row breaks one measurement the merge needs: the sizes to compare, the length of the
  // backup's text and the size of the scratch output. They must all be known before the listing is
  // removed, because afterwards it would be too late to stop without loss.
  struct Case {
    const char* what;
    FileOperation operation;
    std::string path;
  } cases[] = {
      {"size of the listing", FileOperation::kFileSize, kListing},
      {"size of the backup", FileOperation::kFileSize, kBackup},
      {"text of the backup", FileOperation::kRead, kBackup},
      {"text of the backup opened", FileOperation::kOpenForReading, kBackup},
      {"size of the scratch output", FileOperation::kFileSize, kTemp},
  };
  for (const Case& c : cases) {
    FakePlatform fake;
    RunContext context(fake.platform);
    useMergePaths(context, 1);
    fake.files.files[kListing] = kOldListing;
    fake.files.files[kTemp] = kNewEntry;
    fake.interpreter.setEffect([&](const std::string& line) {
      if (line == kCopyToBackup) fake.files.files[kBackup] = fake.files.files[kListing];
      return Status::Ok();
    });
    fake.files.failOn(c.operation, c.path, "the failure");
    Status s = mergeListing(context);
    // Only a failed size of the backup is reported as a failure to make the backup; the other rows
    // return the injected message unchanged.
    const bool backupCheck = c.path == kBackup && c.operation == FileOperation::kFileSize;
    EXPECT_EQ(s.message(), backupCheck ? "making the backup C:\\PCB\\MAIN\\DIR20.BAK of "
                                         "C:\\PCB\\MAIN\\DIR20: the failure; the listing "
                                         "was left as it was"
                                       : "the failure")
        << c.what;
    // Two lines mean the merge stopped before the line that removes the listing.
    EXPECT_EQ(fake.interpreter.lines(),
              (std::vector<std::string>{kRemoveBackup, kCopyToBackup}))
        << c.what;
    EXPECT_EQ(fake.files.files[kListing], kOldListing) << c.what;
    EXPECT_EQ(fake.interrupts.events(), "hold;release;") << c.what;
  }
}

TEST_F(MergeListingTest, ShortRebuiltListingIsRestoredFromTheBackup) {
  // Each row is a rebuild that reports success but leaves too little: none of the new entry, its
  // first 5 bytes only, or no file at all.
  struct Case {
    const char* what;
    std::string rebuilt;  // what the rebuild leaves; "-" for no listing at all
  } cases[] = {
      {"backup only", kOldListing},
      {"cut short", kOldListing + kNewEntry.substr(0, 5)},
      {"nothing", "-"},
  };
  for (const Case& c : cases) {
    FakePlatform fake;
    RunContext context(fake.platform);
    useMergePaths(context, 1);
    auto& f = fake.files.files;
    f[kListing] = kOldListing;
    f[kTemp] = kNewEntry;
    fake.interpreter.setEffect([&](const std::string& line) {
      if (line == kCopyToBackup) f[kBackup] = f[kListing];
      if (line == kRemoveListing) f.erase(kListing);
      // With "-" nothing is written, and the removal line before it has already taken the listing
      // away.
      if (line == kRebuild && c.rebuilt != "-") f[kListing] = c.rebuilt;
      return Status::Ok();
    });
    Status s = mergeListing(context);
    EXPECT_EQ(s.message(),
              "appending the new entries to C:\\PCB\\MAIN\\DIR20 failed; it was restored "
              "from C:\\PCB\\MAIN\\DIR20.BAK, and the new entries are still in "
              "C:\\PCB\\MAIN\\DIR20.TMP")
        << c.what;
    EXPECT_EQ(f[kListing], kOldListing) << c.what;
    // The scratch output has to survive a failed merge, as it holds the only copy of the new
    // entries and the message points to it.
    EXPECT_EQ(f[kTemp], kNewEntry) << c.what;
    // The fourth line is the rebuild; the line that removes the marker does not run after a
    // failure.
    EXPECT_EQ(fake.interpreter.lines().size(), 4u) << c.what;
    EXPECT_EQ(fake.interrupts.events(), "hold;release;") << c.what;
  }
}

TEST_F(MergeListingTest, FailedRestoreSaysToCopyTheBackupByHand) {
  // The rebuild leaves no listing and the copy back fails as well, so the backup is the last copy.
  // The message must name both files for a repair by hand.
  onLine(kRebuild, [] {});
  fake_.files.failOn(FileOperation::kCopyFile, kListing,
                     "copying C:\\PCB\\MAIN\\DIR20.BAK to C:\\PCB\\MAIN\\DIR20: No space "
                     "left on device");
  Status s = merge();
  EXPECT_EQ(
      s.message(),
      "appending the new entries to C:\\PCB\\MAIN\\DIR20 failed; restoring it from "
      "C:\\PCB\\MAIN\\DIR20.BAK failed too (copying C:\\PCB\\MAIN\\DIR20.BAK to "
      "C:\\PCB\\MAIN\\DIR20: No space left on device): copy C:\\PCB\\MAIN\\DIR20.BAK "
      "to C:\\PCB\\MAIN\\DIR20 by hand");
  EXPECT_FALSE(files().contains(kListing));
  EXPECT_EQ(files()[kBackup], kOldListing);
  EXPECT_EQ(fake_.interrupts.events(), "hold;release;");
}

TEST_F(MergeListingTest, RebuildThatCannotRunRestoresTheListing) {
  const Status refused = Status::Failure("no interpreter", kIllegalFunctionCall);
  // Here the command itself is refused, after the listing was removed. The original code is kept,
  // with the outcome of the restore added to the message.
  onLine(kRebuild, [&] { return refused; });
  Status s = merge();
  // The report says both why the merge stopped and that the listing was put back.
  EXPECT_EQ(s.message(), "no interpreter; appending the new entries to " + kListing +
                             " failed; it was restored from " + kBackup +
                             ", and the new entries are still in " + kTemp);
  EXPECT_EQ(s.code(), kIllegalFunctionCall);
  EXPECT_EQ(files()[kListing], kOldListing);
  EXPECT_EQ(fake_.interrupts.events(), "hold;release;");
}

TEST_F(MergeListingTest, RebuildThatCannotRunAndFailedRestoreAreBothReported) {
  onLine(kRebuild,
         [] { return Status::Failure("no interpreter", kIllegalFunctionCall); });
  fake_.files.failOn(FileOperation::kCopyFile, kListing, "No space left on device");
  Status s = merge();
  EXPECT_FALSE(files().contains(kListing));
  // The second failure must not hide the first: the text has to hold the refusal as well as the
  // advice to copy by hand.
  EXPECT_NE(s.message().find("no interpreter"), std::string::npos) << s.message();
  EXPECT_NE(s.message().find("by hand"), std::string::npos) << s.message();
}

TEST_F(MergeListingTest, CommandThatCannotRunStopsTheMergeWithTheListingInPlace) {
  struct Case {
    const char* what;
    std::string failingLine;
    // Counts the refused line too, so a refused copy to the backup gives 2.
    std::size_t ran;
  } cases[] = {
      {"removal of the backup", kRemoveBackup, 1},
      {"copy to the backup", kCopyToBackup, 2},
      {"removal of the listing", kRemoveListing, 3},
  };
  for (const Case& c : cases) {
    FakePlatform fake;
    RunContext context(fake.platform);
    useMergePaths(context, 1);
    auto& f = fake.files.files;
    f[kListing] = kOldListing;
    f[kTemp] = kNewEntry;
    fake.interpreter.setEffect([&](const std::string& line) {
      // The line fails before it has any effect. Even when the removal of the listing is refused,
      // the listing is still there, so the plain message is returned without a word about
      // restoring.
      if (line == c.failingLine)
        return Status::Failure("no interpreter", kIllegalFunctionCall);
      if (line == kCopyToBackup) f[kBackup] = f[kListing];
      return Status::Ok();
    });
    Status s = mergeListing(context);
    EXPECT_EQ(s.message(), "no interpreter") << c.what;
    EXPECT_EQ(s.code(), kIllegalFunctionCall) << c.what;
    EXPECT_EQ(fake.interpreter.lines().size(), c.ran) << c.what;
    EXPECT_EQ(f[kListing], kOldListing) << c.what;
    EXPECT_EQ(fake.interrupts.events(), "hold;release;") << c.what;
  }
}

// finishScan

TEST_F(MergeListingTest, FinishWithoutEntriesRunsNothing) {
  // With no entries added, an earlier backup must stay as it is; it would be replaced if the merge
  // started.
  files()[kBackup] = "an earlier backup\r\n";
  scanned("", 0);
  ASSERT_TRUE(finishScan(context_).ok());
  EXPECT_EQ(fake_.console.text(), "\r\nNo modifications neccesary...\r\n");
  EXPECT_TRUE(commands().empty());
  // Interrupts are not even held, since nothing is going to be changed.
  EXPECT_EQ(fake_.interrupts.events(), "");
  EXPECT_EQ(files()[kListing], kOldListing);
  EXPECT_EQ(files()[kBackup], "an earlier backup\r\n");
  EXPECT_FALSE(context_.channel1.isOpen());
  EXPECT_FALSE(context_.channel2.isOpen());
}

TEST_F(MergeListingTest, FinishWithEntriesMergesThem) {
  scanned(kNewEntry, 1);
  ASSERT_TRUE(finishScan(context_).ok());
  EXPECT_EQ(fake_.console.text(), kMaking);
  EXPECT_EQ(commands(),
            (std::vector<std::string>{kRemoveBackup, kCopyToBackup, kRemoveListing,
                                      kRebuild, kRemoveMarker}));
  // Channel 2 was completed before the rebuild read the scratch output.
  EXPECT_EQ(files()[kListing], kOldListing + kNewEntry);
}

TEST_F(MergeListingTest, ScratchOutputThatCannotBeCompletedStopsTheFinish) {
  scanned(kNewEntry, 1);
  // The failure comes when channel 2 is closed, so the scratch output may be incomplete. Nothing
  // may be appended from it: no message, no command and an unchanged listing, yet both channels
  // end up closed.
  fake_.files.failOn(FileOperation::kClose, kTemp,
                     "closing C:\\PCB\\MAIN\\DIR20.TMP: No space left on device");
  Status s = finishScan(context_);
  EXPECT_EQ(s.message(), "closing C:\\PCB\\MAIN\\DIR20.TMP: No space left on device");
  EXPECT_TRUE(commands().empty());
  EXPECT_EQ(fake_.console.text(), "");
  EXPECT_EQ(files()[kListing], kOldListing);
  EXPECT_FALSE(context_.channel1.isOpen());
  EXPECT_FALSE(context_.channel2.isOpen());
}

// The program's own command layer: the listing is never removed; the platform adds the
// entries in one replacement, its text after a Ctrl-Z kept.
TEST_F(MergeListingTest, TheBuiltInLayerReplacesTheListingInOneStep) {
  fake_.interpreter.setBuiltIn(true);
  files()[kListing] = kOldListing + "\x1aTAIL";
  ASSERT_TRUE(merge().ok());
  // Neither the removal nor the rebuild of the listing appears here; the append goes through the
  // platform's listings instead.
  EXPECT_EQ(commands(),
            (std::vector<std::string>{kRemoveBackup, kCopyToBackup, kRemoveMarker}));
  // The new entry goes in front of the Ctrl-Z. Added at the very end, it would lie behind the end
  // of the text.
  EXPECT_EQ(files()[kListing], kOldListing + kNewEntry + "\x1aTAIL");
  EXPECT_EQ(files()[kBackup], kOldListing + "\x1aTAIL");
  EXPECT_EQ(fake_.interrupts.events(), "hold;release;");
}

TEST_F(MergeListingTest, TheBuiltInLayerStopsWhenTheBackupIsMissing) {
  fake_.interpreter.setBuiltIn(true);
  // The backup is still made by a command line in this mode, so it can still go missing and is
  // checked in the same way.
  onLine(kCopyToBackup, [] {});
  EXPECT_EQ(merge().message(), "making the backup " + kBackup + " of " + kListing +
                                   ": size of " + kBackup +
                                   ": not found; the listing was left as it was");
  expectListingLeftAlone();
}

TEST_F(MergeListingTest, TheBuiltInLayerReportsAnAppendThatFails) {
  fake_.interpreter.setBuiltIn(true);
  // The append replaces the listing in one step, so a failure leaves the old one in place: nothing
  // is restored and the message is passed on unchanged.
  fake_.listings.failOn(ListingOperation::kAppendEntries, kListing,
                        "adding the new entries to " + kListing + ": No space left");
  EXPECT_EQ(merge().message(),
            "adding the new entries to " + kListing + ": No space left");
  expectListingLeftAlone();
}

TEST_F(MergeListingTest, AMergeThatWasStoppedHalfwayIsRecoveredFromTheBackup) {
  const std::string kLine =
      "Restoring the listing from its backup after an interrupted run...\r\n";
  // The marker names the listing the backup and the scratch output were made from;
  // DIR20.A shares them (its base name is DIR20 too).
  const std::string kOther = "C:\\PCB\\MAIN\\DIR20.A";
  // A restore needs the listing gone, with backup, scratch output and a marker naming this listing
  // present. A missing backup or scratch output means there is nothing to recover and is no error.
  // A refusal is given where the backup may belong elsewhere, or where going on would overwrite
  // the last copy of another lost listing.
  struct Case {
    const char* what;
    bool listing, backup, temp;
    const char* marker;  // null: none
    // Whether DIR20.A exists. If the marker names it and it is gone, the backup is its only copy.
    bool otherListing;
    bool restored;
    const char* refusal;  // what the failure says, or null
  } cases[] = {
      {"stopped between removal and rebuild", false, true, true, "DIR20\r\n", false, true,
       nullptr},
      {"listing there", true, true, true, "DIR20\r\n", false, false, nullptr},
      {"no backup: nothing to put back", false, false, true, "DIR20\r\n", false, false,
       nullptr},
      {"no scratch output: no run was stopped", false, true, false, "DIR20\r\n", false,
       false, nullptr},
      {"no marker: not known to be this listing's", false, true, true, nullptr, false,
       false, "is not known to be made from it"},
      {"the backup of another listing that is there", false, true, true, "DIR20.A\r\n",
       true, false, "was made from DIR20.A: it was not put back"},
      {"the backup of another listing lost too", true, true, true, "DIR20.A\r\n", false,
       false, "holds C:\\PCB\\MAIN\\DIR20.A, lost to an interrupted run"},
      {"a marker that names no file", false, true, true, "..\\X\r\n", false, false,
       "is not known to be made from it (C:\\PCB\\MAIN\\DIR20.MRG does not name it)"},
      {"an empty marker of a merge stopped before it wrote it", true, true, true, "",
       false, false, nullptr},
      {"another listing's backup, its listing there: a merge that ended", true, true,
       true, "DIR20.A\r\n", true, false, nullptr},
  };
  for (const Case& c : cases) {
    FakePlatform fake;
    RunContext context(fake.platform);
    useMergePaths(context, 0);
    auto& f = fake.files.files;
    // Differs from the backup's text, so a listing that is present can be told from a restored
    // one.
    if (c.listing) f[kListing] = "current\r\n";
    if (c.backup) f[kBackup] = kOldListing;
    if (c.temp) f[kTemp] = kNewEntry;
    if (c.marker != nullptr) f[kMarker] = c.marker;
    if (c.otherListing) f[kOther] = "other\r\n";
    Status s = recoverInterruptedMerge(context);
    if (c.refusal != nullptr) {
      EXPECT_NE(s.message().find(c.refusal), std::string::npos)
          << c.what << ": " << s.message();
    } else {
      ASSERT_TRUE(s.ok()) << c.what << ": " << s.message();
    }
    EXPECT_EQ(fake.console.text(), c.restored ? kLine : "") << c.what;
    EXPECT_EQ(f.contains(kListing), c.listing || c.restored) << c.what;
    if (c.restored) {
      EXPECT_EQ(f[kListing], kOldListing) << c.what;
    }
    // Indexing a missing file gives an empty string, so "" stands for a backup that does not
    // exist. A recovery copies the backup and never uses it up.
    EXPECT_EQ(f[kBackup], c.backup ? kOldListing : "") << c.what;
    // The recovery copies through the platform's files, without the shell.
    EXPECT_TRUE(fake.interpreter.lines().empty()) << c.what;
    // A marker beside the listing that stands for no lost listing is left from a
    // merge that was stopped: the clean-up removes it, and only such a one.
    bool stale = (c.listing || c.restored) && c.marker != nullptr &&
                 (std::string(c.marker) != "DIR20.A\r\n" || c.otherListing);
    // Called after the recovery, because a restored listing makes its own marker stale. A marker
    // for DIR20.A is stale only while DIR20.A exists; with that listing lost, the marker is what
    // tells whose backup this is and must stay.
    ASSERT_TRUE(removeStaleMarker(context).ok());
    EXPECT_EQ(fake.interpreter.lines(), stale ? std::vector<std::string>{kRemoveMarker}
                                              : std::vector<std::string>{})
        << c.what;
  }
  // The copy itself fails: the run must not go on without a listing.
  files().erase(kListing);
  // Meets every condition for a restore, so the failing copy is the only thing in the way.
  files()[kMarker] = "DIR20\r\n";
  files()[kBackup] = kOldListing;
  files()[kTemp] = kNewEntry;
  fake_.files.failOn(FileOperation::kCopyFile, kListing, "No space left on device");
  EXPECT_EQ(recoverInterruptedMerge(context_).message(),
            "restoring " + kListing + " from " + kBackup +
                " after an interrupted run: No space left on device");
}

// The marker records the backup's size once it is made, and a recovery puts back only
// a backup of that size: one cut short (its bytes had not reached the disk when the
// machine stopped) stays where it is. A marker of an earlier version names the
// listing alone and is recovered as before.
TEST_F(MergeListingTest, ABackupIsPutBackOnlyAsLongAsTheMarkerSays) {
  // The real size and one byte more: the recorded size must match exactly, so even a single
  // missing byte is refused.
  const std::string whole = std::to_string(kOldListing.size());
  const std::string longer = std::to_string(kOldListing.size() + 1);
  // The number counts only when its line is complete. "DIR20" followed by a bare "4" may be the
  // start of a longer number, so it is refused, while a marker without any second line is accepted
  // and the size goes unchecked.
  const struct {
    const char* what;
    std::string marker;
    std::string backup;
    std::string refusal;  // empty: restored
  } cases[] = {
      {"the size it was made", "DIR20\r\n" + whole + "\r\n", kOldListing, ""},
      {"an earlier version's marker", "DIR20\r\n", kOldListing, ""},
      {"an earlier version's marker without its line end", "DIR20", kOldListing, ""},
      {"shorter than made", "DIR20\r\n" + longer + "\r\n", kOldListing,
       "is " + whole + " bytes long, not the " + longer + " bytes " + kMarker},
      {"empty after a power loss", "DIR20\r\n" + whole + "\r\n", "",
       "is 0 bytes long, not the " + whole + " bytes"},
      {"longer than made", "DIR20\r\n0\r\n", kOldListing, "not the 0 bytes"},
      {"a size cut short", "DIR20\r\n4", kOldListing, "is not known to be whole"},
      {"a size that is none", "DIR20\r\nabc\r\n", kOldListing,
       "is not known to be whole"},
  };
  for (const auto& c : cases) {
    FakePlatform fake;
    RunContext context(fake.platform);
    useMergePaths(context, 0);
    auto& f = fake.files.files;
    // The listing is left out in every row, so the marker and the backup alone decide.
    f[kBackup] = c.backup;
    f[kTemp] = kNewEntry;
    f[kMarker] = c.marker;
    Status s = recoverInterruptedMerge(context);
    if (!c.refusal.empty()) {
      EXPECT_NE(s.message().find(c.refusal), std::string::npos)
          << c.what << ": " << s.message();
      EXPECT_NE(s.message().find("it was not put back"), std::string::npos) << c.what;
      // A refusal must not leave a partial listing, which the next run would take for the real
      // one.
      EXPECT_FALSE(f.contains(kListing)) << c.what;
      EXPECT_EQ(fake.console.text(), "") << c.what;
    } else {
      ASSERT_TRUE(s.ok()) << c.what << ": " << s.message();
      EXPECT_EQ(f[kListing], c.backup) << c.what;
    }
    EXPECT_EQ(f[kBackup], c.backup) << c.what;
    // The new entries stay in the scratch output whether or not the backup was put back.
    EXPECT_EQ(f[kTemp], kNewEntry) << c.what;
  }
}

// The marker names the listing before the backup is touched, and adds the backup's
// size once the backup is found whole, before the listing is removed or replaced; a
// replacement that fails leaves it so.
TEST_F(MergeListingTest, TheMarkerRecordsTheBackupsSizeBeforeTheListingIsTouched) {
  // The two states of the marker: the name alone while the backup is being made, then the name
  // with the backup's size.
  const std::string named = "DIR20\r\n";
  const std::string sized = named + std::to_string(kOldListing.size()) + "\r\n";
  for (bool builtIn : {false, true}) {
    FakePlatform fake;
    RunContext context(fake.platform);
    useMergePaths(context, 1);
    fake.interpreter.setBuiltIn(builtIn);
    auto& f = fake.files.files;
    f[kListing] = kOldListing;
    f[kTemp] = kNewEntry;
    std::vector<std::string> markers;
    fake.interpreter.setEffect([&](const std::string& line) {
      // Taken before the line has its effect, so each entry is the marker as that command found
      // it.
      markers.push_back(f.contains(kMarker) ? f[kMarker] : "<none>");
      if (line == kCopyToBackup) f[kBackup] = f[kListing];
      if (line == kRemoveListing) f.erase(kListing);
      if (line == kRebuild) f[kListing] = f[kBackup] + f[kTemp];
      if (line == kRemoveMarker) f.erase(kMarker);
      return Status::Ok();
    });
    if (builtIn) {
      // The replacement fails: the marker stays, with the size, beside the backup.
      fake.listings.failOn(ListingOperation::kAppendEntries, kListing, "No space left");
      EXPECT_FALSE(mergeListing(context).ok());
      // The removal of the old backup and the copy both ran with the name alone; the size was
      // added after the copy and before the append that fails.
      EXPECT_EQ(markers, (std::vector<std::string>{named, named}));
      EXPECT_EQ(f[kMarker], sized);
      continue;
    }
    ASSERT_TRUE(mergeListing(context).ok());
    // The size is there from the removal of the listing on. The last entry is seen by the line
    // that removes the marker, just before it goes.
    EXPECT_EQ(markers, (std::vector<std::string>{named, named, sized, sized, sized}));
    EXPECT_FALSE(f.contains(kMarker));
  }
}

}  // namespace
}  // namespace korvane
