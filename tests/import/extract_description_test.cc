/*
 * Runs extractDescription and clearStaleDescriptions against a fake platform and checks the lines
 * given to the command interpreter, the console text and channel 3. Names that can not be used are
 * refused before any command; otherwise channel 3 is closed, leftover files are deleted, the
 * archiver runs, and FILE_ID.DIZ and then DESC.SDI are tried. The fake runs no real command, so
 * tests attach effects to exact lines, and files appear or vanish only when precisely that text is
 * issued.
 */
#include "import/extract_description.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "listing/dir_line.h"
#include "platform/command_interpreter.h"
#include "run/context/run_context.h"
#include "support/fake_platform.h"
#include "support/phase_test.h"

namespace korvane {
namespace {

const std::string kSkipped = "No descriptions found...   SKIPPED\r\n";
const std::string kRemoveDiz = "IF EXIST FILE_ID.DIZ DEL FILE_ID.DIZ >NUL";
const std::string kRemoveSdi = "IF EXIST DESC.SDI DEL DESC.SDI >NUL";
// The asterisk keeps 4DOS from expanding an alias, so a redefined DEL can not change what this
// line does.
const std::string k4DosRemoveDiz = "IF EXIST FILE_ID.DIZ *DEL/QYZ FILE_ID.DIZ >NUL";
const std::string k4DosRemoveSdi = "IF EXIST DESC.SDI *DEL/QYZ DESC.SDI >NUL";
// The path is kDiskDir followed by the file name. Effects are tied to this exact text, so a change
// to the directory or the command form has to be repeated here.
const std::string kDemoExtract =
    "PKUNZIP -O D:\\DL20\\DEMO.ZIP FILE_ID.DIZ DESC.SDI >NUL";
const std::string kProgress = "Working on DEMO.ZIP...     Searching... ";

DirEntry entryOf(const std::string& fileName) {
  // The extension is what follows the first period. Without a period find gives npos, npos + 1
  // wraps to 0, and the whole name becomes the extension.
  return {fileName, fileName.substr(fileName.find('.') + 1), "  123456", "01-05-96"};
}

// Adds to PhaseTest the deletions that the removal lines would make and the files that an archive
// would yield. Tests with several runs build their own FakePlatform and RunContext for each, since
// console text and recorded commands would otherwise pile up from one run to the next.
class ExtractDescriptionTest : public PhaseTest {
 protected:
  ExtractDescriptionTest() {
    // Both spellings are registered, so a removal takes effect whichever dialect a test selects.
    for (const std::string* line : {&kRemoveDiz, &k4DosRemoveDiz}) {
      onLineRemove(*line, "FILE_ID.DIZ");
    }
    for (const std::string* line : {&kRemoveSdi, &k4DosRemoveSdi}) {
      onLineRemove(*line, "DESC.SDI");
    }
  }

  // The extraction line writes these description files.
  void archiveHolds(const std::string& extractLine,
                    std::map<std::string, std::string> descriptions) {
    // The map is captured by value because the effect runs later, when extract issues the line and
    // the parameter no longer exists.
    onLine(extractLine, [this, descriptions] {
      for (const auto& [name, text] : descriptions) files()[name] = text;
    });
  }
  DescriptionSource extract(const std::string& fileName = "DEMO.ZIP") {
    // Starting from kFileIdDiz gives an expected kNone its meaning: the call has to overwrite the
    // value.
    DescriptionSource source = DescriptionSource::kFileIdDiz;
    Status s = extractDescription(context_, entryOf(fileName), &source);
    EXPECT_TRUE(s.ok()) << s.message();
    return source;
  }
  // The first byte channel 3 gives.
  char firstByte() {
    bool got = false;
    unsigned char byte = 0;
    EXPECT_TRUE(context_.channel3.readByte(&got, &byte).ok());
    EXPECT_TRUE(got);
    return static_cast<char>(byte);
  }
};

TEST_F(ExtractDescriptionTest, ProgressTextFillsFortyColumns) {
  struct Case {
    const char* fileName;
    const char* progress;
  } cases[] = {
      {"A.ZIP", "Working on A.ZIP...        Searching... "},
      {"DEMO.ZIP", "Working on DEMO.ZIP...     Searching... "},
      {"ABCDEFGH.ZIP", "Working on ABCDEFGH.ZIP... Searching... "},
  };
  for (const Case& c : cases) {
    FakePlatform fake;
    RunContext context(fake.platform);
    context.diskDir = kDiskDir;
    DescriptionSource source = DescriptionSource::kFileIdDiz;
    ASSERT_TRUE(extractDescription(context, entryOf(c.fileName), &source).ok());
    EXPECT_EQ(source, DescriptionSource::kNone) << c.fileName;
    EXPECT_EQ(fake.console.text(), c.progress + kSkipped) << c.fileName;
    EXPECT_EQ(std::string(c.progress).size(), 40u) << c.fileName;
  }
}

TEST_F(ExtractDescriptionTest, CommandLinesForEachArchiverAndDialect) {
  struct Case {
    const char* fileName;
    const char* extraction;  // in the plain form
  } cases[] = {
      {"DEMO.ZIP", "PKUNZIP -O D:\\DL20\\DEMO.ZIP FILE_ID.DIZ DESC.SDI >NUL"},
      {"DEMO.ARJ", "ARJ E D:\\DL20\\DEMO.ARJ FILE_ID.DIZ DESC.SDI >NUL"},
      {"DEMO.LZH", "LHA E D:\\DL20\\DEMO.LZH FILE_ID.DIZ DESC.SDI >NUL"},
      {"DEMO.ARC", "PKUNPAK -R D:\\DL20\\DEMO.ARC FILE_ID.DIZ DESC.SDI >NUL"},
      {"DEMO.PAK", "PAK E D:\\DL20\\DEMO.PAK FILE_ID.DIZ DESC.SDI >NUL"},
      {"DEMO.HYP", "HYPER -X D:\\DL20\\DEMO.HYP FILE_ID.DIZ DESC.SDI >NUL"},
      {"DEMO.ZOO", "ZOO E D:\\DL20\\DEMO.ZOO FILE_ID.DIZ DESC.SDI >NUL"},
  };
  for (const Case& c : cases) {
    for (ShellDialect dialect : {kPlain, kWindows95, k4Dos, kBoth}) {
      FakePlatform fake;
      RunContext context(fake.platform);
      context.diskDir = kDiskDir;
      context.dialect = dialect;
      DescriptionSource source = DescriptionSource::kFileIdDiz;
      ASSERT_TRUE(extractDescription(context, entryOf(c.fileName), &source).ok());
      // Only is4Dos changes the lines; Windows 95 alone gives the plain ones. Under 4DOS the
      // archiver gets the asterisk as well as DEL.
      const std::vector<std::string> expected =
          dialect.is4Dos ? std::vector<std::string>{k4DosRemoveDiz, k4DosRemoveSdi,
                                                    std::string("*") + c.extraction}
                         : std::vector<std::string>{kRemoveDiz, kRemoveSdi, c.extraction};
      // Comparing the whole list fixes the order too: a removal issued after the extraction would
      // delete the description just unpacked.
      EXPECT_EQ(fake.interpreter.lines(), expected)
          << c.fileName << " 4DOS " << dialect.is4Dos << " Windows 95 "
          << dialect.isWindows95;
    }
  }
}

TEST_F(ExtractDescriptionTest, FileIdDizIsTakenFirst) {
  archiveHolds(kDemoExtract,
               {{"FILE_ID.DIZ", "from the DIZ"}, {"DESC.SDI", "from the SDI"}});
  EXPECT_EQ(extract(), DescriptionSource::kFileIdDiz);
  EXPECT_EQ(firstByte(), 'f');
  EXPECT_EQ(fake_.console.text(), kProgress);  // the line stays open for the import
  // No line end has been printed, so the message that follows continues at column 40.
  EXPECT_EQ(context_.console.column(), 40u);
  EXPECT_EQ(commands(), (std::vector<std::string>{kRemoveDiz, kRemoveSdi, kDemoExtract}));
}

TEST_F(ExtractDescriptionTest, DescSdiServesWhenFileIdDizIsMissing) {
  archiveHolds(kDemoExtract, {{"DESC.SDI", "SDI text"}});
  EXPECT_EQ(extract(), DescriptionSource::kDescSdi);
  EXPECT_EQ(firstByte(), 'S');
  EXPECT_EQ(fake_.console.text(), kProgress);
}

TEST_F(ExtractDescriptionTest, DescSdiServesWhenFileIdDizCannotBeOpened) {
  archiveHolds(kDemoExtract, {{"FILE_ID.DIZ", "DIZ text"}, {"DESC.SDI", "SDI text"}});
  // A file that exists but refuses to open is treated like a missing one: the error is neither
  // returned nor printed, and DESC.SDI is tried next.
  fake_.files.failOn(FileOperation::kOpenForReading, "FILE_ID.DIZ",
                     "opening FILE_ID.DIZ: Permission denied");
  EXPECT_EQ(extract(), DescriptionSource::kDescSdi);
  EXPECT_EQ(firstByte(), 'S');
  EXPECT_EQ(fake_.console.text(), kProgress);
}

TEST_F(ExtractDescriptionTest, NeitherFileGivesTheSkippedReport) {
  struct Case {
    const char* what;
    std::map<std::string, std::string> descriptions;
    bool refuseBoth;
  } cases[] = {
      {"archive holds neither", {}, false},
      {"both there but neither opens", {{"FILE_ID.DIZ", "x"}, {"DESC.SDI", "y"}}, true},
  };
  for (const Case& c : cases) {
    FakePlatform fake;
    RunContext context(fake.platform);
    context.diskDir = kDiskDir;
    // The effect refers to fake and c, which both outlive the call within this pass of the loop.
    // Only the extraction line writes files.
    fake.interpreter.setEffect([&](const std::string& line) {
      if (line == kDemoExtract) {
        for (const auto& [name, text] : c.descriptions) fake.files.files[name] = text;
      }
      return Status::Ok();
    });
    if (c.refuseBoth) {
      for (const char* name : {"FILE_ID.DIZ", "DESC.SDI"}) {
        fake.files.failOn(FileOperation::kOpenForReading, name, "Permission denied");
      }
    }
    DescriptionSource source = DescriptionSource::kFileIdDiz;
    ASSERT_TRUE(extractDescription(context, entryOf("DEMO.ZIP"), &source).ok());
    EXPECT_EQ(source, DescriptionSource::kNone) << c.what;
    EXPECT_EQ(fake.console.text(), kProgress + kSkipped) << c.what;
    EXPECT_EQ(context.console.column(), 0u) << c.what;
    EXPECT_FALSE(context.channel3.isOpen()) << c.what;
  }
}

// With -V the skip report is followed, on a line of its own, by why the archive gave no
// description, as the command interpreter tells it; without -V, or when the interpreter
// cannot tell, the console is as it always was.
TEST_F(ExtractDescriptionTest, VerboseSkipReportIsFollowedByTheReason) {
  using R = ExtractionReason;
  const struct {
    ExtractionOutcome told;
    std::string line;  // after the skip report, with -V
  } cases[] = {
      {{R::kUnknown, ""}, ""},
      {{R::kNoDescription, ""}, "The archive holds no FILE_ID.DIZ or DESC.SDI\r\n"},
      {{R::kDamaged, "FILE_ID.DIZ: fails its CRC"},
       "The archive is damaged: FILE_ID.DIZ: fails its CRC\r\n"},
      {{R::kEncrypted, "FILE_ID.DIZ is encrypted"},
       "The description is encrypted: FILE_ID.DIZ is encrypted\r\n"},
      {{R::kUnsupportedMethod, "method 77"},
       "The description is packed by a method no extractor decodes: method 77\r\n"},
      {{R::kToolMissing, "arj, 7zz, unar"},
       "No archiver that could read it is installed: arj, 7zz, unar\r\n"},
      {{R::kToolTimedOut, "arj was stopped after 30000 ms"},
       "The archivers ran out of time: arj was stopped after 30000 ms\r\n"},
      {{R::kToolFailed, "/usr/bin/arj failed with exit status 3"},
       "The archiver failed: /usr/bin/arj failed with exit status 3\r\n"},
      {{R::kUnsafeMemberName, "the archive stores it as \"../FILE_ID.DIZ\""},
       "The description's name in the archive is unsafe: the archive stores it as "
       "\"../FILE_ID.DIZ\"\r\n"},
      {{R::kUnreadable, "opening D.ZIP: Permission denied"},
       "The archive could not be read: opening D.ZIP: Permission denied\r\n"},
      // A name from the archive cannot move the cursor or clear the screen.
      {{R::kUnsafeMemberName, "\"\x1b[2J\r\n\x7f\""},
       "The description's name in the archive is unsafe: \"?[2J???\"\r\n"},
  };
  for (const auto& c : cases) {
    for (bool verbose : {false, true}) {
      FakePlatform fake;
      RunContext context(fake.platform);
      context.diskDir = kDiskDir;
      context.verbose = verbose;
      // The fake unpacks nothing itself, so the outcome it will tell is set before the call.
      fake.interpreter.setLastExtraction(c.told);
      DescriptionSource source = DescriptionSource::kFileIdDiz;
      ASSERT_TRUE(extractDescription(context, entryOf("DEMO.ZIP"), &source).ok());
      EXPECT_EQ(fake.console.text(), kProgress + kSkipped + (verbose ? c.line : ""))
          << extractionReasonName(c.told.reason) << " verbose " << verbose;
      EXPECT_EQ(context.console.column(), 0u);
    }
  }
  // A description that was found needs no reason.
  archiveHolds(kDemoExtract, {{"FILE_ID.DIZ", "from the DIZ"}});
  fake_.interpreter.setLastExtraction({R::kDamaged, "DESC.SDI: fails its CRC"});
  context_.verbose = true;
  EXPECT_EQ(extract(), DescriptionSource::kFileIdDiz);
  EXPECT_EQ(fake_.console.text(), kProgress);
}

TEST_F(ExtractDescriptionTest, LeftoverDescriptionIsRemovedBeforeTheExtraction) {
  // The archive yields nothing here, so without the removals these files would be taken for the
  // description of DEMO.ZIP; a probe can not tell which archive a file came from.
  files()["FILE_ID.DIZ"] = "from the archive before";
  files()["DESC.SDI"] = "from the archive before";
  EXPECT_EQ(extract(), DescriptionSource::kNone);
  EXPECT_EQ(fake_.console.text(), kProgress + kSkipped);
  // The probe creates nothing.
  EXPECT_FALSE(files().contains("FILE_ID.DIZ"));
  EXPECT_FALSE(files().contains("DESC.SDI"));
}

TEST_F(ExtractDescriptionTest, DescriptionStillOpenOnChannelThreeIsClosedFirst) {
  files()["OLD.DIZ"] = "old";
  ASSERT_TRUE(context_.channel3.open(fake_.files, "OLD.DIZ").ok());
  // Starts as true so that the test also fails if the removal line is never issued.
  bool openAtRemoval = true;
  onLine(kRemoveDiz, [&] {
    openAtRemoval = context_.channel3.isOpen();
    files().erase("FILE_ID.DIZ");
  });
  archiveHolds(kDemoExtract, {{"FILE_ID.DIZ", "new"}});
  EXPECT_EQ(extract(), DescriptionSource::kFileIdDiz);
  EXPECT_FALSE(openAtRemoval);
  // The n comes from the new text; an o would mean that the channel still reads OLD.DIZ.
  EXPECT_EQ(firstByte(), 'n');
}

TEST_F(ExtractDescriptionTest, NameSpecialToTheInterpreterIsSkippedWithoutACommand) {
  // Each name holds a character that can change the meaning of a command line, such as the percent
  // sign that marks a variable. The archive is skipped as a whole: not even the removals run.
  for (const char* fileName : {"100%.ZIP", "A^B.ARJ", "A&B.LZH", "A`B.ZOO"}) {
    FakePlatform fake;
    RunContext context(fake.platform);
    context.diskDir = kDiskDir;
    DescriptionSource source = DescriptionSource::kFileIdDiz;
    ASSERT_TRUE(extractDescription(context, entryOf(fileName), &source).ok());
    EXPECT_EQ(source, DescriptionSource::kNone) << fileName;
    std::string progress = std::string("Working on ") + fileName + "...";
    // The subtraction is unsigned, so a name longer than 13 characters would wrap to a huge count.
    // The names here have 7 or 8 characters and get 6 or 5 blanks.
    progress.append(13 - std::string(fileName).size(), ' ');
    EXPECT_EQ(fake.console.text(),
              progress + "Searching... Unsafe file name...        SKIPPED\r\n")
        << fileName;
    EXPECT_TRUE(fake.interpreter.lines().empty()) << fileName;
  }
}

// A leading % makes the line one the BBS and the name index never take as an entry,
// in both modes; a % further on is only the interpreter's concern.
TEST_F(ExtractDescriptionTest, NameThatCannotBeListedIsSkippedInBothModes) {
  // A percent sign inside the name is accepted when the interpreter is built in and refused
  // otherwise; a leading one is refused in both modes. %A.ZIP without the built-in interpreter
  // meets both conditions and must give the listing report, so that check has to win over the one
  // for special characters.
  struct Case {
    const char* fileName;
    bool builtIn;
    const char* report;  // null: it is extracted
  } cases[] = {
      {"%A.ZIP", true, "Name can not be listed...  SKIPPED"},
      {"%A.ZIP", false, "Name can not be listed...  SKIPPED"},
      {"%%.ZIP", true, "Name can not be listed...  SKIPPED"},
      {"%1.ARJ", false, "Name can not be listed...  SKIPPED"},
      {"A%B.ZIP", true, nullptr},
      {"A%B.ZIP", false, "Unsafe file name...        SKIPPED"},
  };
  for (const Case& c : cases) {
    FakePlatform fake;
    fake.interpreter.setBuiltIn(c.builtIn);
    RunContext context(fake.platform);
    context.diskDir = kDiskDir;
    DirEntry entry = entryOf(c.fileName);
    // The announcement comes before the extraction and may prefetch the archive. A name that can
    // not be listed must be turned away here as well, which the check of prefetched below
    // confirms.
    announceExtraction(context, entry);
    DescriptionSource source = DescriptionSource::kFileIdDiz;
    ASSERT_TRUE(extractDescription(context, entry, &source).ok());
    EXPECT_EQ(source, DescriptionSource::kNone) << c.fileName;
    if (c.report == nullptr) {
      EXPECT_FALSE(fake.interpreter.lines().empty()) << c.fileName;
      continue;
    }
    std::string progress = std::string("Working on ") + c.fileName + "...";
    progress.append(13 - std::string(c.fileName).size(), ' ');
    EXPECT_EQ(fake.console.text(), progress + "Searching... " + c.report + "\r\n")
        << c.fileName << " " << c.builtIn;
    EXPECT_TRUE(fake.interpreter.lines().empty()) << c.fileName;
    EXPECT_TRUE(fake.interpreter.prefetched().empty()) << c.fileName;
  }
}

TEST_F(ExtractDescriptionTest, CommandThatCannotRunIsReturned) {
  struct Case {
    const char* what;
    std::string failingLine;
    // The failing line is part of the list, because the fake records a line before its effect
    // decides the result.
    std::vector<std::string> ran;
  } cases[] = {
      {"first removal", kRemoveDiz, {kRemoveDiz}},
      {"second removal", kRemoveSdi, {kRemoveDiz, kRemoveSdi}},
      {"extraction", kDemoExtract, {kRemoveDiz, kRemoveSdi, kDemoExtract}},
  };
  for (const Case& c : cases) {
    FakePlatform fake;
    RunContext context(fake.platform);
    context.diskDir = kDiskDir;
    // The effect below deletes nothing, so this file stays and would be opened by any probe made
    // after the failure.
    fake.files.files["FILE_ID.DIZ"] = "left over";
    fake.interpreter.setEffect([&](const std::string& line) {
      return line == c.failingLine ? Status::Failure("out of memory", kOutOfMemory)
                                   : Status::Ok();
    });
    DescriptionSource source = DescriptionSource::kFileIdDiz;
    Status s = extractDescription(context, entryOf("DEMO.ZIP"), &source);
    EXPECT_EQ(s.message(), "out of memory") << c.what;
    EXPECT_EQ(s.code(), kOutOfMemory) << c.what;
    EXPECT_EQ(source, DescriptionSource::kNone) << c.what;
    EXPECT_EQ(fake.interpreter.lines(), c.ran) << c.what;
    // No probe after a failed command: the leftover file is not taken.
    EXPECT_FALSE(context.channel3.isOpen()) << c.what;
  }
}

TEST_F(ExtractDescriptionTest, ExtractionLineTooLongIsRefusedBeforeItRuns) {
  // 49 characters besides the directory: 76 make 125.
  context_.diskDir = "D:\\" + std::string(72, 'D') + "\\";
  // Guards the sum: the drive with its backslash is 3 characters, the run of D is 72 and the last
  // backslash is 1.
  ASSERT_EQ(context_.diskDir.size(), 76u);
  DescriptionSource source = DescriptionSource::kFileIdDiz;
  Status s = extractDescription(context_, entryOf("ABCDEFGH.ZIP"), &source);
  EXPECT_FALSE(s.ok());
  EXPECT_EQ(s.code(), kIllegalFunctionCall);
  // Only the extraction line is refused; the two removals before it have already run.
  EXPECT_EQ(commands(), (std::vector<std::string>{kRemoveDiz, kRemoveSdi}));
  EXPECT_EQ(source, DescriptionSource::kNone);
}

// clearStaleDescriptions

TEST(ClearStaleDescriptionsTest, SixPlainRemovalsInEveryDialect) {
  // DEL leaves a file that is read-only or hidden, so ATTRIB clears the attributes and a second
  // DEL follows. Where the first DEL worked, IF EXIST turns the other two lines into nothing.
  // Unlike the removals in extractDescription, these keep the plain form under 4DOS.
  const std::vector<std::string> expected = {
      "IF EXIST FILE_ID.DIZ DEL FILE_ID.DIZ >NUL",
      "IF EXIST FILE_ID.DIZ ATTRIB -H -R -S FILE_ID.DIZ >NUL",
      "IF EXIST FILE_ID.DIZ DEL FILE_ID.DIZ >NUL",
      "IF EXIST DESC.SDI DEL DESC.SDI >NUL",
      "IF EXIST DESC.SDI ATTRIB -H -R -S DESC.SDI >NUL",
      "IF EXIST DESC.SDI DEL DESC.SDI >NUL",
  };
  for (ShellDialect dialect : {kPlain, kWindows95, k4Dos, kBoth}) {
    FakePlatform fake;
    RunContext context(fake.platform);
    context.dialect = dialect;
    // The list is read from inside a command, the first time it is not empty. Names registered
    // only after the removals would leave this vector empty and fail the comparison.
    std::vector<std::string> scratchAtFirst;
    fake.interpreter.setEffect([&](const std::string&) {
      if (scratchAtFirst.empty()) scratchAtFirst = fake.interrupts.scratchFiles();
      return Status::Ok();
    });
    ASSERT_TRUE(clearStaleDescriptions(context).ok());
    EXPECT_EQ(fake.interpreter.lines(), expected) << dialect.is4Dos;
    EXPECT_EQ(scratchAtFirst, (std::vector<std::string>{"FILE_ID.DIZ", "DESC.SDI"}));
    EXPECT_EQ(fake.console.text(), "");
  }
}

TEST(ClearStaleDescriptionsTest, StopsAtTheFirstLineThatCannotRun) {
  FakePlatform fake;
  RunContext context(fake.platform);
  fake.interpreter.setEffect([&](const std::string&) {
    // The line being run is already in lines, so a size of 3 picks the third one, the second DEL
    // of FILE_ID.DIZ.
    return fake.interpreter.lines().size() == 3
               ? Status::Failure("no interpreter", kIllegalFunctionCall)
               : Status::Ok();
  });
  Status s = clearStaleDescriptions(context);
  EXPECT_EQ(s.message(), "no interpreter");
  EXPECT_EQ(fake.interpreter.lines().size(), 3u);
}

}  // namespace
}  // namespace korvane
