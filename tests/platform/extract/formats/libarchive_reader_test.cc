#include "platform/extract/formats/libarchive_reader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "platform/extract/extractor_chain.h"
#include "platform/extract/members/member_writer.h"
#include "support/archive_test_support.h"
#include "support/lzh_writer.h"
#include "support/zip_writer.h"

namespace korvane {
namespace {

const std::string kDescription = "GREAT GAME v1.0\r\nShoot the aliens!\r\n";

std::string replaced(std::string data, const std::string& from, const std::string& to) {
  for (std::size_t at = data.find(from); at != std::string::npos;
       at = data.find(from, at)) {
    data.replace(at, from.size(), to);
  }
  return data;
}

// Bytes that deflate cannot make much smaller, the same in every run.
std::string noise(std::size_t size) {
  std::string bytes(size, '\0');
  std::uint32_t state = 12345;
  for (char& c : bytes) {
    state = state * 1103515245u + 12345u;
    c = static_cast<char>(state >> 24);
  }
  return bytes;
}

// `zip`, which has no comment, with its central records in the reverse order.
std::string centralOrderReversed(const std::string& zip) {
  auto little = [&](std::size_t at, int bytes) {
    std::uint32_t value = 0;
    for (int i = bytes - 1; i >= 0; --i)
      value = (value << 8) | static_cast<unsigned char>(zip[at + i]);
    return value;
  };
  const std::size_t end = zip.size() - 22;
  const std::size_t first = little(end + 16, 4);
  std::vector<std::string> records;
  for (std::size_t at = first; at < end;) {
    std::size_t size = 46 + little(at + 28, 2) + little(at + 30, 2) + little(at + 32, 2);
    records.push_back(zip.substr(at, size));
    at += size;
  }
  std::string reversed = zip.substr(0, first);
  for (auto record = records.rbegin(); record != records.rend(); ++record)
    reversed += *record;
  return reversed + zip.substr(end);
}

// Archives made with zip (and jlha) in a source folder, read with no outside tool at
// hand, so that only the reader inside the process can write anything.
class LibarchiveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(installed("zip"));
    source_ = work_.folder("src");
    target_ = work_.folder("target");
  }

  void put(const std::string& name, const std::string& content) {
    std::filesystem::create_directories(
        std::filesystem::path(source_ + "/" + name).parent_path());
    writeFile(source_ + "/" + name, content);
  }
  // zip with `options`, then the names, in that order.
  std::string zip(const std::vector<std::string>& options,
                  const std::vector<std::string>& names) {
    std::string archive = work_.file("TEST.ZIP");
    std::filesystem::remove(archive);
    std::vector<std::string> args = options;
    args.push_back(archive);
    args.insert(args.end(), names.begin(), names.end());
    EXPECT_TRUE(runIn(source_, "zip", args));
    return archive;
  }
  ExtractionRecord extract(const std::string& command, const std::string& archive) {
    return extractor_.extractRecorded(command, archive, {"FILE_ID.DIZ", "DESC.SDI"},
                                      target_);
  }
  // Extracts from an archive written as `bytes` into an empty target; what was written.
  std::string written(const std::string& command, const std::string& bytes,
                      ExtractionRecord* record) {
    std::filesystem::remove_all(target_);
    std::filesystem::create_directories(target_);
    std::string archive = work_.file("MADE");
    writeFile(archive, bytes);
    *record = extract(command, archive);
    return contentsOf(target_);
  }

  TempDirectory work_;
  std::string source_;
  std::string target_;
  ExtractorChain extractor_{[](std::string_view) { return std::string(); }};
};

TEST_F(LibarchiveTest, TakesTheWantedMembersWhateverTheirCaseOrFolder) {
  const struct {
    std::vector<std::string> options;
    std::vector<std::pair<std::string, std::string>> members;  // in archive order
    const char* written;
    std::string description;
  } cases[] = {
      {{"-q", "-0"}, {{"FILE_ID.DIZ", kDescription}}, "FILE_ID.DIZ", kDescription},
      {{"-q", "-9"},
       {{"README.TXT", std::string(5000, 'r')},
        {"file_id.diz", kDescription},
        {"Desc.Sdi", "second"}},
       "DESC.SDI FILE_ID.DIZ",
       kDescription},
      {{"-q"}, {{"GAME/DOCS/File_Id.Diz", kDescription}}, "FILE_ID.DIZ", kDescription},
      // The member at the top wins even when a folder's comes first.
      {{"-q"},
       {{"A/FILE_ID.DIZ", "from folder A"},
        {"B/FILE_ID.DIZ", "from folder B"},
        {"FILE_ID.DIZ", kDescription}},
       "FILE_ID.DIZ",
       kDescription},
      {{"-q"},
       {{"A/FILE_ID.DIZ", kDescription}, {"B/FILE_ID.DIZ", "from folder B"}},
       "FILE_ID.DIZ",
       kDescription},
  };
  for (const auto& c : cases) {
    std::filesystem::remove_all(source_);
    std::filesystem::remove_all(target_);
    std::filesystem::create_directories(target_);
    std::vector<std::string> names;
    for (const auto& [name, content] : c.members) {
      put(name, content);
      names.push_back(name);
    }
    extract("PKUNZIP -O", zip(c.options, names));
    EXPECT_EQ(c.written, contentsOf(target_)) << names[0];
    EXPECT_EQ(c.description, readFile(target_ + "/FILE_ID.DIZ")) << names[0];
  }
}

// The layouts zip writes: descriptors after the data when it writes to a pipe, ZIP64
// records, a program before the archive (with the offsets adjusted to it or not), and
// a comment longer than the last 16 KiB.
TEST_F(LibarchiveTest, ReadsEveryLayoutZipWrites) {
  std::string text;
  for (int i = 0; i < 60; ++i)
    text += "A description line, number " + std::to_string(i) + "\r\n";
  put("FILE_ID.DIZ", text);
  put("FILLER.BIN", noise(40000));
  put("COMMENT.TXT", std::string(20000, 'c') + "\n");
  const std::string archive = work_.file("TEST.ZIP");
  const std::string plain = work_.file("PLAIN.ZIP");
  const std::string cases[] = {
      "zip -q " + archive + " FILE_ID.DIZ FILLER.BIN",
      "zip -q " + archive + " FILLER.BIN FILE_ID.DIZ",
      "zip -q - FILLER.BIN FILE_ID.DIZ | cat > " + archive,
      "zip -q -0 - FILE_ID.DIZ FILLER.BIN | cat > " + archive,
      "zip -q -fz " + archive + " FILLER.BIN FILE_ID.DIZ",
      "zip -q " + plain + " FILLER.BIN FILE_ID.DIZ && (head -c 5000 FILLER.BIN; cat " +
          plain + ") > " + archive,
      "zip -q " + plain + " FILLER.BIN FILE_ID.DIZ && (head -c 5000 FILLER.BIN; cat " +
          plain + ") > " + archive + " && zip -q -A " + archive,
      "zip -q " + archive + " FILLER.BIN FILE_ID.DIZ && zip -q -z " + archive +
          " < COMMENT.TXT",
  };
  for (const std::string& script : cases) {
    std::filesystem::remove(archive);
    std::filesystem::remove(plain);
    std::filesystem::remove_all(target_);
    std::filesystem::create_directories(target_);
    ASSERT_TRUE(runIn(source_, "sh", {"-c", script})) << script;
    ExtractionRecord record = extract("PKUNZIP -O", archive);
    EXPECT_EQ(RequestState::kWritten, record.requests[0].state) << script;
    EXPECT_EQ(text, readFile(target_ + "/FILE_ID.DIZ")) << script;
    EXPECT_EQ(RequestState::kSettled, record.requests[1].state) << script;
  }
}

// Of two members in folders the one whose data comes first serves, whatever order the
// central directory lists them in.
TEST_F(LibarchiveTest, OfTwoMembersInFoldersTheFirstInTheFileServes) {
  const std::string zip = zipArchive(
      {{"A/FILE_ID.DIZ", "first in the file"}, {"B/FILE_ID.DIZ", "second in the file"}});
  for (const std::string& bytes : {zip, centralOrderReversed(zip)}) {
    ExtractionRecord record;
    EXPECT_EQ("FILE_ID.DIZ", written("PKUNZIP -O", bytes, &record));
    EXPECT_EQ("first in the file", readFile(target_ + "/FILE_ID.DIZ"));
  }
}

// An upload cut short has no central directory; the members before the cut still count.
TEST_F(LibarchiveTest, AnArchiveCutShortStillYieldsTheMembersBeforeTheCut) {
  const std::string zip =
      zipArchive({{"FILE_ID.DIZ", kDescription}, {"FILLER.BIN", noise(20000)}});
  ExtractionRecord record;
  EXPECT_EQ("FILE_ID.DIZ", written("PKUNZIP -O", zip.substr(0, 10000), &record));
  EXPECT_EQ(RequestState::kWritten, record.requests[0].state);
  EXPECT_EQ(kDescription, readFile(target_ + "/FILE_ID.DIZ"));
}

TEST_F(LibarchiveTest, SettlesWhatTheArchiveLacks) {
  put("README.TXT", "readme");
  ExtractionRecord record = extract("PKUNZIP -O", zip({"-q"}, {"README.TXT"}));
  ASSERT_EQ(2u, record.requests.size());
  for (const MemberRequest& r : record.requests) {
    EXPECT_EQ(RequestState::kSettled, r.state) << r.wantedName;
  }
  EXPECT_EQ("", contentsOf(target_));
}

TEST_F(LibarchiveTest, ALinkMemberIsNeitherFollowedNorMade) {
  put("secret", "not for callers");
  std::filesystem::create_symlink(source_ + "/secret", source_ + "/FILE_ID.DIZ");
  ExtractionRecord record = extract("PKUNZIP -O", zip({"-q", "-y"}, {"FILE_ID.DIZ"}));
  EXPECT_EQ(RequestState::kSettled, record.requests[0].state);
  EXPECT_EQ("", contentsOf(target_));
}

// The types a stored Unix mode may give a member.
constexpr std::uint16_t kRegularMode = 0100644;
constexpr std::uint16_t kFifoMode = 0010644;
constexpr std::uint16_t kFolderMode = 0040755;
constexpr std::uint16_t kLinkMode = 0120777;
constexpr std::uint16_t kCharacterDeviceMode = 0020644;
constexpr std::uint16_t kBlockDeviceMode = 0060644;
constexpr std::uint16_t kSocketMode = 0140644;
constexpr std::uint16_t kAllModes[] = {
    kRegularMode,         kFifoMode,        kFolderMode, kLinkMode,
    kCharacterDeviceMode, kBlockDeviceMode, kSocketMode};

// libarchive takes a FIFO's mode in a ZIP for a regular file's; whatever it makes of a
// stored mode, only a regular member is a description, and the DESC.SDI beside it is
// still found. The same bits are no Unix mode in a member made elsewhere.
TEST_F(LibarchiveTest, OnlyZipMembersStoredAsRegularFilesAreDescriptions) {
  for (unsigned madeBy : {kZipMadeOnUnix, kZipMadeOnDos}) {
    for (std::uint16_t mode : kAllModes) {
      bool regular = mode == kRegularMode || madeBy != kZipMadeOnUnix;
      std::string bytes =
          zipArchive({{"FILE_ID.DIZ", "stored text", madeBy, zipUnixAttributes(mode)},
                      {"DESC.SDI", "the real DESC.SDI"}});
      ExtractionRecord record;
      EXPECT_EQ(regular ? "DESC.SDI FILE_ID.DIZ" : "DESC.SDI",
                written("PKUNZIP -O", bytes, &record))
          << std::oct << mode << " made by " << madeBy;
      EXPECT_EQ(regular ? RequestState::kWritten : RequestState::kSettled,
                record.requests[0].state)
          << std::oct << mode << " made by " << madeBy;
      EXPECT_EQ("the real DESC.SDI", readFile(target_ + "/DESC.SDI"));
    }
  }
}

// libarchive keeps only the permission bits of the mode an LZH header stores. A link
// is stored as LHa for UNIX stores it, with its target after '|'; a member without a
// mode is regular.
TEST_F(LibarchiveTest, OnlyLzhMembersStoredAsRegularFilesAreDescriptions) {
  std::vector<std::optional<std::uint16_t>> modes(std::begin(kAllModes),
                                                  std::end(kAllModes));
  modes.push_back(std::nullopt);
  for (int level : {0, 1, 2}) {
    for (std::optional<std::uint16_t> mode : modes) {
      bool regular = !mode || *mode == kRegularMode;
      std::string name = mode == kLinkMode ? "FILE_ID.DIZ|DESC.SDI" : "FILE_ID.DIZ";
      std::string bytes = lzhArchive(
          {{level, name, "stored text", mode}, {level, "DESC.SDI", "the real DESC.SDI"}});
      ExtractionRecord record;
      char shown[32];
      std::snprintf(shown, sizeof shown, "level %d mode %o", level, mode.value_or(0));
      EXPECT_EQ(regular ? "DESC.SDI FILE_ID.DIZ" : "DESC.SDI",
                written("LHA E", bytes, &record))
          << shown;
      EXPECT_EQ(regular ? RequestState::kWritten : RequestState::kSettled,
                record.requests[0].state)
          << shown;
      EXPECT_EQ("the real DESC.SDI", readFile(target_ + "/DESC.SDI")) << shown;
    }
  }
}

// A member passed over is not offered to the choice: a regular one in a folder is
// taken instead of one at the top stored as a FIFO, wherever it stands.
TEST_F(LibarchiveTest, ARegularMemberInAFolderServesBeforeAFifoAtTheTop) {
  const struct {
    const char* command;
    std::string bytes;
  } cases[] = {
      {"PKUNZIP -O",
       zipArchive({{"FILE_ID.DIZ", "fifo", kZipMadeOnUnix, zipUnixAttributes(kFifoMode)},
                   {"DOCS/FILE_ID.DIZ", "in a folder"}})},
      {"PKUNZIP -O", zipArchive({{"DOCS/FILE_ID.DIZ", "in a folder"},
                                 {"FILE_ID.DIZ", "fifo", kZipMadeOnUnix,
                                  zipUnixAttributes(kFifoMode)}})},
      {"LHA E", lzhArchive({{2, "FILE_ID.DIZ", "fifo", kFifoMode},
                            {1, "DOCS/FILE_ID.DIZ", "in a folder", kRegularMode}})},
      {"LHA E", lzhArchive({{0, "DOCS/FILE_ID.DIZ", "in a folder", kRegularMode},
                            {0, "FILE_ID.DIZ", "fifo", kFifoMode}})},
  };
  for (const auto& c : cases) {
    ExtractionRecord record;
    EXPECT_EQ("FILE_ID.DIZ", written(c.command, c.bytes, &record)) << c.command;
    EXPECT_EQ("in a folder", readFile(target_ + "/FILE_ID.DIZ")) << c.command;
  }
}

// A ZIP that stores one name twice, once as a FIFO, gives nothing under that name:
// libarchive presents the members in another order than the directory's.
TEST_F(LibarchiveTest, ANameAZipAlsoStoresAsAFifoIsPassedOver) {
  for (bool fifoFirst : {true, false}) {
    ZipTestEntry fifo{"FILE_ID.DIZ", "fifo", kZipMadeOnUnix,
                      zipUnixAttributes(kFifoMode)};
    ZipTestEntry plain{"FILE_ID.DIZ", "plain"};
    std::string bytes = fifoFirst ? zipArchive({fifo, plain, {"DESC.SDI", "desc"}})
                                  : zipArchive({plain, fifo, {"DESC.SDI", "desc"}});
    ExtractionRecord record;
    EXPECT_EQ("DESC.SDI", written("PKUNZIP -O", bytes, &record)) << fifoFirst;
  }
}

TEST_F(LibarchiveTest, AClimbingPathWritesOnlyUnderTheWantedName) {
  put("xx/FILE_ID.DIZ", kDescription);
  std::string archive = zip({"-q"}, {"xx/FILE_ID.DIZ"});
  writeFile(archive, replaced(readFile(archive), "xx/FILE_ID.DIZ", "../FILE_ID.DIZ"));
  std::string inner = work_.folder("target/inner");
  extractor_.extractRecorded("PKUNZIP -O", archive, {"FILE_ID.DIZ"}, inner);
  EXPECT_EQ("inner/ inner/FILE_ID.DIZ", contentsOf(target_));
  EXPECT_EQ(kDescription, readFile(inner + "/FILE_ID.DIZ"));
}

TEST_F(LibarchiveTest, AnEncryptedMemberIsSettledWithoutAPrompt) {
  put("FILE_ID.DIZ", kDescription);
  ExtractionRecord record =
      extract("PKUNZIP -O", zip({"-q", "-P", "secret"}, {"FILE_ID.DIZ"}));
  EXPECT_EQ(RequestState::kSettled, record.requests[0].state);
  EXPECT_EQ("", contentsOf(target_));
}

TEST_F(LibarchiveTest, ATruncatedArchiveYieldsNothingAndStaysOpen) {
  std::string text;
  for (int i = 0; i < 4000; ++i)
    text += "line " + std::to_string(i * 7919 % 1000) + "\r\n";
  put("FILE_ID.DIZ", text);
  std::string archive = zip({"-q", "-9"}, {"FILE_ID.DIZ"});
  std::string data = readFile(archive);
  writeFile(archive, data.substr(0, data.size() / 2));
  ExtractionRecord record = extract("PKUNZIP -O", archive);
  EXPECT_EQ(RequestState::kOpen, record.requests[0].state);
  EXPECT_FALSE(record.failures.empty());
  EXPECT_EQ("", contentsOf(target_));
}

TEST_F(LibarchiveTest, DamageInAMemberNotWantedDoesNotMatter) {
  put("BROKEN.TXT", "the data of this member gets damaged");
  put("FILE_ID.DIZ", kDescription);
  std::string archive = zip({"-q", "-0"}, {"BROKEN.TXT", "FILE_ID.DIZ"});
  writeFile(archive, replaced(readFile(archive), "gets damaged", "GETS DAMAGED"));
  extract("PKUNZIP -O", archive);
  EXPECT_EQ(kDescription, readFile(target_ + "/FILE_ID.DIZ"));
}

// The central directory names the members; the header of one not wanted is never
// read, so damage there does not matter either.
TEST_F(LibarchiveTest, ADamagedHeaderOfAMemberNotWantedDoesNotMatter) {
  std::string zip = zipArchive({{"BROKEN.TXT", "its header gets damaged"},
                                {"FILE_ID.DIZ", kDescription},
                                {"DOCS/DESC.SDI", "in a folder"}});
  zip.replace(0, 4, "XXXX");
  ExtractionRecord record;
  EXPECT_EQ("DESC.SDI FILE_ID.DIZ", written("PKUNZIP -O", zip, &record));
  EXPECT_EQ(kDescription, readFile(target_ + "/FILE_ID.DIZ"));
}

TEST_F(LibarchiveTest, ADescriptionOfFiftyMegabytesIsCutAtOneMebibyte) {
  {
    std::ofstream zeros(source_ + "/FILE_ID.DIZ", std::ios::binary);
    std::string block(1 << 20, '\0');
    for (int i = 0; i < 50; ++i) zeros << block;
  }
  std::string archive = zip({"-q", "-9"}, {"FILE_ID.DIZ"});
  std::filesystem::remove(source_ + "/FILE_ID.DIZ");
  EXPECT_LT(std::filesystem::file_size(archive), 1u << 20);
  ExtractionRecord record = extract("PKUNZIP -O", archive);
  EXPECT_EQ(RequestState::kWritten, record.requests[0].state);
  EXPECT_EQ(kMaxMemberBytes, std::filesystem::file_size(target_ + "/FILE_ID.DIZ"));
}

// The methods of PKZIP 1.x are left to the tools that follow, with the stored name.
TEST_F(LibarchiveTest, LeavesAMethodItLacksOpenWithTheStoredName) {
  ExtractionRecord record = extract("PKUNZIP -O", fixture("IMPLODE.ZIP"));
  EXPECT_EQ(RequestState::kOpen, record.requests[0].state);
  EXPECT_EQ("FILE_ID.DIZ", record.requests[0].storedName);
  EXPECT_EQ(RequestState::kSettled, record.requests[1].state);
  // No tool is installed here: each is passed over.
  ASSERT_EQ(4u, record.failures.size());
  EXPECT_NE(std::string::npos, record.failures[0].find("imploded")) << record.failures[0];
  EXPECT_EQ("unzip is not installed", record.failures[1]);
  EXPECT_EQ("", contentsOf(target_));
}

TEST_F(LibarchiveTest, SomethingElseThanAnArchiveStaysOpen) {
  const char* contents[] = {"", "PK", "not an archive at all", "PK\x03\x04garbage"};
  for (const char* content : contents) {
    writeFile(work_.file("JUNK.ZIP"), content);
    ExtractionRecord record = extract("PKUNZIP -O", work_.file("JUNK.ZIP"));
    EXPECT_EQ(RequestState::kOpen, record.requests[0].state) << content;
    EXPECT_EQ("", contentsOf(target_)) << content;
  }
}

TEST_F(LibarchiveTest, ReadsLzhArchives) {
  ASSERT_TRUE(installed("jlha"));
  std::string text;
  for (int i = 0; i < 500; ++i)
    text += "An LZH description, line " + std::to_string(i) + "\r\n";
  put("FILE_ID.DIZ", text);
  put("DOCS/desc.sdi", "stored small");
  std::string archive = work_.file("TEST.LZH");
  ASSERT_TRUE(runIn(source_, "jlha", {"a2q", archive, "FILE_ID.DIZ", "DOCS/desc.sdi"}));
  ExtractionRecord record = extract("LHA E", archive);
  EXPECT_EQ("DESC.SDI FILE_ID.DIZ", contentsOf(target_));
  EXPECT_EQ(text, readFile(target_ + "/FILE_ID.DIZ"));
  EXPECT_EQ("stored small", readFile(target_ + "/DESC.SDI"));
}

}  // namespace
}  // namespace korvane
