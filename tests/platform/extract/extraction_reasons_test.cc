// Why an extraction gave no description, as the chain tells it: each reader's verdict
// on a damaged, encrypted, undecodable or missing member, the real tools' verdicts, and
// "tool missing" only where no extractor could try.
#include <grp.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/extract/extractor_chain.h"
#include "support/arc_writer.h"
#include "support/archive_test_support.h"
#include "support/hyp_writer.h"
#include "support/lzh_writer.h"
#include "support/zip_writer.h"
#include "support/zoo_writer.h"

namespace korvane {
namespace {

using R = ExtractionReason;

const std::string kText = "GREAT GAME v1.0\r\nShoot the aliens!\r\n";
const std::string kOtherText = "great game V1.0\r\nshoot the Aliens!\r\n";  // same size

std::string replaced(std::string data, const std::string& from, const std::string& to) {
  std::size_t at = data.find(from);
  EXPECT_NE(std::string::npos, at) << from;
  if (at != std::string::npos) data.replace(at, from.size(), to);
  return data;
}

// `zip` with the method of every member, local and central, set to `method`.
std::string withZipMethod(std::string zip, unsigned method) {
  const std::pair<std::string, std::size_t> headers[] = {{"PK\x03\x04", 8},
                                                         {"PK\x01\x02", 10}};
  for (const auto& [signature, methodAt] : headers) {
    for (std::size_t at = zip.find(signature); at != std::string::npos;
         at = zip.find(signature, at + 4)) {
      zip[at + methodAt] = static_cast<char>(method);
      zip[at + methodAt + 1] = 0;
    }
  }
  return zip;
}

class ExtractionReasonTest : public ::testing::Test {
 protected:
  void SetUp() override { ::setenv("TMPDIR", scratch_.c_str(), 1); }
  void TearDown() override {
    ::unsetenv("TMPDIR");
    EXPECT_EQ("", contentsOf(scratch_)) << "a private directory was left behind";
  }

  std::string archive(const std::string& name, const std::string& bytes) {
    std::string path = work_.file(name);
    writeFile(path, bytes);
    return path;
  }
  // An archive the real `program` makes of FILE_ID.DIZ (holding kText) with
  // `arguments` before the archive's name.
  std::string made(const std::string& name, const char* program,
                   std::vector<std::string> arguments,
                   const char* member = "FILE_ID.DIZ") {
    std::string source = work_.folder("src-" + name);
    std::filesystem::create_directories(source);
    writeFile(source + "/" + member, kText);
    std::string path = work_.file(name);
    arguments.push_back(path);
    arguments.push_back(member);
    EXPECT_TRUE(runIn(source, program, arguments)) << name;
    return path;
  }
  ExtractionRecord extract(ExtractorChain& chain, const char* command,
                           const std::string& path) {
    std::filesystem::remove_all(target_);
    std::filesystem::create_directories(target_);
    return chain.extractRecorded(command, path, {"FILE_ID.DIZ", "DESC.SDI"}, target_);
  }

  TempDirectory work_;
  std::string target_ = work_.folder("target");
  std::string scratch_ = work_.folder("tmp");
  std::string noTools_ = work_.folder("no-tools");
};

struct ReasonCase {
  const char* what;
  const char* command;
  std::string path;
  R reader;   // the reason the readers give FILE_ID.DIZ; kUnknown: they found none
  R outcome;  // with no outside tool installed
};

// Each reader alone, no outside tool installed: what it says of FILE_ID.DIZ, and the
// outcome. Where a tool could still have tried (a method the reader lacks), the
// outcome is "tool missing"; where the reader has judged the member itself, its
// verdict stands.
TEST_F(ExtractionReasonTest, EachReaderSaysWhyItGaveUp) {
  for (const char* tool : {"zip", "arj"}) ASSERT_TRUE(installed(tool)) << tool;
  const std::string storedZip = zipArchive({{"FILE_ID.DIZ", kText}});
  const std::string storedArj = readFile(made("STORED.ARJ", "arj", {"a", "-y", "-m0"}));
  const std::string lzh = lzhArchive({{.name = "FILE_ID.DIZ", .data = kText}});
  const std::vector<ReasonCase> cases = {
      {"zip without", "PKUNZIP -O",
       archive("NONE.ZIP", zipArchive({{"README.TXT", kText}})), R::kUnknown,
       R::kNoDescription},
      {"zip crc", "PKUNZIP -O",
       archive("CRC.ZIP", replaced(storedZip, kText, kOtherText)), R::kDamaged,
       R::kDamaged},
      {"zip not a zip", "PKUNZIP -O", archive("JUNK.ZIP", "no archive at all"),
       R::kDamaged, R::kDamaged},
      {"zip encrypted", "PKUNZIP -O", made("CRYPT.ZIP", "zip", {"-q", "-P", "secret"}),
       R::kEncrypted, R::kEncrypted},
      {"zip method", "PKUNZIP -O", archive("METHOD.ZIP", withZipMethod(storedZip, 77)),
       R::kUnsupportedMethod, R::kToolMissing},
      {"lzh without", "LHA E",
       archive("NONE.LZH", lzhArchive({{.name = "README.TXT", .data = kText}})),
       R::kUnknown, R::kNoDescription},
      {"lzh crc", "LHA E", archive("CRC.LZH", replaced(lzh, kText, kOtherText)),
       R::kDamaged, R::kDamaged},
      // libarchive does not know the method, nor therefore the archive: for the tools.
      {"lzh method", "LHA E",
       archive("PMARC.LZH",
               lzhArchive({{.name = "FILE_ID.DIZ", .data = kText, .method = "-pm2-"}})),
       R::kUnsupportedMethod, R::kToolMissing},
      {"arj without", "ARJ E", made("NONE.ARJ", "arj", {"a", "-y", "-m0"}, "README.TXT"),
       R::kUnknown, R::kNoDescription},
      {"arj crc", "ARJ E", archive("CRC.ARJ", replaced(storedArj, kText, kOtherText)),
       R::kDamaged, R::kDamaged},
      {"arj encrypted", "ARJ E", made("CRYPT.ARJ", "arj", {"a", "-y", "-gsecret"}),
       R::kEncrypted, R::kEncrypted},
      {"arj method 4", "ARJ E", fixture("METHOD4.ARJ"), R::kUnsupportedMethod,
       R::kToolMissing},
      {"arc without", "PKUNPAK -R",
       archive("NONE.ARC", arcArchive({{.name = "README.TXT", .data = kText}})),
       R::kUnknown, R::kNoDescription},
      {"arc crc", "PKUNPAK -R",
       archive("CRC.ARC",
               arcArchive({{.name = "FILE_ID.DIZ", .data = kText, .badCrc = true}})),
       R::kDamaged, R::kDamaged},
      {"pak crushed", "PAK E",
       archive("CRUSH.PAK",
               arcArchive(
                   {{.name = "FILE_ID.DIZ", .data = "t", .packed = "xy", .method = 10}})),
       R::kUnsupportedMethod, R::kToolMissing},
      {"zoo without", "ZOO E",
       archive("NONE.ZOO", zooArchive({{.name = "README.TXT", .data = kText}})),
       R::kUnknown, R::kNoDescription},
      {"zoo crc", "ZOO E",
       archive("CRC.ZOO",
               zooArchive({{.name = "FILE_ID.DIZ", .data = kText, .badCrc = true}})),
       R::kDamaged, R::kDamaged},
      {"zoo lzw", "ZOO E",
       archive("LZW.ZOO",
               zooArchive({{.name = "FILE_ID.DIZ", .data = kText, .method = 1}})),
       R::kUnsupportedMethod, R::kToolMissing},
      {"hyp without", "HYPER -X",
       archive("NONE.HYP",
               hypArchive({{.method = "ST", .name = "README.TXT", .data = kText}})),
       R::kUnknown, R::kNoDescription},
      {"hyp checksum", "HYPER -X",
       archive("SUM.HYP", hypArchive({{.method = "ST",
                                       .name = "FILE_ID.DIZ",
                                       .data = kText,
                                       .badChecksum = true}})),
       R::kDamaged, R::kDamaged},
      // No tool follows the HYP reader: nothing else could have tried.
      {"hyp packed", "HYPER -X",
       archive("PACKED.HYP",
               hypArchive({{.method = "HP", .name = "FILE_ID.DIZ", .data = kText}})),
       R::kUnsupportedMethod, R::kUnsupportedMethod},
  };
  ExtractorChain chain(searchPathLocator(noTools_));
  for (const ReasonCase& c : cases) {
    ExtractionRecord record = extract(chain, c.command, c.path);
    ASSERT_EQ(2u, record.requests.size()) << c.what;
    EXPECT_NE(RequestState::kWritten, record.requests[0].state) << c.what;
    const MemberRequest& fileId = record.requests[0];
    R reader = fileId.reason == R::kUnknown && !fileId.methodNotDecoded.empty()
                   ? R::kUnsupportedMethod
                   : fileId.reason;
    EXPECT_EQ(extractionReasonName(c.reader), extractionReasonName(reader)) << c.what;
    EXPECT_EQ(extractionReasonName(c.outcome),
              extractionReasonName(record.outcome.reason))
        << c.what << ": " << record.outcome.detail;
    bool saysWhy = c.outcome != R::kNoDescription;
    EXPECT_EQ(saysWhy, !record.outcome.detail.empty()) << c.what;
    EXPECT_EQ("", contentsOf(target_)) << c.what;
  }
}

// The outside tools on what the readers could not read: a tool's own verdict counts,
// but one that merely failed does not outweigh a reader's; a name that would climb out
// of the tool's directory is never handed to one.
TEST_F(ExtractionReasonTest, TheRealToolsAddTheirVerdicts) {
  for (const char* tool : {"zip", "arj", "unzip", "7zz", "unar", "lsar"})
    ASSERT_TRUE(installed(tool)) << tool;
  const std::string storedZip = zipArchive({{"FILE_ID.DIZ", kText}});
  const struct {
    const char* what;
    const char* command;
    std::string path;
    R outcome;
  } cases[] = {
      {"zip crc", "PKUNZIP -O",
       archive("CRC.ZIP", replaced(storedZip, kText, kOtherText)), R::kDamaged},
      {"zip encrypted", "PKUNZIP -O", made("CRYPT.ZIP", "zip", {"-q", "-P", "secret"}),
       R::kEncrypted},
      {"zip method", "PKUNZIP -O", archive("METHOD.ZIP", withZipMethod(storedZip, 77)),
       R::kUnsupportedMethod},
      {"zip climbing name", "PKUNZIP -O",
       archive("CLIMB.ZIP", withZipMethod(zipArchive({{"../FILE_ID.DIZ", kText}}), 77)),
       R::kUnsafeMemberName},
      {"arj method 4", "ARJ E", fixture("METHOD4.ARJ"), R::kExtracted},
  };
  ExtractorChain chain;
  for (const auto& c : cases) {
    ExtractionRecord record = extract(chain, c.command, c.path);
    EXPECT_EQ(extractionReasonName(c.outcome),
              extractionReasonName(record.outcome.reason))
        << c.what << ": " << record.outcome.detail;
    if (c.outcome == R::kExtracted) {
      EXPECT_EQ("FILE_ID.DIZ", contentsOf(target_)) << c.what;
    } else {
      EXPECT_EQ("", contentsOf(target_)) << c.what;
    }
  }
}

// What the readers found out while reading ahead is kept with what they wrote: the
// outcome is the one the extraction would have had anyway.
TEST_F(ExtractionReasonTest, ReadingAheadKeepsTheReasons) {
  const std::string storedZip = zipArchive({{"FILE_ID.DIZ", kText}});
  const struct {
    const char* command;
    std::string path;
    R outcome;
  } cases[] = {
      {"PKUNZIP -O", archive("CRC.ZIP", replaced(storedZip, kText, kOtherText)),
       R::kDamaged},
      {"PKUNZIP -O", archive("METHOD.ZIP", withZipMethod(storedZip, 77)),
       R::kToolMissing},
      {"PKUNZIP -O", archive("NONE.ZIP", zipArchive({{"README.TXT", kText}})),
       R::kNoDescription},
      {"ZOO E",
       archive("LZW.ZOO",
               zooArchive({{.name = "FILE_ID.DIZ", .data = kText, .method = 1}})),
       R::kToolMissing},
  };
  ExtractorChain chain(searchPathLocator(noTools_), kToolTimeLimit, 2);
  for (const auto& c : cases) {
    chain.prefetch(c.command, c.path, {"FILE_ID.DIZ", "DESC.SDI"});
    chain.waitForReadAhead();
    ExtractionRecord record = extract(chain, c.command, c.path);
    EXPECT_TRUE(record.readAhead) << c.path;
    EXPECT_EQ(extractionReasonName(c.outcome),
              extractionReasonName(record.outcome.reason))
        << c.path;
  }
}

// An archive that is not there, or not a file, is unreadable before any extractor is
// asked.
TEST_F(ExtractionReasonTest, AnArchiveThatCannotBeOpenedIsUnreadable) {
  ExtractorChain chain(searchPathLocator(noTools_));
  for (const std::string& path : {work_.file("GONE.ZIP"), work_.folder("DIR.ZIP")}) {
    std::filesystem::create_directories(work_.folder("DIR.ZIP"));
    ExtractionRecord record = extract(chain, "PKUNZIP -O", path);
    EXPECT_EQ(R::kUnreadable, record.outcome.reason) << path;
    EXPECT_NE(std::string::npos, record.outcome.detail.find(path)) << path;
  }
}

// What the chain says is what the interface returns.
TEST_F(ExtractionReasonTest, TheOutcomeComesBackWithTheNamesWritten) {
  ExtractorChain chain(searchPathLocator(noTools_));
  ArchiveExtractor& extractor = chain;
  std::string good = archive("GOOD.ZIP", zipArchive({{"FILE_ID.DIZ", kText}}));
  std::string none = archive("NONE.ZIP", zipArchive({{"README.TXT", kText}}));
  ExtractedMembers extracted =
      extractor.extract("PKUNZIP -O", good, {"FILE_ID.DIZ", "DESC.SDI"}, target_);
  EXPECT_EQ(std::vector<std::string>{"FILE_ID.DIZ"}, extracted.written);
  EXPECT_EQ(R::kExtracted, extracted.outcome.reason);
  extracted = extractor.extract("PKUNZIP -O", none, {"FILE_ID.DIZ", "DESC.SDI"}, target_);
  EXPECT_TRUE(extracted.written.empty());
  EXPECT_EQ((ExtractionOutcome{R::kNoDescription, ""}), extracted.outcome);
}

// Stand-in tools, scripts in a folder of their own, for what the real ones rarely do.
class ToolReasonTest : public ExtractionReasonTest {
 protected:
  void tool(const std::string& name, const std::string& body) {
    writeScript(tools_ + "/" + name, body);
  }
  ExtractionRecord extractWithTools(const char* command, const std::string& path,
                                    std::chrono::milliseconds limit) {
    ExtractorChain chain(searchPathLocator(tools_), limit);
    return extract(chain, command, path);
  }

  std::string tools_ = work_.folder("tools");
  std::string method77_ =
      archive("METHOD.ZIP", withZipMethod(zipArchive({{"FILE_ID.DIZ", kText}}), 77));
};

// What unzip's exit status says of the archive is taken as its verdict; any other
// failing status is just a tool that failed, with its status in the detail.
TEST_F(ToolReasonTest, UnzipsExitStatusTellsWhy) {
  const struct {
    int exitStatus;
    R outcome;
  } cases[] = {
      {2, R::kDamaged},    {3, R::kDamaged},
      {51, R::kDamaged},   {81, R::kUnsupportedMethod},
      {82, R::kEncrypted}, {9, R::kToolFailed},
  };
  for (const auto& c : cases) {
    tool("unzip", "exit " + std::to_string(c.exitStatus));
    ExtractionRecord record =
        extractWithTools("PKUNZIP -O", method77_, std::chrono::milliseconds(5000));
    EXPECT_EQ(extractionReasonName(c.outcome),
              extractionReasonName(record.outcome.reason))
        << c.exitStatus;
    EXPECT_NE(std::string::npos,
              record.outcome.detail.find("exit status " + std::to_string(c.exitStatus)))
        << record.outcome.detail;
  }
}

// A method the reader lacks is for the tools: what came of the tool that was started
// is the reason, rather than the reader's.
TEST_F(ToolReasonTest, WhatTheStartedToolDidIsTheReason) {
  const struct {
    const char* what;
    std::string arj;  // the stand-in's body
    R outcome;
    const char* detail;  // a part of it
  } cases[] = {
      {"hangs", "sleep 30", R::kToolTimedOut, "stopped after"},
      {"fails", "exit 3", R::kToolFailed, "exit status 3"},
      {"writes nothing", "exit 0", R::kToolFailed, "wrote no FILE_ID.DIZ"},
      {"dies", "kill -SEGV $$", R::kToolFailed, "signal"},
  };
  for (const auto& c : cases) {
    tool("arj", c.arj);
    auto start = std::chrono::steady_clock::now();
    ExtractionRecord record =
        extractWithTools("ARJ E", fixture("METHOD4.ARJ"), std::chrono::milliseconds(300));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    EXPECT_EQ(extractionReasonName(c.outcome),
              extractionReasonName(record.outcome.reason))
        << c.what << ": " << record.outcome.detail;
    EXPECT_NE(std::string::npos, record.outcome.detail.find(c.detail))
        << c.what << ": " << record.outcome.detail;
  }
}

// A tiny file system mounted at a folder while the test runs, where the system lets
// the test mount one (root, as in CI); mounted() says whether it is.
class TinyFileSystem {
 public:
  TinyFileSystem(const std::string& at, const char* size) : at_(at) {
    std::string options = std::string("size=") + size;
    mounted_ = ::mount("tmpfs", at.c_str(), "tmpfs", 0, options.c_str()) == 0;
  }
  ~TinyFileSystem() {
    if (mounted_) ::umount2(at_.c_str(), MNT_DETACH);
  }
  bool mounted() const { return mounted_; }

 private:
  std::string at_;
  bool mounted_ = false;
};

// This process's file size limit (the soft one) lowered for a while, as when the run
// is started under ulimit -f.
class LoweredFileSizeLimit {
 public:
  explicit LoweredFileSizeLimit(rlim_t soft) {
    ::getrlimit(RLIMIT_FSIZE, &before_);
    struct rlimit lowered = {soft, before_.rlim_max};
    ::setrlimit(RLIMIT_FSIZE, &lowered);
  }
  ~LoweredFileSizeLimit() { ::setrlimit(RLIMIT_FSIZE, &before_); }

 private:
  struct rlimit before_ = {};
};

// An archiver that cannot work for the machine's sake (it cannot be started, a file
// size limit the run was started with stops it, its file system has less room than an
// archiver may fill) ends the run: the failure comes back for the target. What the
// archive itself or the program's own cap caused stays a skip with its reason.
TEST_F(ToolReasonTest, WhatStopsTheMachineEndsTheRunAndWhatStopsTheArchiveIsASkip) {
  const std::string writeMuch = "exec head -c 100000 /dev/zero > big";
  const struct {
    const char* what;
    std::string arj;       // the stand-in's body, after "#!/bin/sh"; empty: cannot start
    rlim_t fileSizeLimit;  // this process's while it runs; 0: as it was
    bool tinyTmp;          // TMPDIR on a file system of 32 KiB
    const char* fatal;     // a part of the run's fatal error; null: a skip
    R outcome;             // of a skip
  } cases[] = {
      {"stopped by the program's own cap", "kill -XFSZ $$", 0, false, nullptr,
       R::kToolFailed},
      {"stopped by the run's own lower limit", writeMuch, 8192, false,
       "file size limit of 8192 bytes", R::kToolFailed},
      {"failing on the archive under a lower limit", "exit 3", 8192, false, nullptr,
       R::kToolFailed},
      {"out of time under a lower limit", "sleep 30", 8192, false, nullptr,
       R::kToolTimedOut},
      {"cannot be started", "", 0, false, "could not be started", R::kToolFailed},
      {"failing on a file system with little room", "exit 3", 0, true, "bytes free",
       R::kToolFailed},
      {"failing for want of room", "head -c 100000 /dev/zero > big || exit 9", 0, true,
       "bytes free", R::kToolFailed},
  };
  for (const auto& c : cases) {
    if (c.arj.empty()) {
      writeFile(tools_ + "/arj", "#!/nonexistent/interpreter\nexit 0\n");
      ::chmod((tools_ + "/arj").c_str(), 0755);
    } else {
      tool("arj", c.arj);
    }
    std::string tiny = work_.folder("tiny");
    std::filesystem::create_directories(tiny);
    std::optional<TinyFileSystem> mounted;
    if (c.tinyTmp) {
      mounted.emplace(tiny, "32k");
      if (!mounted->mounted()) {
        ADD_FAILURE() << c.what << ": no file system could be mounted (not root?)";
        continue;
      }
      ::setenv("TMPDIR", tiny.c_str(), 1);
    }
    ExtractionRecord record;
    {
      std::optional<LoweredFileSizeLimit> limit;
      if (c.fileSizeLimit != 0) limit.emplace(c.fileSizeLimit);
      record = extractWithTools("ARJ E", fixture("METHOD4.ARJ"),
                                std::chrono::milliseconds(300));
    }
    if (c.tinyTmp) {
      EXPECT_EQ("", contentsOf(tiny)) << c.what;
      mounted.reset();
      ::setenv("TMPDIR", scratch_.c_str(), 1);
    }
    if (c.fatal != nullptr) {
      EXPECT_FALSE(record.targetFailure.ok()) << c.what;
      EXPECT_NE(std::string::npos, record.targetFailure.message().find(c.fatal))
          << c.what << ": " << record.targetFailure.message();
    } else {
      EXPECT_TRUE(record.targetFailure.ok())
          << c.what << ": " << record.targetFailure.message();
      EXPECT_EQ(extractionReasonName(c.outcome),
                extractionReasonName(record.outcome.reason))
          << c.what << ": " << record.outcome.detail;
    }
  }
}

// A user out of processes (RLIMIT_NPROC) cannot start the archiver: that ends the run
// too. The extraction runs in a child as a uid no other process uses, whose limit of
// one process it already uses up itself; it needs root to take that uid.
TEST_F(ToolReasonTest, AUserOutOfProcessesCannotStartTheArchiverAndTheRunEnds) {
  if (::geteuid() != 0) GTEST_SKIP() << "taking another uid needs root";
  // What the other uid must reach: a tree anyone may read, a TMPDIR anyone may use.
  char pattern[] = "/tmp/korvane-nproc-XXXXXX";
  ASSERT_NE(::mkdtemp(pattern), nullptr);
  const std::string open = pattern;
  ::chmod(open.c_str(), 0755);
  for (const char* folder : {"/tools", "/tmp", "/target"}) {
    std::filesystem::create_directories(open + folder);
    ::chmod((open + folder).c_str(), 01777);
  }
  writeScript(open + "/tools/arj", "exit 0");
  std::filesystem::copy_file(fixture("METHOD4.ARJ"), open + "/METHOD4.ARJ");
  ::chmod((open + "/METHOD4.ARJ").c_str(), 0644);
  const uid_t unused = 40000 + static_cast<uid_t>(::getpid() % 20000);
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    struct rlimit one = {1, 1};
    if (::setgroups(0, nullptr) != 0 || ::setgid(unused) != 0 || ::setuid(unused) != 0 ||
        ::setrlimit(RLIMIT_NPROC, &one) != 0) {
      ::_exit(2);
    }
    ::setenv("TMPDIR", (open + "/tmp").c_str(), 1);
    ExtractorChain chain(searchPathLocator(open + "/tools"), std::chrono::seconds(5), 0);
    ExtractionRecord record = chain.extractRecorded(
        "ARJ E", open + "/METHOD4.ARJ", {"FILE_ID.DIZ", "DESC.SDI"}, open + "/target");
    bool fatal =
        !record.targetFailure.ok() &&
        record.targetFailure.message().find("could not be started") != std::string::npos;
    ::_exit(fatal ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  std::filesystem::remove_all(open);
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0) << "2: the uid or the limit could not be taken";
}

// unar lists with lsar: without lsar it cannot try, and the tool is missing.
TEST_F(ToolReasonTest, AToolWithoutItsListerIsMissing) {
  tool("unar", "exit 0");
  ExtractionRecord record = extractWithTools(
      "ZOO E",
      archive("LZW.ZOO",
              zooArchive({{.name = "FILE_ID.DIZ", .data = kText, .method = 1}})),
      std::chrono::milliseconds(5000));
  EXPECT_EQ((ExtractionOutcome{R::kToolMissing, "lsar"}), record.outcome);
}

}  // namespace
}  // namespace korvane
