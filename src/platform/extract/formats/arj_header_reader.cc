#include "platform/extract/formats/arj_header_reader.h"

#include <algorithm>
#include <iterator>
#include <string>

#include "platform/extract/formats/archive_bytes.h"

namespace korvane {

namespace {

// Every header starts with these two bytes and the size of the basic header after them;
// a size of 0 marks the end of the archive.
constexpr unsigned char kHeaderId[] = {0x60, 0xEA};
constexpr std::size_t kHeaderSizeAt = 2;
constexpr std::size_t kHeaderStartSize = 4;
// A basic header and each extended header after it are followed by their CRC-32.
constexpr std::size_t kCrcSize = 4;
// Each extended header is preceded by its size; a size of 0 ends them.
constexpr std::size_t kExtendedSizeFieldSize = 2;
// arj writes no basic header larger than this; a larger size is damage.
constexpr std::size_t kMaxBasicHeader = 2600;
// The fixed part of a basic header, up to the chapter bytes; the first byte tells
// how long it really is (later versions add fields).
constexpr std::size_t kMinFixedHeader = 30;
// Bounds the walk: damage could chain extended headers without end.
constexpr std::size_t kMaxExtendedHeaders = 64;

// Flags (byte 4) and file types (byte 6) of a basic header.
constexpr unsigned kGarbled = 0x01;
constexpr unsigned kVolume = 0x04;   // continues in the next volume
constexpr unsigned kExtFile = 0x08;  // continued from the previous volume
constexpr unsigned kBinary = 0;
constexpr unsigned kText = 1;
constexpr unsigned kMainHeader = 2;

// Where the fields of a basic header lie.
constexpr std::size_t kFixedSizeAt = 0;
constexpr std::size_t kFlagsAt = 4;
constexpr std::size_t kMethodAt = 5;
constexpr std::size_t kFileTypeAt = 6;
constexpr std::size_t kPackedSizeAt = 12;
constexpr std::size_t kSizeAt = 16;
constexpr std::size_t kCrcAt = 20;
constexpr std::size_t kFirstChapterAt = 28;
constexpr std::size_t kLastChapterAt = 29;

using Bytes = std::vector<unsigned char>;

Status damaged(const ArchiveFile& archive, std::string_view why) {
  return Status::Failure(archive.path + ": " + std::string(why));
}

// Reads exactly `size` bytes at `at`, all of them inside the file.
Status readAt(const ArchiveFile& archive, off_t at, std::size_t size, Bytes* bytes) {
  bytes->resize(size);
  return readArchiveAt(archive, at, bytes->data(), size);
}

// `size` bytes at `at` followed by their CRC-32.
Status readChecked(const ArchiveFile& archive, off_t at, std::size_t size, Bytes* bytes) {
  Status s = readAt(archive, at, size + kCrcSize, bytes);
  if (!s.ok()) return s;
  std::uint32_t stored = little32(bytes->data() + size);
  bytes->resize(size);
  if (crc32Of(*bytes) != stored) return damaged(archive, "a header fails its CRC");
  return Status::Ok();
}

// Reads the header at `*at` and moves `*at` past it and its extended headers. The
// header that ends the archive comes back empty.
Status readHeader(const ArchiveFile& archive, off_t* at, Bytes* header) {
  Bytes start;
  Status s = readAt(archive, *at, kHeaderStartSize, &start);
  if (!s.ok()) return s;
  if (!std::equal(std::begin(kHeaderId), std::end(kHeaderId), start.begin())) {
    return damaged(archive, "no ARJ header where one belongs");
  }
  std::size_t size = little16(start.data() + kHeaderSizeAt);
  *at += static_cast<off_t>(kHeaderStartSize);
  header->clear();
  if (size == 0) return Status::Ok();
  if (size < kMinFixedHeader || size > kMaxBasicHeader) {
    return damaged(archive, "a header of impossible size");
  }
  s = readChecked(archive, *at, size, header);
  if (!s.ok()) return s;
  *at += static_cast<off_t>(size + kCrcSize);
  for (std::size_t count = 0;; ++count) {
    Bytes extended;
    s = readAt(archive, *at, kExtendedSizeFieldSize, &extended);
    if (!s.ok()) return s;
    std::size_t extendedSize = little16(extended.data());
    *at += static_cast<off_t>(kExtendedSizeFieldSize);
    if (extendedSize == 0) return Status::Ok();
    if (count == kMaxExtendedHeaders) return damaged(archive, "endless extended headers");
    s = readChecked(archive, *at, extendedSize, &extended);
    if (!s.ok()) return s;
    *at += static_cast<off_t>(extendedSize + kCrcSize);
  }
}

// The first byte gives the length of the fixed part, which the name follows.
Status fixedPart(const ArchiveFile& archive, const Bytes& header, std::size_t* length) {
  *length = header[kFixedSizeAt];
  if (*length < kMinFixedHeader || *length > header.size()) {
    return damaged(archive, "a header's fields overrun it");
  }
  return Status::Ok();
}

Status checkMainHeader(const ArchiveFile& archive, const Bytes& header) {
  std::size_t fixed = 0;
  Status s = fixedPart(archive, header, &fixed);
  if (!s.ok()) return s;
  if (header[kFileTypeAt] != kMainHeader) return damaged(archive, "no main header");
  if ((header[kFlagsAt] & kVolume) != 0)
    return damaged(archive, "one of several volumes");
  if (header[kLastChapterAt] != 0) return damaged(archive, "holds chapters");
  return Status::Ok();
}

Status readMember(const ArchiveFile& archive, const Bytes& header, ArjMember* member) {
  std::size_t fixed = 0;
  Status s = fixedPart(archive, header, &fixed);
  if (!s.ok()) return s;
  unsigned flags = header[kFlagsAt];
  if ((flags & (kVolume | kExtFile)) != 0) {
    return damaged(archive, "a member split over volumes");
  }
  if (header[kFirstChapterAt] != 0 || header[kLastChapterAt] != 0) {
    return damaged(archive, "holds chapters");
  }
  auto nameStart = header.begin() + static_cast<std::ptrdiff_t>(fixed);
  auto nameEnd = std::find(nameStart, header.end(), 0);
  if (nameEnd == header.end() || nameEnd == nameStart) {
    return damaged(archive, "a member without a name");
  }
  member->listed.name.assign(nameStart, nameEnd);
  unsigned type = header[kFileTypeAt];
  // A directory, a volume or chapter label, a link or device: never a description.
  member->listed.regular = type == kBinary || type == kText;
  member->listed.encrypted = (flags & kGarbled) != 0;
  member->method = header[kMethodAt];
  member->packedSize = little32(header.data() + kPackedSizeAt);
  member->size = little32(header.data() + kSizeAt);
  member->crc = little32(header.data() + kCrcAt);
  return Status::Ok();
}

}  // namespace

Status readArjMembers(const ArchiveFile& archive, std::vector<ArjMember>* members) {
  off_t at = 0;
  Bytes header;
  Status s = readHeader(archive, &at, &header);
  if (!s.ok()) return s;
  if (header.empty()) return damaged(archive, "no main header");
  s = checkMainHeader(archive, header);
  if (!s.ok()) return s;
  for (std::size_t number = 1;; ++number) {
    s = readHeader(archive, &at, &header);
    if (!s.ok()) return s;
    if (header.empty()) return Status::Ok();
    ArjMember member;
    s = readMember(archive, header, &member);
    if (!s.ok()) return s;
    if (member.packedSize > archive.size - at) {
      return damaged(archive, "ends inside a member");
    }
    member.dataOffset = at;
    at += member.packedSize;
    member.listed.number = number;
    members->push_back(std::move(member));
  }
}

Status listArjMembers(const ArchiveFile& archive, std::vector<ListedMember>* members) {
  std::vector<ArjMember> read;
  Status s = readArjMembers(archive, &read);
  for (ArjMember& member : read) members->push_back(std::move(member.listed));
  return s;
}

}  // namespace korvane
