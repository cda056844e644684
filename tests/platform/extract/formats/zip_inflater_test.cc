/*
 * Feeds small ZIP archives to a ZipInflater and compares what it did with what each row of a table
 * expects. The archives are built in memory, and some then have one byte changed to break a single
 * property. inflate carries each one through a file on disk, the read of its central directory and
 * an extraction into memory, and condenses the result into an Outcome. An archive the inflater
 * declines must show no trace: nothing written and the request still open.
 */
#include "platform/extract/formats/zip_inflater.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/base/memory_files.h"
#include "platform/base/unique_fd.h"
#include "platform/extract/members/member_writer.h"
#include "support/archive_test_support.h"
#include "support/temp_directory.h"
#include "support/zip_writer.h"

namespace korvane {
namespace {

const std::string kDescription = "GREAT GAME v1.0\r\nShoot the aliens!\r\n";

// Where the central directory of an archive from zipArchive starts.
std::size_t centralOffset(const std::string& zip) {
  // The record that ends a ZIP archive is 22 bytes long when it carries no comment, so it starts
  // that far from the end. Its bytes 16 to 19 hold the offset wanted here.
  std::size_t end = zip.size() - 22;
  std::uint32_t offset = 0;
  // The offset is little-endian, so the loop starts at its highest byte: 2C 01 00 00 gives 0x12C,
  // or 300. The cast keeps a byte above 127 from being sign-extended into the upper bits.
  for (int i = 3; i >= 0; --i) {
    offset = (offset << 8) | static_cast<unsigned char>(zip[end + 16 + i]);
  }
  return offset;
}

struct Outcome {
  bool taken = false;   // the inflater did the work itself
  std::string written;  // what it wrote as FILE_ID.DIZ
  RequestState state = RequestState::kOpen;
};

Outcome inflate(const std::string& bytes) {
  TempDirectory work;
  const std::string path = work.path() + "/TEST.ZIP";
  writeFile(path, bytes);
  UniqueFd fd;
  ArchiveFile archive = openArchiveFile(path, &fd);
  ZipDirectory directory;
  Outcome outcome;
  // A directory that cannot be read gives the same Outcome as an archive the inflater declines:
  // not taken, nothing written, still open.
  if (!directory.read(archive).ok()) return outcome;
  MemoryFiles memory;
  TargetDirectory target;
  EXPECT_TRUE(target.open(memory).ok());
  std::vector<MemberRequest> requests(1);
  requests[0].wantedName = "FILE_ID.DIZ";
  ZipInflater inflater;
  // An empty optional means the inflater declined the archive; a Status, good or bad, means it did
  // the work.
  std::optional<Status> done = inflater.extract(archive, directory, requests, target);
  outcome.taken = done.has_value();
  if (done) {
    EXPECT_TRUE(done->ok()) << done->message();
  }
  if (const std::string* member = memory.find("FILE_ID.DIZ")) outcome.written = *member;
  outcome.state = requests[0].state;
  return outcome;
}

// What the inflater takes, it takes as the pass would; anything it is not sure of it
// leaves to libarchive untouched: the request open and nothing written.
TEST(ZipInflaterTest, TakesPlainMembersAndLeavesTheRest) {
  const std::string plain =
      zipArchive({{"README.TXT", "text"}, {"FILE_ID.DIZ", kDescription}});
  const std::size_t central = centralOffset(plain);
  // The central record of the second member starts after the first one's (46 + 10).
  const std::size_t second = central + 46 + 10;
  // The archive is taken by value, so each patch changes its own copy and plain stays whole for
  // the other rows.
  auto patched = [](std::string zip, std::size_t at, char byte) {
    zip[at] = byte;
    return zip;
  };
  // The text can be found as it is only because the member is stored without compression.
  const std::size_t data = plain.find(kDescription);
  // The patched rows reach these bytes: data + 3 turns GREAT into GREXT while the recorded CRC
  // stays; second + 8 is the low byte of the flags, whose bit 0 marks encryption; second + 10 is
  // the method. Offset 30 + 10 + 4 = 44 is the first byte of the second local header, after the
  // first one's fixed part, its name and its data "text".
  struct Case {
    const char* what;
    std::string zip;
    bool taken;
    std::string written;
    RequestState state;
  } cases[] = {
      {"stored", plain, true, kDescription, RequestState::kWritten},
      {"nothing wanted", zipArchive({{"README.TXT", "text"}}), true, "",
       RequestState::kSettled},
      {"the one at the top before one in a folder",
       zipArchive({{"DOCS/FILE_ID.DIZ", "in a folder"}, {"file_id.diz", kDescription}}),
       true, kDescription, RequestState::kWritten},
      {"of two in folders the first",
       zipArchive({{"A/FILE_ID.DIZ", "first"}, {"B/FILE_ID.DIZ", "second"}}), true,
       "first", RequestState::kWritten},
      {"a folder of that name beside it",
       zipArchive({{"FILE_ID.DIZ/", ""}, {"FILE_ID.DIZ", kDescription}}), true,
       kDescription, RequestState::kWritten},
      {"a name also stored as a FIFO",
       zipArchive({{"FILE_ID.DIZ", "", kZipMadeOnUnix, zipUnixAttributes(0010644)},
                   {"FILE_ID.DIZ", kDescription}}),
       true, "", RequestState::kSettled},
      {"data that does not match its CRC", patched(plain, data + 3, 'X'), false, "",
       RequestState::kOpen},
      {"encrypted", patched(plain, second + 8, 1), false, "", RequestState::kOpen},
      {"another method (Shrink)", patched(plain, second + 10, 1), false, "",
       RequestState::kOpen},
      {"a name that is not plain ASCII",
       zipArchive({{"DOCS\x84/FILE_ID.DIZ", "x"}, {"FILE_ID.DIZ", kDescription}}), false,
       "", RequestState::kOpen},
      {"a local header that is not one", patched(plain, 30 + 10 + 4, 'Q'), false, "",
       RequestState::kOpen},
  };
  for (const Case& c : cases) {
    Outcome got = inflate(c.zip);
    EXPECT_EQ(got.taken, c.taken) << c.what;
    EXPECT_EQ(got.written, c.written) << c.what;
    EXPECT_EQ(got.state, c.state) << c.what;
  }
}

}  // namespace
}  // namespace korvane
