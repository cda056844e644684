#include "platform/zip_reduced_backend.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/member_writer.h"
#include "platform/zip_unreduce.h"

namespace korvane {

namespace {

constexpr std::uint32_t kEndSignature = 0x06054b50;      // "PK\5\6"
constexpr std::uint32_t kCentralSignature = 0x02014b50;  // "PK\1\2"
constexpr std::uint32_t kLocalSignature = 0x04034b50;    // "PK\3\4"
constexpr std::size_t kEndSize = 22;
constexpr std::size_t kMaxCommentSize = 65535;
constexpr std::size_t kCentralSize = 46;
constexpr std::size_t kLocalSize = 30;
// A central header with the longest name fits, so a name never straddles two reads.
constexpr std::size_t kWindowSize = 128 * 1024;
constexpr unsigned kFirstReduceMethod = 2;  // factor 1; methods 3 to 5 are factors 2 to 4
constexpr unsigned kLastReduceMethod = 5;
constexpr unsigned kEncrypted = 1;                  // general purpose flag bit 0
constexpr std::uint32_t kDosDirectoryOrLabel = 0x18;  // DOS attribute bits
constexpr std::uint32_t kUnixTypeMask = 0170000;    // st_mode bits in the upper half
constexpr std::uint32_t kUnixRegular = 0100000;

// The one place this backend turns errno and a bad layout into a Status.
Status zipFailure(const ArchiveFile& archive, std::string_view what, int err = 0) {
  if (err != 0) return Status::FromErrno("reading", archive.path, err);
  return Status::Failure("reading " + archive.path + ": " + std::string(what));
}

std::uint32_t little16(const unsigned char* p) { return p[0] | (p[1] << 8); }
std::uint32_t little32(const unsigned char* p) {
  return little16(p) | (little16(p + 2) << 16);
}

constexpr std::array<std::uint32_t, 256> kCrcTable = [] {
  std::array<std::uint32_t, 256> table{};
  for (std::uint32_t i = 0; i < 256; ++i) {
    std::uint32_t c = i;
    for (int bit = 0; bit < 8; ++bit) c = (c >> 1) ^ (0xedb88320u & (0u - (c & 1)));
    table[i] = c;
  }
  return table;
}();

// The ZIP CRC-32 of `data` following a `crc` kept complemented: start from 0xffffffff
// and complement the end.
std::uint32_t updateCrc(std::uint32_t crc, std::span<const unsigned char> data) {
  for (unsigned char byte : data) crc = kCrcTable[(crc ^ byte) & 0xff] ^ (crc >> 8);
  return crc;
}

// Reads all `size` bytes at `offset`, which must lie inside the file.
Status readAt(const ArchiveFile& archive, off_t offset, unsigned char* data,
              std::size_t size) {
  if (offset < 0 || offset > archive.size ||
      static_cast<std::uint64_t>(archive.size - offset) < size) {
    return zipFailure(archive, "a length runs past the end of the file");
  }
  while (size > 0) {
    ssize_t n = ::pread(archive.fd, data, size, offset);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return zipFailure(archive, "", errno);
    if (n == 0) return zipFailure(archive, "ends early");
    data += n;
    offset += n;
    size -= static_cast<std::size_t>(n);
  }
  return Status::Ok();
}

// Reads the file up to `end` front to back through one buffer, so that a central
// directory of any size costs one buffer and few reads.
class Window {
 public:
  Window(const ArchiveFile& archive, off_t end)
      : archive_(archive), end_(end), buffer_(kWindowSize) {}

  // Points `*data` at the `size` (<= kWindowSize) bytes at `offset`, all before `end`.
  Status view(off_t offset, std::size_t size, const unsigned char** data) {
    if (offset < start_ || offset - start_ + size > filled_) {
      if (offset > end_ || static_cast<std::uint64_t>(end_ - offset) < size) {
        return zipFailure(archive_, "central directory cut short");
      }
      std::size_t n = static_cast<std::size_t>(std::min<off_t>(end_ - offset, kWindowSize));
      Status s = readAt(archive_, offset, buffer_.data(), n);
      if (!s.ok()) return s;
      start_ = offset;
      filled_ = n;
    }
    *data = buffer_.data() + (offset - start_);
    return Status::Ok();
  }

 private:
  const ArchiveFile& archive_;
  off_t end_;
  std::vector<unsigned char> buffer_;
  off_t start_ = 0;
  std::size_t filled_ = 0;
};

struct CentralDirectory {
  off_t offset = 0;
  off_t end = 0;
};

// The last end record in the tail whose directory lies before it: a comment may hold
// the record's signature too.
Status findCentralDirectory(const ArchiveFile& archive, CentralDirectory* directory) {
  std::size_t tail =
      static_cast<std::size_t>(std::min<off_t>(archive.size, kEndSize + kMaxCommentSize));
  std::vector<unsigned char> bytes(tail);
  off_t tailOffset = archive.size - static_cast<off_t>(tail);
  Status s = readAt(archive, tailOffset, bytes.data(), tail);
  if (!s.ok()) return s;
  for (std::size_t at = tail >= kEndSize ? tail - kEndSize + 1 : 0; at-- > 0;) {
    const unsigned char* p = bytes.data() + at;
    if (little32(p) != kEndSignature) continue;
    std::uint64_t size = little32(p + 12);
    std::uint64_t offset = little32(p + 16);
    if (offset + size > static_cast<std::uint64_t>(tailOffset) + at) continue;
    *directory = {static_cast<off_t>(offset), static_cast<off_t>(offset + size)};
    return Status::Ok();
  }
  return zipFailure(archive, "no end of central directory");
}

struct ZipEntry {
  unsigned method = 0;
  unsigned flags = 0;
  std::uint32_t crc = 0;
  std::uint32_t packedSize = 0;
  std::uint32_t size = 0;
  off_t localOffset = 0;
};

// Directories, volume labels, links and devices never count, whichever system made
// the archive: DOS ones leave the upper half of the attributes zero.
bool isRegularMember(std::string_view name, std::uint32_t attributes) {
  if (name.empty() || name.back() == '/' || name.back() == '\\') return false;
  if ((attributes & kDosDirectoryOrLabel) != 0) return false;
  std::uint32_t type = (attributes >> 16) & kUnixTypeMask;
  return type == 0 || type == kUnixRegular;
}

// One open request while the directory goes by: the choice so far and its entry.
struct Pending {
  MemberRequest* request = nullptr;
  MemberChoice choice;
  ZipEntry entry;
};

bool allFinal(const std::vector<Pending>& pending) {
  return std::all_of(pending.begin(), pending.end(),
                     [](const Pending& p) { return p.choice.final(); });
}

// Offers each regular member of the directory to the requests, in archive order.
Status chooseMembers(const ArchiveFile& archive, const CentralDirectory& directory,
                     std::vector<Pending>& pending) {
  Window window(archive, directory.end);
  for (off_t at = directory.offset; at < directory.end && !allFinal(pending);) {
    const unsigned char* p = nullptr;
    Status s = window.view(at, kCentralSize, &p);
    if (!s.ok()) return s;
    if (little32(p) != kCentralSignature) return zipFailure(archive, "bad central header");
    ZipEntry entry = {little16(p + 10), little16(p + 8),  little32(p + 16),
                      little32(p + 20), little32(p + 24), little32(p + 42)};
    std::uint32_t attributes = little32(p + 38);
    std::size_t nameSize = little16(p + 28);
    off_t next = at + static_cast<off_t>(kCentralSize + nameSize + little16(p + 30) +
                                         little16(p + 32));
    s = window.view(at + static_cast<off_t>(kCentralSize), nameSize, &p);
    if (!s.ok()) return s;
    std::string_view name(reinterpret_cast<const char*>(p), nameSize);
    if (isRegularMember(name, attributes)) {
      for (Pending& candidate : pending) {
        if (memberMatches(name, candidate.request->wantedName) &&
            candidate.choice.offer(name)) {
          candidate.entry = entry;
        }
      }
    }
    at = next;
  }
  return Status::Ok();
}

// Where the data of `entry` starts, past its local header; all of it inside the file.
Status findData(const ArchiveFile& archive, const ZipEntry& entry, off_t* dataOffset) {
  unsigned char local[kLocalSize];
  Status s = readAt(archive, entry.localOffset, local, sizeof local);
  if (!s.ok()) return s;
  if (little32(local) != kLocalSignature) return zipFailure(archive, "bad local header");
  *dataOffset = entry.localOffset +
                static_cast<off_t>(kLocalSize + little16(local + 26) + little16(local + 28));
  if (*dataOffset > archive.size || archive.size - *dataOffset < entry.packedSize) {
    return zipFailure(archive, "member runs past the end of the file");
  }
  return Status::Ok();
}

// Decodes the member into `writer`. Its CRC is checked when all of it was decoded; a
// member over kMaxMemberBytes is cut there, unchecked, as every extractor cuts it.
Status decodeMember(const ArchiveFile& archive, const ZipEntry& entry,
                    const std::string& storedName, MemberWriter& writer) {
  off_t next = 0;
  Status s = findData(archive, entry, &next);
  if (!s.ok()) return s;
  std::uint32_t packedLeft = entry.packedSize;
  ReducedSource source = [&](std::span<unsigned char> buffer, std::size_t* filled) {
    *filled = std::min<std::size_t>(buffer.size(), packedLeft);
    Status r = readAt(archive, next, buffer.data(), *filled);
    next += static_cast<off_t>(*filled);
    packedLeft -= static_cast<std::uint32_t>(*filled);
    return r;
  };
  std::uint32_t crc = 0xffffffff;
  std::uint64_t decoded = 0;
  UnreducedSink sink = [&](std::span<const unsigned char> data, bool* stop) {
    crc = updateCrc(crc, data);
    decoded += data.size();
    Status w = writer.append(reinterpret_cast<const char*>(data.data()), data.size());
    *stop = writer.full();
    return w;
  };
  std::string name = archive.path + " (" + storedName + ")";
  s = unreduce({static_cast<int>(entry.method - kFirstReduceMethod) + kFirstReduceFactor,
                entry.size, name},
               source, sink);
  if (s.ok() && decoded == entry.size && ~crc != entry.crc) {
    return Status::Failure("decoding " + name + ": CRC mismatch");
  }
  return s;
}

// Writes the chosen member when it is Reduced: kWritten, or kSettled when it is
// encrypted or damaged, as no extractor after this one decodes Reduce.
Status writeReduced(const ArchiveFile& archive, Pending& pending, TargetDirectory& target) {
  const ZipEntry& entry = pending.entry;
  MemberRequest& request = *pending.request;
  if (entry.method < kFirstReduceMethod || entry.method > kLastReduceMethod) {
    return Status::Ok();
  }
  request.state = RequestState::kSettled;
  if ((entry.flags & kEncrypted) != 0) return Status::Ok();
  MemberWriter writer(target, request.wantedName);
  Status s = writer.begin();
  if (s.ok()) s = decodeMember(archive, entry, pending.choice.storedName(), writer);
  if (s.ok()) s = writer.commit();
  if (s.ok()) request.state = RequestState::kWritten;
  return s;  // an uncommitted writer removes its file
}

}  // namespace

Status ZipReducedBackend::extract(const ArchiveFile& archive,
                                  std::span<MemberRequest> requests,
                                  TargetDirectory& target) {
  std::vector<Pending> pending;
  for (MemberRequest& request : requests) {
    if (request.state == RequestState::kOpen) pending.emplace_back().request = &request;
  }
  if (pending.empty()) return Status::Ok();
  CentralDirectory directory;
  Status s = findCentralDirectory(archive, &directory);
  if (s.ok()) s = chooseMembers(archive, directory, pending);
  if (!s.ok()) return s;  // nothing was chosen for certain: the requests stay open
  Status failure;
  for (Pending& p : pending) {
    if (!p.choice.chosen()) continue;
    Status w = writeReduced(archive, p, target);
    if (!w.ok() && failure.ok()) failure = w;
  }
  return failure;
}

}  // namespace korvane
