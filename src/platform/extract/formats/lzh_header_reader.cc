#include "platform/extract/formats/lzh_header_reader.h"

#include <sys/stat.h>

#include <algorithm>
#include <string_view>

#include "platform/extract/formats/archive_bytes.h"

namespace korvane {

namespace {

// Every level has the method at 2 ("-lh5-") and the level at 20.
constexpr std::size_t kMethodAt = 2;
constexpr std::string_view kFolderMethod = "-lhd-";
constexpr std::size_t kLevelAt = 20;
constexpr std::size_t kCommonSize = kLevelAt + 1;

// Levels 0 and 1: the first byte is the size of the header less its first two bytes;
// the name follows at 22, then the CRC of the data. The packed size counts, on level
// 1, the extended headers that come before the data.
constexpr std::size_t kBaseSizeExtra = 2;
constexpr std::size_t kPackedSizeAt = 7;
constexpr std::size_t kNameLengthAt = 21;
constexpr std::size_t kNameAt = 22;
constexpr std::size_t kDataCrcSize = 2;
// Level 0: the extension of LHa for UNIX after the CRC: 'U', a minor version, the
// modification time, then the mode, the user and the group.
constexpr unsigned char kUnixExtensionId = 'U';
constexpr std::size_t kUnixExtensionSize = 12;
constexpr std::size_t kUnixExtensionModeAt = 6;
// Level 1: after the CRC the system that made the member, then the size of the first
// extended header.
constexpr std::size_t kLevel1TailSize = kDataCrcSize + 1 + 2;
// No archiver writes this much of extended headers before a member's data; more is
// taken for damage.
constexpr std::size_t kMaxLevel1Extended = 64 * 1024;

// Level 2: two bytes give the size of the whole header, extended headers included;
// the size of the first extended header stands at 24.
constexpr std::size_t kLevel2FirstExtendedSizeAt = 24;
constexpr std::size_t kLevel2FixedSize = 26;

// An extended header: its type, its data, then the size of the next one (0 ends them).
constexpr std::size_t kExtendedOverhead = 1 + 2;
constexpr unsigned kFileNameHeader = 0x01;
constexpr unsigned kFolderNameHeader = 0x02;
constexpr unsigned kUnixModeHeader = 0x50;

constexpr std::size_t kWindowSize = 4 * 1024;

std::string storedName(const unsigned char* bytes, std::size_t length) {
  std::string name(reinterpret_cast<const char*>(bytes), length);
  std::replace_if(
      name.begin(), name.end(),
      [](char c) { return c == '\\' || static_cast<unsigned char>(c) == 0xFF; }, '/');
  return name;
}

}  // namespace

unsigned LzhMember::unixFileType() const { return hasUnixMode ? unixMode & S_IFMT : 0; }

bool LzhMember::regular() const {
  unsigned type = unixFileType();
  return !folder && (type == 0 || type == S_IFREG);
}

bool LzhHeaderReader::next(LzhMember* member) {
  if (ended_) return false;
  *member = LzhMember();
  bool end = false;
  Status s = readHeader(member, &end);
  if (s.ok() && !end) return true;
  ended_ = true;
  failure_ = s;
  return false;
}

Status LzhHeaderReader::damaged(std::string_view why) const {
  return archiveFailure(archive_, why);
}

Status LzhHeaderReader::view(off_t offset, std::size_t size,
                             const unsigned char** bytes) {
  bool atHand =
      offset >= windowStart_ &&
      static_cast<std::uint64_t>(offset - windowStart_) + size <= window_.size();
  if (!atHand) {
    if (offset > archive_.size ||
        static_cast<std::uint64_t>(archive_.size - offset) < size) {
      return damaged("ends inside a header");
    }
    auto length = static_cast<std::size_t>(
        std::min<off_t>(archive_.size - offset, std::max(size, kWindowSize)));
    window_.resize(length);
    Status s = readArchiveAt(archive_, offset, window_.data(), length);
    if (!s.ok()) {
      window_.clear();
      return s;
    }
    windowStart_ = offset;
  }
  *bytes = window_.data() + (offset - windowStart_);
  return Status::Ok();
}

Status LzhHeaderReader::readHeader(LzhMember* member, bool* end) {
  // The archive ends at the end of the file or at a zero byte where a header would
  // start.
  *end = at_ == archive_.size;
  if (*end) return Status::Ok();
  const unsigned char* p = nullptr;
  Status s = view(at_, 1, &p);
  if (!s.ok()) return s;
  *end = p[0] == 0;
  if (*end) return Status::Ok();
  s = view(at_, kCommonSize, &p);
  if (!s.ok()) return s;
  if (p[kMethodAt] != '-' || p[kMethodAt + 4] != '-') {
    return damaged("no LZH header where one belongs");
  }
  member->folder = std::string_view(reinterpret_cast<const char*>(p + kMethodAt),
                                    kFolderMethod.size()) == kFolderMethod;
  switch (p[kLevelAt]) {
    case 0:
      s = readLevel0(p[0] + kBaseSizeExtra, member);
      break;
    case 1:
      s = readLevel1(p[0] + kBaseSizeExtra, member);
      break;
    case 2:
      s = readLevel2(little16(p), member);
      break;
    case 3:
      return damaged("a header of level 3");
    default:
      return damaged("a header of unknown level");
  }
  // LHa for UNIX stores a link as "name|target".
  if (s.ok() && member->unixFileType() == S_IFLNK) {
    member->name.erase(std::min(member->name.find('|'), member->name.size()));
  }
  return s;
}

Status LzhHeaderReader::readLevel0(std::size_t headerSize, LzhMember* member) {
  const unsigned char* p = nullptr;
  Status s = headerSize >= kNameAt ? view(at_, headerSize, &p)
                                   : damaged("a header too small for its fields");
  if (!s.ok()) return s;
  std::size_t nameLength = p[kNameLengthAt];
  if (kNameAt + nameLength > headerSize) return damaged("a name runs past its header");
  member->name = storedName(p + kNameAt, nameLength);
  std::size_t extensionAt = kNameAt + nameLength + kDataCrcSize;
  if (extensionAt + kUnixExtensionSize <= headerSize &&
      p[extensionAt] == kUnixExtensionId) {
    member->hasUnixMode = true;
    member->unixMode =
        static_cast<std::uint16_t>(little16(p + extensionAt + kUnixExtensionModeAt));
  }
  std::uint32_t packed = little32(p + kPackedSizeAt);
  off_t data = at_ + static_cast<off_t>(headerSize);
  if (packed > archive_.size - data) return damaged("a member runs past the end");
  at_ = data + packed;
  return Status::Ok();
}

Status LzhHeaderReader::readLevel1(std::size_t headerSize, LzhMember* member) {
  const unsigned char* p = nullptr;
  Status s = headerSize >= kNameAt ? view(at_, headerSize, &p)
                                   : damaged("a header too small for its fields");
  if (!s.ok()) return s;
  std::size_t nameLength = p[kNameLengthAt];
  if (kNameAt + nameLength + kLevel1TailSize > headerSize) {
    return damaged("a name runs past its header");
  }
  member->name = storedName(p + kNameAt, nameLength);
  std::size_t firstExtended = little16(p + kNameAt + nameLength + kLevel1TailSize - 2);
  std::uint32_t packed = little32(p + kPackedSizeAt);
  off_t extended = at_ + static_cast<off_t>(headerSize);
  if (packed > archive_.size - extended) return damaged("a member runs past the end");
  off_t limit = extended + std::min<off_t>(packed, kMaxLevel1Extended);
  s = readExtendedHeaders(extended, firstExtended, limit, member);
  if (!s.ok()) return s;
  at_ = extended + packed;
  return Status::Ok();
}

Status LzhHeaderReader::readLevel2(std::size_t headerSize, LzhMember* member) {
  const unsigned char* p = nullptr;
  Status s = headerSize >= kLevel2FixedSize
                 ? view(at_, kLevel2FixedSize, &p)
                 : damaged("a header too small for its fields");
  if (!s.ok()) return s;
  std::uint32_t packed = little32(p + kPackedSizeAt);
  std::size_t firstExtended = little16(p + kLevel2FirstExtendedSizeAt);
  off_t headerEnd = at_ + static_cast<off_t>(headerSize);
  if (headerEnd > archive_.size) return damaged("ends inside a header");
  s = readExtendedHeaders(at_ + static_cast<off_t>(kLevel2FixedSize), firstExtended,
                          headerEnd, member);
  if (!s.ok()) return s;
  if (packed > archive_.size - headerEnd) return damaged("a member runs past the end");
  at_ = headerEnd + packed;
  return Status::Ok();
}

Status LzhHeaderReader::readExtendedHeaders(off_t offset, std::size_t firstSize,
                                            off_t limit, LzhMember* member) {
  std::string folder;
  for (std::size_t size = firstSize; size != 0;) {
    if (size < kExtendedOverhead || offset > limit ||
        static_cast<off_t>(size) > limit - offset) {
      return damaged("an extended header runs past its member");
    }
    const unsigned char* p = nullptr;
    Status s = view(offset, size, &p);
    if (!s.ok()) return s;
    const unsigned char* data = p + 1;
    std::size_t length = size - kExtendedOverhead;
    if (p[0] == kFileNameHeader) {
      member->name = storedName(data, length);
    } else if (p[0] == kFolderNameHeader) {
      folder = storedName(data, length);
    } else if (p[0] == kUnixModeHeader && length >= 2) {
      member->hasUnixMode = true;
      member->unixMode = static_cast<std::uint16_t>(little16(data));
    }
    offset += static_cast<off_t>(size);
    size = little16(p + size - 2);
  }
  if (!folder.empty() && folder.back() != '/') folder += '/';
  member->name = folder + member->name;
  return Status::Ok();
}

Status listLzhMembers(const ArchiveFile& archive, std::vector<ListedMember>* members) {
  LzhHeaderReader reader(archive);
  LzhMember member;
  while (reader.next(&member)) {
    members->push_back({member.name, members->size(), member.regular()});
  }
  return reader.failure();
}

}  // namespace korvane
