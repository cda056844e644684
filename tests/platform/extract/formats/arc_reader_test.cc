#include "platform/extract/formats/arc_reader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "platform/extract/extractor_chain.h"
#include "platform/extract/members/member_writer.h"
#include "support/arc_writer.h"
#include "support/archive_test_support.h"

namespace korvane {
namespace {

constexpr char kText[] = "15498:9bd160fa";  // the text member of the fixtures

// The ARC and PAK chains with no outside tool to be found: what they write, the
// reader inside the process wrote.
class ArcReaderTest : public ::testing::Test {
 protected:
  ExtractionRecord extract(const std::string& archive,
                           const char* command = "PKUNPAK -R") {
    writeFile(work_.file("TEST.ARC"), archive);
    return extractFile(work_.file("TEST.ARC"), command);
  }
  ExtractionRecord extractFile(const std::string& path,
                               const char* command = "PKUNPAK -R") {
    std::filesystem::remove_all(target_);
    std::filesystem::create_directories(target_);
    return extractor_.extractRecorded(command, path, {"FILE_ID.DIZ", "DESC.SDI"},
                                      target_);
  }
  // `data` as the real arc packs it, with `options` after the command ("a", "aq",
  // "as"); the member's method byte must be `method`.
  std::string arcOf(const std::string& data, const char* options, unsigned method) {
    std::string source = work_.folder("arc");
    std::filesystem::remove_all(source);
    std::filesystem::create_directories(source);
    writeFile(source + "/file_id.diz", data);
    writeFile(source + "/desc.sdi", "A short one\r\n");
    std::string archive = source + "/MADE.ARC";
    EXPECT_TRUE(runIn(source, "arc", {options, archive, "file_id.diz", "desc.sdi"}));
    std::string bytes = readFile(archive);
    std::size_t header = bytes.find("file_id.diz");
    EXPECT_NE(std::string::npos, header) << options;
    if (header != std::string::npos) {
      EXPECT_EQ(method, static_cast<unsigned char>(bytes.at(header - 1))) << options;
    }
    return bytes;
  }

  TempDirectory work_;
  std::string target_ = work_.folder("target");
  ExtractorChain extractor_{[](std::string_view) { return std::string(); }};
};

TEST_F(ArcReaderTest, TheFixturesOfEachMethodAreReadInsideAsArcAndAsPak) {
  for (const char* command : {"PKUNPAK -R", "PAK E"}) {
    for (const char* name :
         {"UNCOMPRE.ARC", "SQUEEZED.ARC", "CRUNCHED.ARC", "SQUASHED.ARC"}) {
      ExtractionRecord record = extractFile(fixture(name), command);
      EXPECT_EQ(kText, summary(target_ + "/FILE_ID.DIZ")) << name << " " << command;
      EXPECT_EQ(RequestState::kWritten, record.requests[0].state) << name;
      EXPECT_EQ(RequestState::kSettled, record.requests[1].state) << name;  // none
      EXPECT_TRUE(record.failures.empty()) << name;
    }
  }
}

// Data that makes the real arc pick each of its methods: stored when told, run-length
// packed for runs among noise, squeezed for few symbols in no order, crunched (or
// squashed when told) for repeated text.
TEST_F(ArcReaderTest, ArchivesOfEachMethodOfTheRealArc) {
  ASSERT_TRUE(installed("arc"));
  std::mt19937 random(7);
  std::string text, runs, symbols, markers(300, '\x90');
  for (int i = 0; i < 300; ++i) text += "Line " + std::to_string(i) + " of it\r\n";
  while (runs.size() < 8000) {
    runs.append(4 + random() % 40, static_cast<char>(random()));
    for (unsigned n = 1 + random() % 5; n > 0; --n) runs += static_cast<char>(random());
  }
  for (int i = 0; i < 8000; ++i) symbols += "ACGT"[random() % 4];
  markers += "ab\x90\x90\x90\x90" + text.substr(0, 500) + std::string(7, '\x90');
  // Long enough to fill the table, then unlike what came before: crunch and squash
  // clear the table and start again.
  std::string changing;
  for (int i = 0; i < 3000; ++i)
    changing += "Line " + std::to_string(i) + " of a list\r\n";
  const char* words[] = {"alpha", "beta", "gamma", "delta", "epsilon", "zeta"};
  for (int i = 0; i < 10000; ++i) {
    changing += std::string(words[random() % 6]) + std::to_string(random() % 100) + " ";
  }
  changing += changing.substr(0, 60000);
  const struct {
    const char* what;
    const std::string& data;
    const char* options;
    unsigned method;
  } cases[] = {
      {"stored", text, "as", 2},
      {"packed", runs, "a", 3},
      {"squeezed", symbols, "a", 4},
      {"crunched", text, "a", 8},
      {"squashed", text, "aq", 9},
      {"crunched 0x90s", markers, "a", 8},
      {"squashed 0x90s", markers, "aq", 9},
      {"crunched, cleared", changing, "a", 8},
      {"squashed, cleared", changing, "aq", 9},
  };
  for (const auto& c : cases) {
    const std::string archive = arcOf(c.data, c.options, c.method);
    for (const char* command : {"PKUNPAK -R", "PAK E"}) {
      ExtractionRecord record = extract(archive, command);
      EXPECT_EQ("DESC.SDI FILE_ID.DIZ", contentsOf(target_)) << c.what;
      EXPECT_EQ(c.data, readFile(target_ + "/FILE_ID.DIZ")) << c.what;
      EXPECT_EQ("A short one\r\n", readFile(target_ + "/DESC.SDI")) << c.what;
      EXPECT_TRUE(record.failures.empty()) << c.what;
    }
  }
}

// Codes of 9 bits, lowest bit first, as crunch and squash write them while the table
// is small.
std::string lzwCodes(const std::vector<unsigned>& codes) {
  std::string out((codes.size() * 9 + 7) / 8, '\0');
  std::size_t bit = 0;
  for (unsigned code : codes) {
    for (int i = 0; i < 9; ++i, ++bit) {
      if ((code >> i) & 1)
        out[bit / 8] = static_cast<char>(out[bit / 8] | (1 << (bit % 8)));
    }
  }
  return out;
}

// The members go by in archive order: the first that matches wins, ignoring case;
// one stored under a folder only while none at the top comes. Method 1's headers
// have no size field.
TEST_F(ArcReaderTest, PicksTheFirstMemberAtTheTop) {
  ExtractionRecord record = extract(arcArchive({
      {.name = "README.TXT", .data = "not wanted"},
      {.name = "DOCS\\DESC.SDI", .data = "in a folder"},
      {.name = "file_id.diz", .data = "the first, in an old header", .method = 1},
      {.name = "FILE_ID.DIZ", .data = "a later one"},
      {.name = "DESC.SDI", .data = "from the top"},
  }));
  EXPECT_EQ("DESC.SDI FILE_ID.DIZ", contentsOf(target_));
  EXPECT_EQ("the first, in an old header", readFile(target_ + "/FILE_ID.DIZ"));
  EXPECT_EQ("from the top", readFile(target_ + "/DESC.SDI"));
  EXPECT_TRUE(record.failures.empty());
}

// Members packed by hand: the string a code makes while it is being defined, a run
// after crunching, the shortest tree of a squeezed member.
TEST_F(ArcReaderTest, DecodesHandPackedMembers) {
  const struct {
    const char* what;
    ArcTestMember member;
  } cases[] = {
      {"squashed, a code as it is made",
       {.name = "FILE_ID.DIZ",
        .data = "AAAB",
        .packed = lzwCodes({'A', 257, 'B'}),
        .method = 9}},
      {"crunched, then a run",
       {.name = "FILE_ID.DIZ",
        .data = "xAAAAA",
        .packed = "\x0c" + lzwCodes({'x', 'A', 0x90, 5}),
        .method = 8}},
      {"squeezed, one node",
       {.name = "FILE_ID.DIZ",
        .data = "ABBA",
        // node 0: bit 0 is 'A', bit 1 is 'B'; the bits 0110 give the member's 4 bytes,
        // after which no end symbol is needed
        .packed = std::string("\x01\x00\xbe\xff\xbd\xff\x06", 7),
        .method = 4}},
      {"packed, a run and a literal 0x90",
       {.name = "FILE_ID.DIZ",
        .data = "aaa\x90z",
        .packed = std::string("a\x90\x03\x90\x00z", 6),
        .method = 3}},
  };
  for (const auto& c : cases) {
    ExtractionRecord record = extract(arcArchive({c.member}));
    EXPECT_EQ(c.member.data, readFile(target_ + "/FILE_ID.DIZ")) << c.what;
    EXPECT_EQ(RequestState::kWritten, record.requests[0].state) << c.what;
  }
}

// What the reader does not decode stays open for the tools, named: crunch's first
// methods, PAK's own, a member that fails its CRC (as one packed with a password
// does), data that does not decode, whatever it makes the decoders do.
TEST_F(ArcReaderTest, WhatItCannotDecodeIsLeftOpen) {
  std::string cycle =
      std::string("\x01\x00\x00\x00\x00\x00", 6) + std::string(4000, '\xff');
  const struct {
    const char* what;
    ArcTestMember member;
    const char* failure;  // the end of the reader's failure, if any
  } cases[] = {
      {"method 5", {.name = "FILE_ID.DIZ", .data = "t", .packed = "xy", .method = 5}, ""},
      {"method 6", {.name = "FILE_ID.DIZ", .data = "t", .packed = "xy", .method = 6}, ""},
      {"method 7", {.name = "FILE_ID.DIZ", .data = "t", .packed = "xy", .method = 7}, ""},
      {"crushed", {.name = "FILE_ID.DIZ", .data = "t", .packed = "xy", .method = 10}, ""},
      {"distilled",
       {.name = "FILE_ID.DIZ", .data = "t", .packed = "xy", .method = 11},
       ""},
      {"bad CRC, stored",
       {.name = "FILE_ID.DIZ", .data = "text", .badCrc = true},
       "fails its CRC"},
      {"bad CRC, squashed",
       {.name = "FILE_ID.DIZ",
        .data = "AB",
        .packed = lzwCodes({'A', 'B'}),
        .method = 9,
        .badCrc = true},
       "fails its CRC"},
      {"stored, sizes differ",
       {.name = "FILE_ID.DIZ", .data = "text", .size = 5},
       "stored member changes size"},
      {"a run before any byte",
       {.name = "FILE_ID.DIZ", .data = "aaaa", .packed = "\x90\x04", .method = 3},
       "packed data is damaged"},
      {"packed data ends early",
       {.name = "FILE_ID.DIZ", .data = "abc", .packed = "ab", .method = 3},
       "packed data is damaged"},
      {"squeezed, 257 nodes",
       {.name = "FILE_ID.DIZ",
        .data = "a",
        .packed = std::string("\x01\x01") + std::string(1028, '\xff'),
        .method = 4},
       "packed data is damaged"},
      {"squeezed, a child past the nodes",
       {.name = "FILE_ID.DIZ",
        .data = "a",
        .packed = std::string("\x01\x00\x01\x00\xbe\xff\x00", 7),
        .method = 4},
       "packed data is damaged"},
      {"squeezed, a leaf past the symbols",
       {.name = "FILE_ID.DIZ",
        .data = "a",
        .packed = std::string("\x01\x00\xfe\xfe\xbe\xff\x00", 7),
        .method = 4},
       "packed data is damaged"},
      {"squeezed, the tree cut short",
       {.name = "FILE_ID.DIZ",
        .data = "a",
        .packed = std::string("\x02\x00\xbe\xff\xbe", 5),
        .method = 4},
       "packed data is damaged"},
      {"squeezed, a node its own child",
       {.name = "FILE_ID.DIZ", .data = "a", .packed = cycle, .method = 4},
       "packed data is damaged"},
      {"crunched, codes of 13 bits",
       {.name = "FILE_ID.DIZ",
        .data = "A",
        .packed = "\x0d" + lzwCodes({'A'}),
        .method = 8},
       "packed data is damaged"},
      {"crunched, codes of 8 bits",
       {.name = "FILE_ID.DIZ",
        .data = "A",
        .packed = "\x08" + lzwCodes({'A'}),
        .method = 8},
       "packed data is damaged"},
      {"crunched, no data",
       {.name = "FILE_ID.DIZ", .data = "A", .packed = "", .method = 8},
       "packed data is damaged"},
      {"squashed, first code no byte",
       {.name = "FILE_ID.DIZ", .data = "AB", .packed = lzwCodes({300, 'B'}), .method = 9},
       "packed data is damaged"},
      {"squashed, a code not made yet",
       {.name = "FILE_ID.DIZ",
        .data = "ABBB",
        .packed = lzwCodes({'A', 'B', 259}),
        .method = 9},
       "packed data is damaged"},
      {"squashed, after a clear a code not made yet",
       {.name = "FILE_ID.DIZ",
        .data = "ABAB",
        .packed = lzwCodes({'A', 'B', 256, 257}),
        .method = 9},
       "packed data is damaged"},
  };
  for (const auto& c : cases) {
    ExtractionRecord record = extract(arcArchive({c.member}));
    EXPECT_EQ("", contentsOf(target_)) << c.what;
    EXPECT_EQ(RequestState::kOpen, record.requests[0].state) << c.what;
    EXPECT_EQ("FILE_ID.DIZ", record.requests[0].storedName) << c.what;
    EXPECT_EQ(RequestState::kSettled, record.requests[1].state) << c.what;
    // The reader's failure comes first; the tools after it are not installed.
    ASSERT_FALSE(record.failures.empty()) << c.what;
    if (*c.failure == '\0') {
      EXPECT_EQ("nomarch is not installed", record.failures[0]) << c.what;
    } else {
      EXPECT_TRUE(record.failures[0].ends_with(c.failure)) << record.failures[0];
    }
  }
}

// A member that unpacks past kMaxMemberBytes is cut there and taken unchecked, as the
// other readers take one; its runs are not all expanded.
TEST_F(ArcReaderTest, AMemberIsCutAtTheLimit) {
  std::string runs;
  for (std::size_t n = 0; n < 2 * kMaxMemberBytes; n += 255) runs += "A\x90\xff";
  extract(arcArchive({{.name = "FILE_ID.DIZ",
                       .data = "",
                       .packed = runs,
                       .method = 3,
                       .size = 2 * kMaxMemberBytes}}));
  EXPECT_EQ(std::string(kMaxMemberBytes, 'A'), readFile(target_ + "/FILE_ID.DIZ"));
}

// Every length is checked against the file, and an archive that holds more than plain
// members is left whole to the tools: every name stays open.
TEST_F(ArcReaderTest, DamagedOrUnusualArchivesLeaveEverythingOpen) {
  const std::vector<ArcTestMember> members = {
      {.name = "FILE_ID.DIZ", .data = "the text"}};
  const std::string good = arcArchive(members);
  auto with = [&](std::size_t at, std::string_view bytes) {
    std::string changed = good;
    changed.replace(at, bytes.size(), bytes);
    return changed;
  };
  auto plus = [&](unsigned method) {
    return arcArchive({{.name = "NOTE", .data = "x", .method = method}, members[0]});
  };
  const struct {
    const char* what;
    std::string archive;
  } cases[] = {
      {"empty", ""},
      {"no marker", with(0, "\x1b")},
      {"header cut short", good.substr(0, 20)},
      {"data past the end", with(15, "\xff\xff\x00\x00")},
      {"no end marker", good.substr(0, good.size() - 2)},
      {"no header after the member", with(good.size() - 2, "PK")},
      {"a member without a name", with(2, std::string(1, '\0'))},
      {"method 12", plus(12)},
      {"an ARC 6 note", plus(20)},
      {"an ARC 6 folder", plus(30)},
      {"PAK records after the end",
       arcArchive(members, std::string("\xfe\x03\x00\x00", 4))},
      {"a PAK record mark alone", arcArchive(members, "\xfe")},
  };
  for (const auto& c : cases) {
    ExtractionRecord record = extract(c.archive);
    EXPECT_EQ("", contentsOf(target_)) << c.what;
    EXPECT_EQ(RequestState::kOpen, record.requests[0].state) << c.what;
    EXPECT_EQ(RequestState::kOpen, record.requests[1].state) << c.what;
    EXPECT_EQ("", record.requests[0].storedName) << c.what;
    ASSERT_FALSE(record.failures.empty()) << c.what;
    EXPECT_TRUE(record.failures[0].starts_with("reading " + work_.file("TEST.ARC")))
        << record.failures[0];
  }
}

// What lies after the end marker is not read: the padding of a transfer, the empty
// list of records PAK writes.
TEST_F(ArcReaderTest, WhatFollowsTheEndIsPassedOver) {
  const std::vector<ArcTestMember> members = {
      {.name = "FILE_ID.DIZ", .data = "the text"}};
  for (const std::string& trailer :
       {std::string(100, '\x1a'), std::string("\xfe\x00", 2), std::string(3, '\0')}) {
    ExtractionRecord record = extract(arcArchive(members, trailer));
    EXPECT_EQ("the text", readFile(target_ + "/FILE_ID.DIZ")) << trailer.size();
    EXPECT_TRUE(record.failures.empty()) << trailer.size();
  }
}

}  // namespace
}  // namespace korvane
