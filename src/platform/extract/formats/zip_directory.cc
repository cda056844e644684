#include "platform/extract/formats/zip_directory.h"

#include <sys/stat.h>

#include <algorithm>
#include <string>

#include "platform/extract/formats/archive_bytes.h"

namespace korvane {
namespace {

// The end of central directory record: the last record of the file, unless the
// archive comment follows it.
constexpr std::uint32_t kEndRecordSignature = 0x06054b50;  // "PK\5\6"
constexpr std::size_t kEndRecordSize = 22;
constexpr std::size_t kEndDiskAt = 4;
constexpr std::size_t kEndDirectoryDiskAt = 6;
constexpr std::size_t kEndDiskEntriesAt = 8;
constexpr std::size_t kEndEntriesAt = 10;
constexpr std::size_t kEndDirectorySizeAt = 12;
constexpr std::size_t kEndDirectoryOffsetAt = 16;
constexpr std::size_t kMaxCommentSize = 65535;
constexpr std::size_t kFirstTail = 4096;

// A ZIP64 archive has a locator of its ZIP64 end record right before the end record,
// and its fields too small for a value hold all ones, deferring to a ZIP64 extra field.
constexpr std::uint32_t kZip64LocatorSignature = 0x07064b50;  // "PK\6\7"
constexpr std::size_t kZip64LocatorSize = 20;
constexpr std::uint32_t kDefers16 = 0xffff;
constexpr std::uint32_t kDefers32 = 0xffffffff;
constexpr std::uint32_t kZip64ExtraId = 0x0001;

// A central directory header; the name, extra field and comment follow it.
constexpr std::uint32_t kCentralSignature = 0x02014b50;  // "PK\1\2"
constexpr std::size_t kCentralHeaderSize = 46;
constexpr std::size_t kCentralMadeByAt = 5;  // the high byte of "version made by"
constexpr std::size_t kCentralFlagsAt = 8;
constexpr std::size_t kCentralMethodAt = 10;
constexpr std::size_t kCentralCrcAt = 16;
constexpr std::size_t kCentralCompressedSizeAt = 20;
constexpr std::size_t kCentralSizeAt = 24;
constexpr std::size_t kCentralNameLengthAt = 28;
constexpr std::size_t kCentralExtraLengthAt = 30;
constexpr std::size_t kCentralCommentLengthAt = 32;
constexpr std::size_t kCentralDiskAt = 34;
constexpr std::size_t kCentralExternalAttributesAt = 38;
constexpr std::size_t kCentralLocalOffsetAt = 42;

// A local header; the name and extra field follow it, then the member's data.
constexpr std::uint32_t kLocalSignature = 0x04034b50;  // "PK\3\4"
constexpr std::size_t kLocalHeaderSize = 30;
constexpr std::size_t kLocalNameLengthAt = 26;
constexpr std::size_t kLocalExtraLengthAt = 28;

constexpr unsigned kMadeOnUnix = 3;
// Far more than any archive of descriptions needs; a larger size is taken for damage
// rather than read into memory.
constexpr std::uint32_t kMaxCentralDirectory = 16 << 20;

constexpr std::size_t kNotFound = static_cast<std::size_t>(-1);

// Reads the last `tailSize` bytes of `archive` into `tail` and looks for the end
// record from the back, where it lies when no comment follows it; `*at` is where it
// starts in `tail`, or kNotFound.
Status readTail(const ArchiveFile& archive, std::size_t tailSize,
                std::vector<unsigned char>* tail, std::size_t* at) {
  tail->resize(tailSize);
  Status s = readArchiveAt(archive, archive.size - static_cast<off_t>(tailSize),
                           tail->data(), tailSize);
  if (!s.ok()) return s;
  *at = tailSize >= kEndRecordSize ? tailSize - kEndRecordSize + 1 : 0;
  while ((*at)-- > 0 && little32(tail->data() + *at) != kEndRecordSignature) {
  }
  return Status::Ok();
}

// True when the central header at `p`, `size` bytes with its name, extra field and
// comment, takes a value from a ZIP64 extra field or holds one.
bool usesZip64(const unsigned char* p, std::size_t size) {
  if (little32(p + kCentralCompressedSizeAt) == kDefers32 ||
      little32(p + kCentralSizeAt) == kDefers32 ||
      little32(p + kCentralLocalOffsetAt) == kDefers32 ||
      little16(p + kCentralDiskAt) == kDefers16) {
    return true;
  }
  std::size_t at = kCentralHeaderSize + little16(p + kCentralNameLengthAt);
  std::size_t end = std::min(size, at + little16(p + kCentralExtraLengthAt));
  for (; at + 4 <= end; at += 4 + little16(p + at + 2)) {
    if (little16(p + at) == kZip64ExtraId) return true;
  }
  return false;
}

}  // namespace

unsigned ZipEntry::unixFileType() const {
  return madeBy == kMadeOnUnix ? (externalAttributes >> 16) & S_IFMT : 0;
}

bool ZipEntry::regular() const {
  unsigned type = unixFileType();
  return !name.ends_with('/') && (type == 0 || type == S_IFREG);
}

Status ZipDirectory::read(const ArchiveFile& archive) {
  bytes_.clear();
  entries_.clear();
  plain_ = false;
  // Most archives carry no comment, so the last few KiB hold the end record, and a
  // small archive's directory with it; only without it there is the whole span a
  // comment may fill read.
  std::size_t tail = static_cast<std::size_t>(std::min<off_t>(archive.size, kFirstTail));
  std::size_t widest = static_cast<std::size_t>(
      std::min<off_t>(archive.size, kEndRecordSize + kMaxCommentSize));
  std::size_t at = kNotFound;
  Status s = readTail(archive, tail, &tail_, &at);
  if (s.ok() && at == kNotFound && tail < widest) {
    tail = widest;
    s = readTail(archive, tail, &tail_, &at);
  }
  if (!s.ok()) return s;
  if (at == kNotFound) return archiveFailure(archive, "no end of central directory");
  tailOffset_ = archive.size - static_cast<off_t>(tail);
  const unsigned char* end = tail_.data() + at;
  std::uint32_t size = little32(end + kEndDirectorySizeAt);
  offset_ = little32(end + kEndDirectoryOffsetAt);
  if (size > kMaxCentralDirectory)
    return archiveFailure(archive, "central directory too big");
  // A small archive's directory came with the tail already.
  if (offset_ >= tailOffset_ &&
      static_cast<std::uint64_t>(offset_ - tailOffset_) + size <= at) {
    auto first = tail_.begin() + (offset_ - tailOffset_);
    bytes_.assign(first, first + size);
  } else {
    bytes_.resize(size);
    s = readArchiveAt(archive, offset_, bytes_.data(), size);
    if (!s.ok()) return s;
  }
  for (std::size_t next = 0; next + kCentralHeaderSize <= bytes_.size();) {
    const unsigned char* p = bytes_.data() + next;
    if (little32(p) != kCentralSignature)
      return archiveFailure(archive, "bad central header");
    std::size_t nameLength = little16(p + kCentralNameLengthAt);
    std::size_t after = next + kCentralHeaderSize + nameLength +
                        little16(p + kCentralExtraLengthAt) +
                        little16(p + kCentralCommentLengthAt);
    if (after > bytes_.size()) return archiveFailure(archive, "central header cut short");
    entries_.push_back(
        {std::string_view(reinterpret_cast<const char*>(p + kCentralHeaderSize),
                          nameLength),
         static_cast<int>(little16(p + kCentralMethodAt)), little16(p + kCentralFlagsAt),
         little32(p + kCentralCrcAt), little32(p + kCentralCompressedSizeAt),
         little32(p + kCentralSizeAt), p[kCentralMadeByAt],
         little32(p + kCentralExternalAttributesAt),
         static_cast<off_t>(little32(p + kCentralLocalOffsetAt)),
         std::string_view(reinterpret_cast<const char*>(p), after - next),
         usesZip64(p, after - next)});
    next = after;
  }
  plain_ = plainEnd(at);
  return Status::Ok();
}

// The end record at `at` in the tail, with the directory just read.
bool ZipDirectory::plainEnd(std::size_t at) const {
  const unsigned char* end = tail_.data() + at;
  off_t endOffset = tailOffset_ + static_cast<off_t>(at);
  std::uint32_t entries = little16(end + kEndEntriesAt);
  std::uint32_t size = little32(end + kEndDirectorySizeAt);
  // Whether a ZIP64 locator precedes the end record must be visible in the tail.
  bool zip64 = at < kZip64LocatorSize
                   ? tailOffset_ > 0
                   : little32(end - kZip64LocatorSize) == kZip64LocatorSignature;
  return !zip64 && little16(end + kEndDiskAt) == 0 &&
         little16(end + kEndDirectoryDiskAt) == 0 &&
         little16(end + kEndDiskEntriesAt) == entries && entries != kDefers16 &&
         size != kDefers32 && offset_ != kDefers32 &&
         offset_ + static_cast<off_t>(size) == endOffset && entries_.size() == entries &&
         std::none_of(entries_.begin(), entries_.end(),
                      [](const ZipEntry& e) { return e.zip64; });
}

const ZipEntry* ZipDirectory::find(std::string_view name) const {
  auto entry = std::find_if(entries_.begin(), entries_.end(),
                            [&](const ZipEntry& e) { return e.name == name; });
  return entry == entries_.end() ? nullptr : &*entry;
}

Status listZipMembers(const ArchiveFile& archive, std::vector<ListedMember>* members) {
  ZipDirectory directory;
  Status s = directory.read(archive);
  if (!s.ok()) return s;
  for (const ZipEntry& entry : directory.entries()) {
    members->push_back(
        {std::string(entry.name), members->size(), entry.regular(), entry.encrypted()});
  }
  return Status::Ok();
}

Status zipDataOffset(const ArchiveFile& archive, const ZipEntry& entry, off_t* offset) {
  unsigned char local[kLocalHeaderSize];
  Status s = readArchiveAt(archive, entry.localHeaderOffset, local, sizeof local);
  if (!s.ok()) return s;
  if (little32(local) != kLocalSignature)
    return archiveFailure(archive, "bad local header");
  *offset = entry.localHeaderOffset +
            static_cast<off_t>(kLocalHeaderSize + little16(local + kLocalNameLengthAt) +
                               little16(local + kLocalExtraLengthAt));
  if (*offset > archive.size ||
      archive.size - *offset < static_cast<off_t>(entry.compressedSize)) {
    return archiveFailure(archive, "member runs past the end of the file");
  }
  return Status::Ok();
}

}  // namespace korvane
