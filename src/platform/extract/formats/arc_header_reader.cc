#include "platform/extract/formats/arc_header_reader.h"

#include <algorithm>

#include "platform/extract/formats/archive_bytes.h"

namespace korvane {

namespace {

constexpr unsigned char kMarker = 0x1A;
constexpr unsigned kEndMethod = 0;
constexpr unsigned kFirstVersionMethod = 1;  // stored, in a header without the size

// Where the fields of a header lie.
constexpr std::size_t kMethodAt = 1;
constexpr std::size_t kNameAt = 2;
constexpr std::size_t kNameSize = 13;
constexpr std::size_t kPackedSizeAt = 15;
constexpr std::size_t kCrcAt = 23;
constexpr std::size_t kSizeAt = 25;
constexpr std::size_t kFirstVersionHeaderSize = 25;
constexpr std::size_t kHeaderSize = 29;
constexpr std::size_t kStartSize = 2;  // the marker and the method

// PAK writes records after the end marker, each opened by this byte and its type; type
// 0 ends them.
constexpr unsigned char kPakRecord = 0xFE;
constexpr unsigned char kPakRecordsEnd = 0x00;

// What follows the end marker, of which `size` bytes are at `after`: nothing this
// reader must know of, or PAK's records, which may give a member a folder.
Status checkAfterEnd(const ArchiveFile& archive, const unsigned char* after,
                     std::size_t size) {
  if (size > 0 && after[0] == kPakRecord && (size < 2 || after[1] != kPakRecordsEnd)) {
    return archiveFailure(archive, "PAK records after the end: left to the tools");
  }
  return Status::Ok();
}

// Reads the header at `at` whose first `size` bytes are in `header`, the method already
// known to be a member's.
Status readMember(const ArchiveFile& archive, off_t at, const unsigned char* header,
                  std::size_t size, ArcMember* member) {
  unsigned method = header[kMethodAt];
  std::size_t headerSize =
      method == kFirstVersionMethod ? kFirstVersionHeaderSize : kHeaderSize;
  if (size < headerSize) return archiveFailure(archive, "a header cut short");
  const unsigned char* name = header + kNameAt;
  member->name.assign(name, std::find(name, name + kNameSize, 0));
  if (member->name.empty()) return archiveFailure(archive, "a member without a name");
  member->method = method;
  member->packedSize = little32(header + kPackedSizeAt);
  member->crc = static_cast<std::uint16_t>(little16(header + kCrcAt));
  member->size =
      method == kFirstVersionMethod ? member->packedSize : little32(header + kSizeAt);
  member->dataOffset = at + static_cast<off_t>(headerSize);
  if (archive.size - member->dataOffset < static_cast<off_t>(member->packedSize)) {
    return archiveFailure(archive, member->name + " runs past the end of the file");
  }
  return Status::Ok();
}

}  // namespace

Status readArcMembers(const ArchiveFile& archive,
                      const std::function<void(const ArcMember&)>& visit) {
  ArcMember member;
  for (off_t at = 0;;) {
    // The whole header where the file holds it, the end marker alone at the end.
    unsigned char header[kHeaderSize];
    std::size_t size = static_cast<std::size_t>(
        std::clamp<off_t>(archive.size - at, 0, static_cast<off_t>(kHeaderSize)));
    Status s = readArchiveAt(archive, at, header, size);
    if (!s.ok()) return s;
    if (size < kStartSize) return archiveFailure(archive, "ends before its end marker");
    if (header[0] != kMarker)
      return archiveFailure(archive, "no ARC header where one belongs");
    unsigned method = header[kMethodAt];
    if (method == kEndMethod) {
      return checkAfterEnd(archive, header + kStartSize, size - kStartSize);
    }
    if (method < kFirstArcMethod || method > kLastArcMethod) {
      return archiveFailure(archive, "an entry of method " + std::to_string(method) +
                                         ", no plain member: left to the tools");
    }
    s = readMember(archive, at, header, size, &member);
    if (!s.ok()) return s;
    visit(member);
    at = member.dataOffset + static_cast<off_t>(member.packedSize);
  }
}

}  // namespace korvane
