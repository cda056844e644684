#include "platform/extract/formats/zoo_reader.h"

#include <algorithm>

#include "platform/extract/formats/archive_bytes.h"
#include "platform/extract/formats/packed_member.h"

namespace korvane {

namespace {

// The archive header and every directory entry carry this tag.
constexpr std::uint32_t kTag = 0xFDC4A7DC;

// The archive header: a line of text, the tag, where the first entry lies and the same
// negated, as a check.
constexpr std::size_t kArchiveHeaderSize = 34;
constexpr std::size_t kArchiveTagAt = 20;
constexpr std::size_t kFirstEntryAt = 24;
constexpr std::size_t kFirstEntryNegatedAt = 28;

// A directory entry: a fixed part, a few more fields in entries of type 2, then in
// those a variable part with the long name and the folder.
constexpr std::size_t kEntrySize = 51;
constexpr std::size_t kEndEntrySize = 10;  // up to the link to the next
constexpr std::size_t kLongEntrySize = 56;
constexpr std::size_t kTypeAt = 4;
constexpr std::size_t kMethodAt = 5;
constexpr std::size_t kNextAt = 6;
constexpr std::size_t kDataAt = 10;
constexpr std::size_t kCrcAt = 18;
constexpr std::size_t kSizeAt = 20;
constexpr std::size_t kPackedSizeAt = 24;
constexpr std::size_t kMajorVersionAt = 28;
constexpr std::size_t kMinorVersionAt = 29;
constexpr std::size_t kDeletedAt = 30;
constexpr std::size_t kShortNameAt = 38;
constexpr std::size_t kShortNameSize = 13;
constexpr std::size_t kVariableSizeAt = 51;
// In the variable part: the lengths of the long name and the folder, then both.
constexpr std::size_t kLengthsSize = 2;

constexpr unsigned kShortEntry = 1;
constexpr unsigned kLongEntry = 2;

constexpr unsigned kStoredMethod = 0;
constexpr unsigned kLh5Method = 2;
// ZOO 2.1 is the last version; a member that needs a later one is left to the tools.
constexpr unsigned kMajorVersion = 2;
constexpr unsigned kMinorVersion = 1;

// The text of a name field up to its first NUL.
std::string nameField(const unsigned char* field, std::size_t size) {
  const unsigned char* end = std::find(field, field + size, 0);
  return std::string(field, end);
}

// Reads the names of an entry of type 2; `entry` holds the fixed part.
Status readLongName(const ArchiveFile& archive, off_t at, const unsigned char* entry,
                    std::string* name) {
  std::size_t variableSize = little16(entry + kVariableSizeAt);
  if (variableSize == 0) return Status::Ok();
  std::vector<unsigned char> variable(variableSize);
  Status s = readArchiveAt(archive, at + static_cast<off_t>(kLongEntrySize),
                           variable.data(), variableSize);
  if (!s.ok()) return s;
  std::size_t nameSize = variable[0];
  std::size_t folderSize = variableSize > 1 ? variable[1] : 0;
  if (kLengthsSize + nameSize + folderSize > variableSize) {
    return archiveFailure(archive, "names overrun their entry");
  }
  std::string longName = nameField(variable.data() + kLengthsSize, nameSize);
  std::string folder = nameField(variable.data() + kLengthsSize + nameSize, folderSize);
  if (!longName.empty()) *name = longName;
  if (!folder.empty()) *name = folder + "/" + *name;
  return Status::Ok();
}

// Reads the entry at `at`; `*next` becomes 0 at the entry that ends the chain, of
// which only the start counts.
Status readEntry(const ArchiveFile& archive, off_t at, ZooEntry* entry, off_t* next,
                 bool* deleted) {
  unsigned char fixed[kLongEntrySize];
  std::size_t size = std::min<off_t>(kEntrySize, std::max<off_t>(archive.size - at, 0));
  Status s = readArchiveAt(archive, at, fixed, std::max(size, kEndEntrySize));
  if (!s.ok()) return s;
  if (little32(fixed) != kTag)
    return archiveFailure(archive, "no ZOO entry where one belongs");
  *next = little32(fixed + kNextAt);
  if (*next == 0) return Status::Ok();
  if (size < kEntrySize) return archiveFailure(archive, "an entry cut short");
  if (*next <= at || *next > archive.size) {
    return archiveFailure(archive, "the chain of entries goes astray");
  }
  unsigned type = fixed[kTypeAt];
  if (type != kShortEntry && type != kLongEntry) {
    return archiveFailure(archive, "an entry of an unknown type");
  }
  entry->method = fixed[kMethodAt];
  entry->dataOffset = little32(fixed + kDataAt);
  entry->crc = static_cast<std::uint16_t>(little16(fixed + kCrcAt));
  entry->size = little32(fixed + kSizeAt);
  entry->packedSize = little32(fixed + kPackedSizeAt);
  entry->majorVersion = fixed[kMajorVersionAt];
  entry->minorVersion = fixed[kMinorVersionAt];
  *deleted = fixed[kDeletedAt] == 1;
  entry->name = nameField(fixed + kShortNameAt, kShortNameSize);
  if (type == kLongEntry) {
    s = readArchiveAt(archive, at + static_cast<off_t>(kEntrySize), fixed + kEntrySize,
                      kLongEntrySize - kEntrySize);
    if (s.ok()) s = readLongName(archive, at, fixed, &entry->name);
    if (!s.ok()) return s;
  }
  if (entry->name.empty()) return archiveFailure(archive, "an entry without a name");
  if (entry->dataOffset > archive.size ||
      archive.size - entry->dataOffset < static_cast<off_t>(entry->packedSize)) {
    return archiveFailure(archive, entry->name + " runs past the end of the file");
  }
  return Status::Ok();
}

PackedMember packedMember(const ZooEntry& entry) {
  return {.name = entry.name,
          .dataOffset = entry.dataOffset,
          .packedSize = entry.packedSize,
          .size = entry.size,
          .packing = entry.method == kStoredMethod ? Packing::kStored : Packing::kLh5,
          .crcKind = CrcKind::kCrc16,
          .crc = entry.crc};
}

bool decodable(const ZooEntry& entry) {
  bool knownVersion =
      entry.majorVersion < kMajorVersion ||
      (entry.majorVersion == kMajorVersion && entry.minorVersion <= kMinorVersion);
  return knownVersion && (entry.method == kStoredMethod || entry.method == kLh5Method);
}

}  // namespace

Status readZooDirectory(const ArchiveFile& archive, std::vector<ZooEntry>* entries) {
  unsigned char header[kArchiveHeaderSize];
  Status s = readArchiveAt(archive, 0, header, sizeof header);
  if (!s.ok()) return s;
  std::uint32_t first = little32(header + kFirstEntryAt);
  if (little32(header + kArchiveTagAt) != kTag ||
      first + little32(header + kFirstEntryNegatedAt) != 0 ||
      first < kArchiveHeaderSize) {
    return archiveFailure(archive, "no ZOO archive header");
  }
  for (off_t at = first;;) {
    ZooEntry entry;
    off_t next = 0;
    bool deleted = false;
    s = readEntry(archive, at, &entry, &next, &deleted);
    if (!s.ok()) return s;
    if (next == 0) return Status::Ok();
    if (!deleted) entries->push_back(std::move(entry));
    at = next;
  }
}

Status ZooReader::extract(const ArchiveFile& archive, std::span<MemberRequest> requests,
                          TargetDirectory& target) {
  if (!anyOpen(requests)) return Status::Ok();
  entries_.clear();
  Status failure = readZooDirectory(archive, &entries_);
  if (!failure.ok()) {  // the tools may still know what to make of it
    noteReasonForOpen(requests, ExtractionReason::kDamaged, failure.message());
    return failure;
  }
  for (MemberRequest& request : requests) {
    if (request.state != RequestState::kOpen) continue;
    const ZooEntry* entry = chooseMember(entries_, request.wantedName,
                                         [](const ZooEntry& e) { return &e.name; });
    if (entry == nullptr) {
      request.state = RequestState::kSettled;
      continue;
    }
    request.storedName = entry->name;
    if (!decodable(*entry)) {
      noteMethodNotDecoded(
          request,
          entry->method == kStoredMethod || entry->method == kLh5Method
              ? entry->name + " needs ZOO " + std::to_string(entry->majorVersion) + "." +
                    std::to_string(entry->minorVersion)
              : entry->name + " is packed by method " + std::to_string(entry->method));
      continue;
    }
    Status s =
        extractPackedMember(archive, packedMember(*entry), request, target, &data_);
    if (!s.ok() && failure.ok()) failure = s;
  }
  return failure;
}

}  // namespace korvane
