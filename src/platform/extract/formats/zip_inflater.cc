#include "platform/extract/formats/zip_inflater.h"

#include <algorithm>
#include <cstdint>
#include <memory>

#include "platform/extract/formats/archive_bytes.h"
#include "platform/extract/members/member_writer.h"

namespace korvane {
namespace {

constexpr std::uint32_t kLocalHeaderSignature = 0x04034b50;
constexpr std::size_t kLocalHeaderSize = 30;
constexpr int kStored = 0;
constexpr int kDeflated = 8;
// Read with the local header at once: most local extra fields are shorter.
constexpr std::size_t kExtraGuess = 64;

// A name this takes as the pass would see it: printable ASCII, "/" the only separator.
bool plainName(std::string_view name) {
  return std::all_of(name.begin(), name.end(), [](char c) {
    auto byte = static_cast<unsigned char>(c);
    return byte >= 32 && byte < 127 && c != '\\';
  });
}

// One open request and what the rule has chosen for it so far.
struct Plan {
  MemberRequest* request = nullptr;
  MemberChoice choice;
  std::string data;  // of the member chosen
};

// Reads `size` bytes at `at`; false when they cannot be read. The failure is left to
// the reader the archive then goes to, which meets it again and tells it.
bool readForInflating(const ArchiveFile& archive, unsigned char* data, std::size_t size,
                      off_t at) {
  Status read = readFullyAt(archive.fd, data, size, at, archive.path);
  if (read.ok()) return true;
  read.dropBecause("the reader the archive is left to meets the failure and tells it");
  return false;
}

}  // namespace

ZipInflater::ZipInflater() { ready_ = inflateInit2(&stream_, -MAX_WBITS) == Z_OK; }

ZipInflater::~ZipInflater() {
  if (ready_) inflateEnd(&stream_);
}

std::optional<Status> ZipInflater::extract(const ArchiveFile& archive,
                                           const ZipDirectory& directory,
                                           std::span<MemberRequest> requests,
                                           TargetDirectory& target) {
  if (!ready_ || !directory.plain()) return std::nullopt;
  std::vector<Plan> plans;
  for (MemberRequest& request : requests) {
    if (request.state == RequestState::kOpen) plans.emplace_back().request = &request;
  }
  auto wanted = [&](const ZipEntry& entry) {
    return std::any_of(plans.begin(), plans.end(), [&](const Plan& p) {
      return memberMatches(entry.name, p.request->wantedName);
    });
  };
  // The wanted members in the order of their data, as the pass meets them.
  std::vector<const ZipEntry*> order;
  for (const ZipEntry& entry : directory.entries()) {
    if (!wanted(entry)) continue;
    if (entry.zip64 || !plainName(entry.name)) return std::nullopt;
    order.push_back(&entry);
  }
  std::stable_sort(order.begin(), order.end(), [](const ZipEntry* a, const ZipEntry* b) {
    return a->localHeaderOffset < b->localHeaderOffset;
  });
  auto storedIrregular = [&](std::string_view name) {
    return std::any_of(directory.entries().begin(), directory.entries().end(),
                       [&](const ZipEntry& e) { return e.name == name && !e.regular(); });
  };
  auto allFinal = [&] {
    return std::all_of(plans.begin(), plans.end(),
                       [](const Plan& p) { return p.choice.final(); });
  };
  bool readToEnd = true;
  std::string data;
  for (const ZipEntry* entry : order) {
    if (allFinal()) {
      readToEnd = false;
      break;
    }
    if (!entry->regular() || storedIrregular(entry->name)) continue;
    std::vector<Plan*> targets;
    for (Plan& p : plans) {
      if (memberMatches(entry->name, p.request->wantedName) &&
          p.choice.offer(entry->name)) {
        targets.push_back(&p);
      }
    }
    if (targets.empty()) continue;
    // Encryption, another method, a member beyond the bound of what is written: the
    // other reader's.
    if (entry->encrypted() || (entry->method != kStored && entry->method != kDeflated) ||
        entry->size > kMaxMemberBytes ||
        !inflateMember(archive, directory, *entry, &data)) {
      return std::nullopt;
    }
    for (Plan* p : targets) p->data = data;
  }
  // As the pass settles: a choice stands when it is final or the whole list was seen.
  Status failure;
  for (Plan& p : plans) {
    MemberRequest& request = *p.request;
    if (!p.choice.chosen()) {
      if (readToEnd) request.state = RequestState::kSettled;
      continue;
    }
    if (!p.choice.final() && !readToEnd) continue;
    MemberWriter writer(target, request.wantedName);
    Status s = writer.begin();
    if (s.ok()) s = writer.append(p.data.data(), p.data.size());
    if (s.ok()) s = writer.commit();
    request.state = s.ok() ? RequestState::kWritten : RequestState::kSettled;
    if (!s.ok() && failure.ok()) failure = s;
  }
  return failure;
}

bool ZipInflater::inflateMember(const ArchiveFile& archive, const ZipDirectory& directory,
                                const ZipEntry& entry, std::string* data) {
  const off_t at = entry.localHeaderOffset;
  const std::size_t guess =
      kLocalHeaderSize + entry.name.size() + kExtraGuess + entry.compressedSize;
  if (at < 0 || at >= archive.size) return false;
  const std::size_t span = static_cast<std::size_t>(
      std::min<off_t>(static_cast<off_t>(guess), archive.size - at));
  if (span < kLocalHeaderSize) return false;
  // From the bytes the directory was found in, when they hold the member.
  const unsigned char* bytes = nullptr;
  const std::vector<unsigned char>& tail = directory.tail();
  const off_t tailAt = directory.tailOffset();
  if (at >= tailAt &&
      at + static_cast<off_t>(span) <= tailAt + static_cast<off_t>(tail.size())) {
    bytes = tail.data() + (at - tailAt);
  } else {
    packed_.resize(span);
    if (!readForInflating(archive, packed_.data(), span, at)) return false;
    bytes = packed_.data();
  }
  if (little32(bytes) != kLocalHeaderSignature) return false;
  const std::size_t skip = kLocalHeaderSize + little16(bytes + 26) + little16(bytes + 28);
  const std::size_t end = skip + entry.compressedSize;
  if (static_cast<off_t>(end) > archive.size - at) return false;
  if (end > span) {
    packed_.resize(end);
    if (!readForInflating(archive, packed_.data(), end, at)) return false;
    bytes = packed_.data();
  }
  const unsigned char* packed = bytes + skip;
  if (entry.method == kStored) {
    if (entry.compressedSize != entry.size) return false;
    data->assign(reinterpret_cast<const char*>(packed), entry.size);
  } else {
    data->resize(entry.size);
    if (inflateReset(&stream_) != Z_OK) return false;
    stream_.next_in = const_cast<unsigned char*>(packed);
    stream_.avail_in = entry.compressedSize;
    // One byte more than the directory says, so that a member longer than that shows.
    unsigned char spare = 0;
    stream_.next_out = reinterpret_cast<unsigned char*>(data->data());
    stream_.avail_out = entry.size;
    int r = inflate(&stream_, Z_FINISH);
    if (r == Z_BUF_ERROR && stream_.avail_out == 0) {
      stream_.next_out = &spare;
      stream_.avail_out = 1;
      r = inflate(&stream_, Z_FINISH);
      if (stream_.avail_out == 0) return false;
    }
    if (r != Z_STREAM_END || stream_.total_out != entry.size) return false;
  }
  const auto* out = reinterpret_cast<const unsigned char*>(data->data());
  return ::crc32(0, out, static_cast<uInt>(data->size())) == entry.crc;
}

}  // namespace korvane
