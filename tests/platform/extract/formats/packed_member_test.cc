#include "platform/extract/formats/packed_member.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/base/unique_fd.h"
#include "platform/extract/formats/arj_header_reader.h"
#include "platform/extract/members/member_writer.h"
#include "support/archive_test_support.h"
#include "support/lzh_writer.h"

namespace korvane {
namespace {

// The 15,498-byte text member of the fixtures, as "size:crc".
constexpr char kText[] = "15498:9bd160fa";

class PackedMemberTest : public ::testing::Test {
 protected:
  // Opens `path`; the file stays open for the test.
  ArchiveFile open(const std::string& path) { return openArchiveFile(path, &fd_); }
  ArchiveFile archiveOf(const std::string& bytes) {
    writeFile(work_.file("TEST.BIN"), bytes);
    return open(work_.file("TEST.BIN"));
  }
  // The member of `path` stored under `name`, as its ARJ header describes it.
  PackedMember arjMember(const std::string& path, const std::string& name) {
    std::vector<ArjMember> members;
    EXPECT_TRUE(readArjMembers(open(path), &members).ok()) << path;
    for (const ArjMember& m : members) {
      if (m.listed.name == name) {
        return {m.listed.name, m.dataOffset,    m.packedSize, m.size,
                Packing::kLh7, CrcKind::kCrc32, m.crc};
      }
    }
    ADD_FAILURE() << name << " is not in " << path;
    return {};
  }
  // "size:crc" of what came out, or the end of the failure.
  std::string unpacked(const ArchiveFile& archive, const PackedMember& member) {
    std::string data;
    Status s = unpackMember(archive, member, &data);
    if (!s.ok()) {
      EXPECT_EQ("", data);
      return s.message().substr(s.message().rfind(": ") + 2);
    }
    return summaryOf(data);
  }

  TempDirectory work_;
  UniqueFd fd_;
};

TEST_F(PackedMemberTest, StoredDataIsCheckedAgainstItsCrc) {
  const std::string data = "A stored description\r\n";
  ArchiveFile archive = archiveOf("head" + data + "tail");
  const std::uint32_t size = data.size();
  const std::string whole = summaryOf(data);
  // Where the member lies, its sizes and its CRC; it is named "M" and stored.
  const struct {
    const char* what;
    off_t dataOffset;
    std::uint32_t packedSize;
    std::uint32_t size;
    CrcKind crcKind;
    std::uint32_t crc;
    std::string result;
  } cases[] = {
      {"CRC-32", 4, size, size, CrcKind::kCrc32, crc32Of(data), whole},
      {"CRC-16", 4, size, size, CrcKind::kCrc16, lzhTestCrc16(data), whole},
      {"wrong CRC-32", 4, size, size, CrcKind::kCrc32, crc32Of(data) ^ 1,
       "fails its CRC"},
      {"wrong CRC-16", 4, size, size, CrcKind::kCrc16, lzhTestCrc16(data) ^ 0x8000u,
       "fails its CRC"},
      {"sizes differ", 4, size, size - 1, CrcKind::kCrc32, 0,
       "stored member changes size"},
      {"past the end", 9, size, size, CrcKind::kCrc32, 0,
       "runs past the end of the file"},
      {"before the start", -1, 1, 1, CrcKind::kCrc32, 0, "runs past the end of the file"},
  };
  for (const auto& c : cases) {
    const PackedMember member = {
        "M", c.dataOffset, c.packedSize, c.size, Packing::kStored, c.crcKind, c.crc};
    EXPECT_EQ(c.result, unpacked(archive, member)) << c.what;
  }
}

// ARJ's methods 1 to 3 are what liblhasa's -lh7- decoder reads; method 4 is not.
TEST_F(PackedMemberTest, ArjMethodsOneToThreeDecodeAsLh7) {
  for (const char* name : {"METHOD1.ARJ", "METHOD2.ARJ", "METHOD3.ARJ"}) {
    PackedMember member = arjMember(fixture(name), "FILE_ID.DIZ");
    EXPECT_EQ(kText, unpacked(open(fixture(name)), member)) << name;
    // The same data read with the smaller window of -lh5- goes wrong.
    member.packing = Packing::kLh5;
    std::string wrong = unpacked(open(fixture(name)), member);
    EXPECT_TRUE(wrong == "fails its CRC" || wrong == "packed data is damaged")
        << name << ": " << wrong;
  }
  PackedMember fastest = arjMember(fixture("METHOD4.ARJ"), "FILE_ID.DIZ");
  std::string wrong = unpacked(open(fixture("METHOD4.ARJ")), fastest);
  EXPECT_TRUE(wrong == "fails its CRC" || wrong == "packed data is damaged") << wrong;
}

TEST_F(PackedMemberTest, PackedDataCutShortIsDamage) {
  PackedMember member = arjMember(fixture("METHOD1.ARJ"), "FILE_ID.DIZ");
  member.packedSize /= 2;
  EXPECT_EQ("packed data is damaged", unpacked(open(fixture("METHOD1.ARJ")), member));
}

// A member longer than a description may be comes out cut at the cap, unchecked.
TEST_F(PackedMemberTest, OnlyTheFirstMebibyteComesOut) {
  std::string data(kMaxMemberBytes + 10, 'x');
  ArchiveFile archive = archiveOf(data);
  const std::uint32_t size = data.size();
  std::string out;
  ASSERT_TRUE(unpackMember(archive,
                           {"BIG", 0, size, size, Packing::kStored, CrcKind::kCrc32, 0},
                           &out)
                  .ok());
  EXPECT_EQ(kMaxMemberBytes, out.size());
}

}  // namespace
}  // namespace korvane
