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

// What a described file holds, as "size:crc", or "-" when it was not written.
std::string summary(const std::string& path) {
  if (!std::filesystem::is_regular_file(path)) return "-";
  std::string data = readFile(path);
  char crc[16];
  std::snprintf(crc, sizeof crc, "%08x", crc32Of(data));
  return std::to_string(data.size()) + ":" + crc;
}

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
  };
  for (const auto& c : cases) {
    for (const char* command : {"PKUNPAK -R", "PAK E"}) {
      ExtractionRecord record = extract(arcOf(c.data, c.options, c.method), command);
      EXPECT_EQ("DESC.SDI FILE_ID.DIZ", contentsOf(target_)) << c.what;
      EXPECT_EQ(c.data, readFile(target_ + "/FILE_ID.DIZ")) << c.what;
      EXPECT_EQ("A short one\r\n", readFile(target_ + "/DESC.SDI")) << c.what;
      EXPECT_TRUE(record.failures.empty()) << c.what;
    }
  }
}

}  // namespace
}  // namespace korvane
