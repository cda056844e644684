#include "platform/commands/builtin_interpreter.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/base/memory_files.h"
#include "platform/commands/basic_commands.h"
#include "platform/commands/comspec_interpreter.h"
#include "platform/extract/archive_extractor.h"
#include "platform/extract/extractor_chain.h"
#include "platform/files/dos_path_resolver.h"
#include "support/scratch_directory.h"

namespace korvane {
namespace {

using namespace std::string_literals;

const std::string kBad = "Bad command or file name\r\n";
const std::string kNotFound = "File not found\r\n";
const std::string kCopied = "        1 file(s) copied\r\n";

// Records each extraction and writes the members it is told the archive holds.
class RecordingExtractor : public ArchiveExtractor {
 public:
  ExtractedMembers extract(std::string_view archiverCommand,
                           const std::string& archiveHostPath,
                           const std::vector<std::string>& memberNames,
                           const MemberTarget& target) override {
    std::string call = std::string(archiverCommand) + "|" + archiveHostPath + "|";
    for (const std::string& member : memberNames) call += member + ",";
    calls.push_back(call + "|" + (target.memory ? "(memory)" : target.directory));
    std::vector<std::string> written;
    for (const std::string& member : memberNames) {
      if (member != held) continue;
      if (target.memory) {
        target.memory->put(member, "d");
      } else {
        ScratchDirectory::writeFile(target.directory + "/" + member, "d");
      }
      written.push_back(member);
    }
    return {written, targetFailure, outcome};
  }
  void prefetch(std::string_view archiverCommand, const std::string& archiveHostPath,
                const std::vector<std::string>& memberNames) override {
    std::string call = std::string(archiverCommand) + "|" + archiveHostPath + "|";
    for (const std::string& member : memberNames) call += member + ",";
    prefetched.push_back(call);
  }
  bool readsAhead() const override { return readingAhead; }
  std::vector<std::string> calls;
  std::vector<std::string> prefetched;
  bool readingAhead = true;
  std::string held;
  Status targetFailure;
  ExtractionOutcome outcome;  // what every extraction says came of it
};

class BuiltinInterpreterTest : public ::testing::Test {
 protected:
  // What `line` wrote on standard output; `failure` is what run() is to return.
  std::string run(const std::string& line, const std::string& failure = "") {
    // The status is compared inside the captured call and the caller gets the printed text. The
    // default empty failure requires that run() succeeds.
    return captureStandardOutput(
        [&] { EXPECT_EQ(interpreter_.run(line).message(), failure) << line; });
  }

  struct Case {
    std::string line;
    Entries before;
    Entries after;
    std::string output;   // on standard output
    std::string failure;  // what run() returns: a file it had to write and could not
  };
  void check(const Case& c) {
    // Each case starts from its own folder, so files made by the case before cannot decide the
    // result.
    scratch_.reset(c.before);
    std::string output = run(c.line, c.failure);
    EXPECT_EQ(visible(c.output), visible(output)) << c.line;
    EXPECT_EQ(visible(c.after), visible(ScratchDirectory::entries())) << c.line;
  }

  ScratchDirectory scratch_;
  DosPathResolver resolver_{[](const char*) -> const char* { return nullptr; }};
  RecordingExtractor extractor_;
  // Declared last because it is built from resolver_ and from commands that use extractor_;
  // members are constructed in the order of declaration and destroyed in reverse.
  BuiltinInterpreter interpreter_{resolver_, standardBuiltinCommands(extractor_)};
};

// No line goes to a shell: a line may be of any length, a path of up to the 4095
// characters the system takes.
TEST_F(BuiltinInterpreterTest, TakesLinesOfAnyLengthAndLinuxPaths) {
  CommandLimits limits = interpreter_.commandLimits();
  EXPECT_EQ(limits.longestLine, std::size_t(-1));
  EXPECT_EQ(limits.longestPath, 4095u);
}

TEST_F(BuiltinInterpreterTest, RedirectionTakesTheOutput) {
  // Blanks around the sign do not become part of the target's name, and NUL in either letter case
  // swallows the output without making a file. The message for an unknown command is redirected
  // too.
  const Case cases[] = {
      {"DEL MISSING", {}, {}, kNotFound},
      {"DEL MISSING >OUT.TXT", {}, {{"OUT.TXT", kNotFound}}, ""},
      {"DEL MISSING>OUT.TXT", {}, {{"OUT.TXT", kNotFound}}, ""},
      {"DEL MISSING   >  OUT.TXT  ", {}, {{"OUT.TXT", kNotFound}}, ""},
      {"DEL MISSING >NUL", {}, {}, ""},
      {"DEL MISSING>nul", {}, {}, ""},
      // An existing target is emptied even when the command writes nothing.
      {"DEL A >OUT.TXT", {{"A", "1"}, {"OUT.TXT", "old"}}, {{"OUT.TXT", ""}}, ""},
      // A target that cannot be created keeps the command from running, and the line
      // fails: what it was to write is missing.
      {"DEL A >D",
       {{"A", "1"}, {"D", kDirectory}},
       {{"A", "1"}, {"D", kDirectory}},
       "File creation error\r\n",
       "creating D: Is a directory"},
      {"FOO >OUT.TXT", {}, {{"OUT.TXT", kBad}}, ""},
  };
  for (const Case& c : cases) check(c);
}

TEST_F(BuiltinInterpreterTest, IfExistRunsTheCommandOnlyWhenThePathExists) {
  // A directory counts as existing. Nested conditions must hold together: with A present and C
  // missing, the inner DEL does not run and B stays.
  const Case cases[] = {
      {"IF EXIST A DEL A", {{"A", "1"}}, {}, ""},
      {"IF EXIST A DEL B", {{"B", "1"}}, {{"B", "1"}}, ""},
      {"if exist A del A", {{"A", "1"}}, {}, ""},
      {"IF EXIST D DEL A", {{"A", "1"}, {"D", kDirectory}}, {{"D", kDirectory}}, ""},
      // The redirection belongs to the inner command: no file when it does not run.
      {"IF EXIST A DEL B >OUT.TXT", {{"B", "1"}}, {{"B", "1"}}, ""},
      {"IF EXIST B DEL A >OUT.TXT",
       {{"B", "1"}},
       {{"B", "1"}, {"OUT.TXT", kNotFound}},
       ""},
      {"IF EXIST A IF EXIST B DEL B", {{"A", ""}, {"B", ""}}, {{"A", ""}}, ""},
      {"IF EXIST A IF EXIST C DEL B", {{"A", ""}, {"B", ""}}, {{"A", ""}, {"B", ""}}, ""},
  };
  for (const Case& c : cases) check(c);
}

TEST_F(BuiltinInterpreterTest, DelRemovesOneFile) {
  // The argument is one literal name, not a pattern: * removes the file called * and spares b, and
  // ? finds nothing although b would match it. A refused or missing file gives a message, yet
  // run() still succeeds.
  const Case cases[] = {
      {"DEL A", {{"A", "1"}, {"B", "2"}}, {{"B", "2"}}, ""},
      {"DEL SUB\\A", {{"SUB", kDirectory}}, {{"SUB", kDirectory}}, kNotFound},
      {"DEL D", {{"D", kDirectory}}, {{"D", kDirectory}}, "Access denied\r\n"},
      // Shell characters are part of the name.
      {"DEL a;b", {{"a;b", ""}, {"b", ""}}, {{"b", ""}}, ""},
      {"DEL *", {{"*", ""}, {"b", ""}}, {{"b", ""}}, ""},
      {"DEL ?", {{"b", ""}}, {{"b", ""}}, kNotFound},
  };
  for (const Case& c : cases) check(c);
}

TEST_F(BuiltinInterpreterTest, CopyWritesTheDestination) {
  // The s suffix keeps the whole literal; as a plain C string it would end at the zero byte after
  // "a".
  const std::string binary = "a\0b\x1a\r\nc"s;
  // A single source is copied byte for byte, including zero and 0x1A. Joined sources are cut at
  // their first 0x1A: "ab\x1axx\x1a" and "cd\x1ayy" give "abcd", with no 0x1A added at the end.
  // Without one, both are taken whole. When A is source and destination, it must be read before it
  // is replaced, giving "ab".
  const Case cases[] = {
      {"COPY A B", {{"A", binary}}, {{"A", binary}, {"B", binary}}, kCopied},
      {"COPY/Y A B>NUL", {{"A", "new"}, {"B", "old"}}, {{"A", "new"}, {"B", "new"}}, ""},
      {"COPY A B >NUL", {{"A", ""}, {"B", "old"}}, {{"A", ""}, {"B", ""}}, ""},
      {"COPY A + B C >NUL",
       {{"A", "ab\x1axx\x1a"}, {"B", "cd\x1ayy"}},
       {{"A", "ab\x1axx\x1a"}, {"B", "cd\x1ayy"}, {"C", "abcd"}},
       ""},
      {"COPY A + B C >NUL",
       {{"A", "ab\r\n"}, {"B", "cd\r\n"}},
       {{"A", "ab\r\n"}, {"B", "cd\r\n"}, {"C", "ab\r\ncd\r\n"}},
       ""},
      {"COPY/Y A + B C>NUL",
       {{"A", "a"}, {"B", "b"}, {"C", "old"}},
       {{"A", "a"}, {"B", "b"}, {"C", "ab"}},
       ""},
      // The backup joined with the new entries may rebuild the listing in place.
      {"COPY A + B A >NUL", {{"A", "a"}, {"B", "b"}}, {{"A", "ab"}, {"B", "b"}}, ""},
  };
  for (const Case& c : cases) check(c);
  // Kept out of the table because the listing shows SUB only as a directory; the copied file
  // inside has to be read separately.
  check({"COPY A SUB\\B >NUL",
         {{"A", "x"}, {"SUB", kDirectory}},
         {{"A", "x"}, {"SUB", kDirectory}},
         ""});
  EXPECT_EQ("x", ScratchDirectory::readFile("SUB/B"));
}

// The backup as the merge makes it: every byte of the listing, a Ctrl-Z and what
// follows it included, over more than one read; and the listing's mode and owner, not
// those of an earlier backup.
TEST_F(BuiltinInterpreterTest, TheBackupIsTheListingByteForByteWithItsModeAndOwner) {
  std::string listing;
  for (int i = 0; i < 200'000; ++i) listing += static_cast<char>(i * 7 % 256);
  bool root = ::geteuid() == 0;
  for (mode_t mode : {mode_t{0640}, mode_t{0604}}) {
    scratch_.reset({{"DIR20", listing}, {"DIR20.BAK", "an older generation\r\n"}});
    ASSERT_EQ(0, ::chmod("DIR20", mode));
    ASSERT_EQ(0, ::chmod("DIR20.BAK", 0600));
    if (root) {
      ASSERT_EQ(0, ::chown("DIR20", 65534, 65534));
    }
    EXPECT_EQ("", run("COPY DIR20 DIR20.BAK>NUL"));
    std::string backup = ScratchDirectory::readFile("DIR20.BAK");
    EXPECT_EQ(backup.size(), 200'000u);
    EXPECT_TRUE(backup == listing) << "the backup differs from the listing";
    struct stat status {};
    ASSERT_EQ(0, ::stat("DIR20.BAK", &status));
    EXPECT_EQ(status.st_mode & 07777, mode) << std::oct << mode;
    if (root) {
      EXPECT_EQ(status.st_uid, 65534u);
      EXPECT_EQ(status.st_gid, 65534u);
    }
  }
}

TEST_F(BuiltinInterpreterTest, CopyThatCannotBeDoneLeavesTheDestination) {
  // A missing source only prints a message, while a destination that cannot be written also makes
  // run() fail. In A + MISSING the first source is readable, yet C must keep "old", so joined text
  // may not go straight into the destination.
  const Case cases[] = {
      {"COPY MISSING B", {}, {}, kNotFound},
      {"COPY MISSING B", {{"B", "old"}}, {{"B", "old"}}, kNotFound},
      {"COPY A + MISSING C",
       {{"A", "a"}, {"C", "old"}},
       {{"A", "a"}, {"C", "old"}},
       kNotFound},
      {"COPY MISSING + A C", {{"A", "a"}}, {{"A", "a"}}, kNotFound},
      {"COPY D B", {{"D", kDirectory}}, {{"D", kDirectory}}, kNotFound},
      // A directory in the destination's place: nothing is left beside it.
      {"COPY A D",
       {{"A", "a"}, {"D", kDirectory}},
       {{"A", "a"}, {"D", kDirectory}},
       "File creation error\r\n",
       "replacing D: Is a directory"},
      {"COPY A NOSUCH\\B",
       {{"A", "a"}},
       {{"A", "a"}},
       "File creation error\r\n",
       "creating a copy beside NOSUCH\\B (NOSUCH/B): No such file or directory"},
  };
  for (const Case& c : cases) check(c);
}

// The copy runs in a child whose file size limit is below the new content; the write
// fails with EFBIG because SIGXFSZ is ignored.
TEST_F(BuiltinInterpreterTest, CopyWhoseWriteFailsKeepsTheOldDestination) {
  // 4096 bytes exceed the 1024 allowed in the child, so the write breaks off after the copy has
  // been started.
  const std::string big(4096, 'x');
  scratch_.reset({{"BIG", big}, {"DEST", "old listing"}});
  // The limit is set in a child because lowering the hard limit could not be undone in the test
  // process without privileges, and later tests would run under it.
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit = {1024, 1024};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    // The redirected message is far shorter than 1024 bytes, so OUT can still be written under the
    // same limit.
    Status s = interpreter_.run("COPY BIG DEST >OUT");
    ::_exit(s.message() == "writing the copy to DEST: File too large" ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(child, ::waitpid(child, &status, 0));
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the failed copy fails its command line";
  // DEST keeps its old text and no partly written copy is left beside it; the only new entry is
  // the redirected message.
  Entries expected = {
      {"BIG", big}, {"DEST", "old listing"}, {"OUT", "Insufficient disk space\r\n"}};
  EXPECT_EQ(visible(expected), visible(ScratchDirectory::entries()));
}

TEST_F(BuiltinInterpreterTest, AttribMakesTheFileWritableForItsOwner) {
  const struct {
    // Only the owner's write bit, 0200, is added: 0444 becomes 0644, 04444 becomes 04644 with its
    // set-user-ID bit kept, and 0644 stays as it is.
    mode_t before;
    mode_t after;
  } cases[] = {{0444, 0644}, {0400, 0600}, {0555, 0755}, {04444, 04644}, {0644, 0644}};
  for (const auto& c : cases) {
    scratch_.reset({{"FILE_ID.DIZ", "x"}});
    ASSERT_EQ(0, ::chmod("FILE_ID.DIZ", c.before));
    EXPECT_EQ("", run("IF EXIST FILE_ID.DIZ ATTRIB -H -R -S FILE_ID.DIZ >NUL"));
    struct stat status {};
    ASSERT_EQ(0, ::stat("FILE_ID.DIZ", &status));
    // The mask 07777 drops the file type but keeps the set-user-ID bit, which a mask of 0777 would
    // hide in the 04444 case.
    EXPECT_EQ(c.after, status.st_mode & 07777) << std::oct << c.before;
  }
  EXPECT_EQ(kNotFound, run("ATTRIB -H -R -S MISSING"));
}

TEST_F(BuiltinInterpreterTest, OtherLinesAreRefusedWithoutEffect) {
  // These lines are refused as a whole, before a redirection makes a file or a command touches A
  // or B. Shell syntax has no meaning here, and a tab does not separate words. The inner command
  // of IF EXIST is checked even when the path is missing, so IF EXIST MISSING FOO is refused too.
  const char* lines[] = {
      "FOO",
      "",
      "   ",
      "ECHO hi",
      "DEL",
      "DEL A B",
      "DEL x;rm -rf /",
      "DEL A;rm B",
      "DEL $(rm B)",
      "DEL `rm B`",
      "DEL\tA",
      "rm A",
      "VER X",
      ">OUT",
      "DEL A >",
      "DEL A >B C",
      "DEL A >>B",
      "DEL A >B >C",
      "DEL A | DEL B",
      "COPY A",
      "COPY A B C",
      "COPY A + B",
      "COPY A - B C",
      "COPY A + B C D",
      "ATTRIB A",
      "ATTRIB -R A",
      "ATTRIB -H -R -S A B",
      "DIR",
      "DIR A B",
      "IF",
      "IF EXIST",
      "IF EXIST A",
      "IF EXIST A FOO",
      "IF EXIST MISSING FOO",
      "IF NOT EXIST A DEL A",
      "PKUNZIP -O",
      "PKUNZIP -O X.ZIP",
      "PKUNZIP X.ZIP FILE_ID.DIZ",
      "PKUNZIP -O X.ZIP ..\\B",
      "PKUNZIP -O X.ZIP /tmp/B",
  };
  for (const char* line : lines) {
    check({line, {{"A", "1"}, {"B", "2"}}, {{"A", "1"}, {"B", "2"}}, kBad});
  }
  // The s suffix carries the zero byte into the line. Were the line cut there, it would read DEL A
  // and remove the file.
  check({"DEL A\0B"s, {{"A", "1"}}, {{"A", "1"}}, kBad});
  // The malformed PKUNZIP lines, among them those with a path for a member name, must be stopped
  // before they reach the extractor.
  EXPECT_TRUE(extractor_.calls.empty());
}

TEST_F(BuiltinInterpreterTest, VerNamesThisLayerAndNoDosDialect) {
  scratch_.reset({});
  EXPECT_EQ("", run("VER >VER.TMP"));
  std::string text = ScratchDirectory::readFile("VER.TMP");
  // A position of 0 means that the text begins with this heading; the next check subtracts 3, the
  // length of "]\r\n", to require that the text ends with it.
  EXPECT_EQ(0u, text.find("\r\nKORVANE built-in command layer [")) << visible(text);
  EXPECT_EQ(text.size() - 3, text.find("]\r\n")) << visible(text);
  EXPECT_EQ(std::string::npos, text.find("Windows 95"));
  EXPECT_EQ(std::string::npos, text.find("4DOS"));
}

TEST(VersionTextTest, NeverNamesADosDialect) {
  // A system or release that contains a DOS dialect's name loses the whole bracket: "6.1-4DOS"
  // contains "4DOS", so only the fixed heading is left.
  const struct {
    const char* system;
    const char* release;
    const char* text;
  } cases[] = {
      {"Linux", "6.1.0-18-amd64",
       "KORVANE built-in command layer [Linux 6.1.0-18-amd64]"},
      {"Linux", "6.1-4DOS", "KORVANE built-in command layer"},
      {"Windows 95", "4.00", "KORVANE built-in command layer"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.text, versionText(c.system, c.release)) << c.release;
  }
}

TEST_F(BuiltinInterpreterTest, ArchiverCommandsGoToTheExtractor) {
  // The list comes from the extractor chain itself, so an archiver command added there is tried
  // here as well.
  for (std::string_view archiver : chainedArchiverCommands()) {
    scratch_.reset({{"ARC", kDirectory}});
    extractor_.calls.clear();
    // Two members are asked for and one is held, so just DESC.SDI may appear on disk, without a
    // message for the other.
    extractor_.held = "DESC.SDI";
    std::string line = std::string(archiver) + " ARC\\DEMO.X FILE_ID.DIZ DESC.SDI >NUL";
    EXPECT_EQ("", run(line));
    ASSERT_EQ(1u, extractor_.calls.size()) << line;
    // The members go to the current directory.
    EXPECT_EQ(std::string(archiver) + "|ARC/DEMO.X|FILE_ID.DIZ,DESC.SDI,|.",
              extractor_.calls[0]);
    EXPECT_EQ(visible(Entries{{"ARC", kDirectory}, {"DESC.SDI", "d"}}),
              visible(ScratchDirectory::entries()))
        << line;
  }
}

// An archiver line announced ahead reaches the extractor's prefetch with the archive
// resolved; nothing runs, nothing is written or printed, and other lines are ignored.
TEST_F(BuiltinInterpreterTest, AnnouncedArchiverLinesArePrefetched) {
  scratch_.reset({{"ARC", kDirectory}});
  // ARC is empty, so the first line shows that IF EXIST is not evaluated for an announcement. Its
  // path arc\\demo.x becomes ARC/demo.x: the folder takes its spelling from disk, the missing file
  // keeps the one given. Of the others only the plain ARJ line passes; the last has an unmatched
  // quote.
  const std::string lines[] = {
      "IF EXIST ARC\\DEMO.X PKUNZIP -O arc\\demo.x FILE_ID.DIZ DESC.SDI >NUL",
      "ARJ E ARC\\OLD.ARJ FILE_ID.DIZ",
      "ARJ E Q:\\OLD.ARJ FILE_ID.DIZ",  // no such drive
      "ARJ E ARC\\OLD.ARJ ..\\X.DIZ",   // not a plain member name
      "DEL ARC\\OLD.ARJ",
      "ZAP ARC\\OLD.ARJ",
      "ARJ E ARC\\OLD.ARJ \"FILE_ID.DIZ",
  };
  std::string output = captureStandardOutput([&] {
    for (const std::string& line : lines) interpreter_.prefetch(line);
  });
  EXPECT_EQ(output, "");
  EXPECT_EQ(extractor_.prefetched,
            (std::vector<std::string>{"PKUNZIP -O|ARC/demo.x|FILE_ID.DIZ,DESC.SDI,",
                                      "ARJ E|ARC/OLD.ARJ|FILE_ID.DIZ,"}));
  EXPECT_TRUE(extractor_.calls.empty());
  EXPECT_EQ(visible(Entries{{"ARC", kDirectory}}), visible(ScratchDirectory::entries()));
}

// An extractor with nothing to read ahead on gets no announcement, in lines or in
// parts, and the layer says so; what the lines do when they run is the same.
TEST_F(BuiltinInterpreterTest, WithNothingToReadAheadOnNothingIsAnnounced) {
  RecordingExtractor idle;
  idle.readingAhead = false;
  BuiltinInterpreter layer{resolver_, standardBuiltinCommands(idle)};
  EXPECT_TRUE(interpreter_.readsAhead());
  EXPECT_FALSE(layer.readsAhead());
  EXPECT_FALSE(ComspecInterpreter("/bin/true").readsAhead());
  const std::string line = "PKUNZIP -O ARC\\DEMO.ZIP FILE_ID.DIZ DESC.SDI >NUL";
  const std::vector<std::string_view> wanted = {"FILE_ID.DIZ", "DESC.SDI"};
  ExtractionRequest request{"PKUNZIP -O", "ARC\\", "DEMO.ZIP", wanted,
                            [&line] { return line; }};
  auto runEach = [&](BuiltinInterpreter& each, RecordingExtractor& extractor) {
    scratch_.reset({{"ARC", kDirectory}, {"ARC/DEMO.ZIP", "zip"}});
    extractor.held = "FILE_ID.DIZ";
    std::string output = captureStandardOutput([&] {
      each.prefetch(line);
      each.announce(request);
      EXPECT_TRUE(each.run(line).ok());
      EXPECT_TRUE(each.extract(request).ok());
    });
    return output + visible(ScratchDirectory::entries());
  };
  EXPECT_EQ(runEach(layer, idle), runEach(interpreter_, extractor_));
  EXPECT_TRUE(idle.prefetched.empty());
  EXPECT_EQ(extractor_.prefetched.size(), 2u);
  EXPECT_EQ(idle.calls, extractor_.calls);
  EXPECT_EQ(idle.calls.size(), 2u);
}

// A member that could not be written into the current directory fails the line, so
// that the run does not take a missing description for an archive without one.
TEST_F(BuiltinInterpreterTest, AMemberThatCannotBeWrittenFailsTheLine) {
  scratch_.reset({{"ARC", kDirectory}});
  extractor_.held = "FILE_ID.DIZ";
  // The held FILE_ID.DIZ is still written; the failure concerns the second member alone and must
  // come through run() unchanged.
  extractor_.targetFailure =
      Status::Failure("writing ./DESC.SDI: No space left on device");
  run("PKUNZIP -O ARC\\DEMO.X FILE_ID.DIZ DESC.SDI >NUL",
      "writing ./DESC.SDI: No space left on device");
}

// The layer tells what came of the extraction the last line asked for, and only of that
// line: one that extracted nothing, or did not get as far as the extractor, tells
// nothing.
TEST_F(BuiltinInterpreterTest, TheLastLineTellsWhatCameOfItsExtraction) {
  scratch_.reset({{"ARC", kDirectory}});
  const ExtractionOutcome damaged{ExtractionReason::kDamaged, "bad CRC"};
  extractor_.outcome = damaged;
  EXPECT_EQ(ExtractionOutcome{}, interpreter_.lastExtraction()) << "before any line";
  const struct {
    const char* line;
    ExtractionOutcome told;
  } lines[] = {
      {"IF EXIST ARC\\DEMO.ZIP PKUNZIP -O ARC\\DEMO.ZIP FILE_ID.DIZ >NUL", {}},
      {"PKUNZIP -O ARC\\DEMO.ZIP FILE_ID.DIZ >NUL", damaged},
      {"DEL FILE_ID.DIZ", {}},
      {"ARJ E ARC\\OLD.ARJ FILE_ID.DIZ DESC.SDI >NUL", damaged},
      {"ARJ E ARC\\OLD.ARJ ..\\X.DIZ >NUL", {}},   // refused before the extractor
      {"ARJ E Q:\\OLD.ARJ FILE_ID.DIZ >NUL", {}},  // no such drive
  };
  for (const auto& l : lines) {
    run(l.line);
    EXPECT_EQ(l.told, interpreter_.lastExtraction()) << l.line;
  }
}

// With memory, the scratch files of the current directory are made, found, and removed
// there; nothing of them reaches the disk, and a name on disk from before still goes.
TEST_F(BuiltinInterpreterTest, ScratchFilesCanLiveInMemory) {
  MemoryFiles memory;
  // This interpreter hides the idea of disk files for certain names by taking &memory; the
  // fixture's own one has no memory and is not used here.
  BuiltinInterpreter interpreter{resolver_, standardBuiltinCommands(extractor_), &memory};
  auto run = [&](const std::string& line) {
    return captureStandardOutput(
        [&] { EXPECT_TRUE(interpreter.run(line).ok()) << line; });
  };
  // The old file is in lower case on purpose: a later DEL DESC.SDI must find it on disk although
  // the line spells it in capitals.
  scratch_.reset({{"ARC", kDirectory}, {"desc.sdi", "from an earlier run"}});
  extractor_.held = "FILE_ID.DIZ";
  EXPECT_EQ("", run("VER >VER.TMP"));
  EXPECT_EQ("", run("PKUNZIP -O ARC\\DEMO.X FILE_ID.DIZ DESC.SDI >NUL"));
  ASSERT_NE(memory.find("VER.TMP"), nullptr);
  // Lookup in memory ignores letter case, like DOS names: the file written as VER.TMP is found as
  // ver.tmp.
  EXPECT_EQ(memory.find("ver.tmp")->substr(0, 2), "\r\n");
  ASSERT_NE(memory.find("FILE_ID.DIZ"), nullptr);
  EXPECT_EQ(*memory.find("FILE_ID.DIZ"), "d");
  EXPECT_EQ(extractor_.calls.back(),
            "PKUNZIP -O|ARC/DEMO.X|FILE_ID.DIZ,DESC.SDI,|(memory)");
  EXPECT_EQ(visible(Entries{{"ARC", kDirectory}, {"desc.sdi", "from an earlier run"}}),
            visible(ScratchDirectory::entries()));
  // DESC.SDI was not held by the archive, so it is not in memory. Its IF EXIST must look on disk
  // too, or the file from the earlier run would survive.
  for (const char* line :
       {"IF EXIST FILE_ID.DIZ ATTRIB -H -R -S FILE_ID.DIZ >NUL",
        "IF EXIST FILE_ID.DIZ DEL FILE_ID.DIZ >NUL",
        "IF EXIST DESC.SDI DEL DESC.SDI >NUL", "IF EXIST VER.TMP DEL VER.TMP >NUL"}) {
    EXPECT_EQ("", run(line)) << line;
  }
  EXPECT_EQ(memory.find("FILE_ID.DIZ"), nullptr);
  EXPECT_EQ(memory.find("VER.TMP"), nullptr);
  EXPECT_EQ(visible(Entries{{"ARC", kDirectory}}), visible(ScratchDirectory::entries()));
  // Other names are files on disk as before.
  EXPECT_EQ("", run("VER >OTHER.TMP"));
  // Memory takes only certain scratch names; OTHER.TMP is written by the same command as VER.TMP
  // but goes to disk.
  EXPECT_EQ(memory.find("OTHER.TMP"), nullptr);
  EXPECT_TRUE(ScratchDirectory::entries().contains("OTHER.TMP"));
}

// A request in its parts does what its line does: the same extraction, the same
// output, the same account of it; parts that a line would take apart (a blank, ">", a
// NUL), an unknown command and a member that is no DOS name give what the line gives.
// Its announcement reaches the extractor as the line's does.
TEST_F(BuiltinInterpreterTest, RequestsInTheirPartsDoWhatTheirLinesDo) {
  const std::vector<std::string_view> wanted = {"FILE_ID.DIZ", "DESC.SDI"};
  const std::vector<std::string_view> unsafe = {"FILE_ID.DIZ", "..\\X.DIZ"};
  const struct {
    std::string_view command;
    std::string_view directory;
    std::string_view name;
    const std::vector<std::string_view>& members;
  } cases[] = {
      {"PKUNZIP -O", "ARC\\", "DEMO.ZIP", wanted},
      {"ARJ E", "arc\\", "old.arj", wanted},
      {"LHA E", "ARC/", "UTILS.LZH", wanted},
      {"PKUNZIP -O", "MY ARC\\", "DEMO.ZIP", wanted},
      {"PKUNZIP -O", "A>B\\", "DEMO.ZIP", wanted},
      {"PKUNZIP -O", "ARC\\", std::string_view("DE\0MO.ZIP", 9), wanted},
      {"PKUNZIP -O", "Q:\\", "DEMO.ZIP", wanted},
      {"ZAP -X", "ARC\\", "DEMO.ZIP", wanted},
      {"PKUNZIP -O", "ARC\\", "DEMO.ZIP", unsafe},
  };
  for (const auto& c : cases) {
    std::string line =
        std::string(c.command) + " " + std::string(c.directory) + std::string(c.name);
    for (std::string_view member : c.members) line += " " + std::string(member);
    line += " >NUL";
    ExtractionRequest request{c.command, c.directory, c.name, c.members,
                              [&line] { return line; }};
    struct Seen {
      std::string output;
      std::vector<std::string> calls;
      std::vector<std::string> prefetched;
      std::string entries;
      ExtractionOutcome outcome;
    };
    auto seen = [&](const std::function<Status()>& action,
                    const std::function<void()>& announce) {
      scratch_.reset({{"ARC", kDirectory}});
      extractor_.calls.clear();
      extractor_.prefetched.clear();
      extractor_.held = "FILE_ID.DIZ";
      extractor_.outcome = {ExtractionReason::kExtracted, ""};
      Seen result;
      result.output = captureStandardOutput([&] {
        announce();
        EXPECT_TRUE(action().ok()) << line;
      });
      result.calls = extractor_.calls;
      result.prefetched = extractor_.prefetched;
      result.entries = visible(ScratchDirectory::entries());
      result.outcome = interpreter_.lastExtraction();
      return result;
    };
    Seen inParts = seen([&] { return interpreter_.extract(request); },
                        [&] { interpreter_.announce(request); });
    Seen asLine = seen([&] { return interpreter_.run(line); },
                       [&] { interpreter_.prefetch(line); });
    EXPECT_EQ(visible(inParts.output), visible(asLine.output)) << visible(line);
    EXPECT_EQ(inParts.calls, asLine.calls) << visible(line);
    EXPECT_EQ(inParts.prefetched, asLine.prefetched) << visible(line);
    EXPECT_EQ(inParts.entries, asLine.entries) << visible(line);
    EXPECT_EQ(inParts.outcome, asLine.outcome) << visible(line);
  }
}

// A removal in its parts does what "IF EXIST file DEL file >NUL" does, in memory and
// on disk; once the disk is known not to hold a scratch name, nothing is looked at.
TEST_F(BuiltinInterpreterTest, RemovalsInTheirPartsDoWhatTheirLinesDo) {
  const struct {
    const char* file;
    Entries disk;
    bool inMemory;
  } cases[] = {
      {"FILE_ID.DIZ", {}, true},
      {"FILE_ID.DIZ", {}, false},
      {"FILE_ID.DIZ", {{"file_id.diz", "stale"}}, true},
      {"DESC.SDI", {{"DESC.SDI", "stale"}}, false},
      {"OTHER.TXT", {{"OTHER.TXT", "x"}}, false},
      {"OTHER.TXT", {}, false},
      {"D", {{"D", kDirectory}}, false},
  };
  for (const auto& c : cases) {
    std::string line = std::string("IF EXIST ") + c.file + " DEL " + c.file + " >NUL";
    RemovalRequest request{c.file, [&line] { return line; }};
    auto seen = [&](bool inParts) {
      MemoryFiles memory;
      BuiltinInterpreter interpreter{resolver_, standardBuiltinCommands(extractor_),
                                     &memory};
      std::string text;
      // Twice: the second finds the disk known not to hold the name, if it does not.
      for (int round = 0; round < 2; ++round) {
        scratch_.reset(c.disk);
        if (c.inMemory) memory.put(c.file, "d");
        std::string output = captureStandardOutput([&] {
          EXPECT_TRUE(
              (inParts ? interpreter.remove(request) : interpreter.run(line)).ok())
              << line;
        });
        text += visible(output) + "|" + visible(ScratchDirectory::entries()) + "|" +
                (memory.find(c.file) != nullptr ? "kept" : "gone") + "|" +
                (memory.knownAbsentFromDisk(c.file) ? "absent" : "unknown") + ";";
      }
      return text;
    };
    EXPECT_EQ(seen(true), seen(false)) << line;
  }
}

}  // namespace
}  // namespace korvane
