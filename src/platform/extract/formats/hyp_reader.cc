/*
 * Takes stored members out of an archive in two passes: chooseMembers walks the headers and keeps
 * the best match for each open request, then extract copies the chosen data through a
 * MemberWriter. The passes share the Pending list, which ties a request to its choice and to a
 * copy of the chosen header. No data is read during the walk, so a member later replaced by a
 * better match costs nothing to write. A failed walk does not stop the second pass, which still
 * handles the choices that were already final.
 */
#include "platform/extract/formats/hyp_reader.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/extract/formats/archive_bytes.h"
#include "platform/extract/members/member_writer.h"

namespace korvane {

namespace {

// A member header; the name follows it, then the data.
constexpr std::size_t kHeaderSize = 22;
constexpr unsigned char kHeaderMark = 0x1a;
constexpr std::size_t kMethodAt = 1;
constexpr std::size_t kMethodSize = 2;
constexpr std::size_t kStoredSizeAt = 4;
constexpr std::size_t kOriginalSizeAt = 8;
constexpr std::size_t kChecksumAt = 16;
constexpr std::size_t kAttributeAt = 20;
constexpr std::size_t kNameLengthAt = 21;

// Either bit excludes a member: 0x10 is a directory and 0x08 a volume label, while a plain file
// with only the archive bit, 0x20, gives 0 under this mask.
constexpr unsigned char kDirectoryOrLabel = 0x18;  // DOS attribute bits
constexpr std::size_t kChunk = 64 * 1024;

struct HypMember {
  std::string method;  // "ST" or "HP"
  std::uint32_t storedSize = 0;
  std::uint32_t originalSize = 0;
  std::uint32_t checksum = 0;
  unsigned char attribute = 0;
  std::string name;
  off_t dataOffset = 0;
};

// Reads the member whose header starts at `offset`; every length must fit in the file.
Status readMember(const ArchiveFile& archive, off_t offset, HypMember* member) {
  unsigned char header[kHeaderSize];
  if (archive.size - offset < static_cast<off_t>(kHeaderSize)) {
    return archiveFailure(archive, "member header cut short");
  }
  Status s = readArchiveAt(archive, offset, header, sizeof header);
  if (!s.ok()) return s;
  if (header[0] != kHeaderMark) return archiveFailure(archive, "no member header");
  member->method.assign(reinterpret_cast<const char*>(header + kMethodAt), kMethodSize);
  member->storedSize = little32(header + kStoredSizeAt);
  member->originalSize = little32(header + kOriginalSizeAt);
  member->checksum = little32(header + kChecksumAt);
  member->attribute = header[kAttributeAt];
  std::size_t nameLength = header[kNameLengthAt];
  off_t nameOffset = offset + static_cast<off_t>(kHeaderSize);
  member->dataOffset = nameOffset + static_cast<off_t>(nameLength);
  // The first test keeps the subtraction in the second from going negative. In a file of 100
  // bytes, a header at 0 with a name of 8 bytes puts the data at 30, so a stored size up to 70
  // passes.
  if (member->dataOffset > archive.size ||
      archive.size - member->dataOffset < static_cast<off_t>(member->storedSize)) {
    return archiveFailure(archive, "member runs past the end of the file");
  }
  member->name.resize(nameLength);
  return readArchiveAt(archive, nameOffset, member->name.data(), nameLength);
}

// `member` is the header that `choice` last accepted; the two must change together. The request
// belongs to the caller.
struct Pending {
  MemberRequest* request = nullptr;
  MemberChoice choice;
  HypMember member;
};

// Writes a stored member whose checksum matches; the writer is left uncommitted, and
// so removes its file, otherwise.
Status writeStored(const ArchiveFile& archive, const HypMember& member,
                   MemberWriter& writer) {
  if (member.storedSize != member.originalSize) {
    return archiveFailure(archive, member.name + ": stored member changes size");
  }
  Status s = writer.begin();
  if (!s.ok()) return s;
  std::vector<unsigned char> buffer(kChunk);
  std::uint32_t sum = 0;
  for (std::uint32_t done = 0; done < member.storedSize;) {
    // The last piece is the remainder: 150000 bytes are read as 65536, 65536 and 18928.
    std::size_t n = std::min<std::size_t>(kChunk, member.storedSize - done);
    s = readArchiveAt(archive, member.dataOffset + done, buffer.data(), n);
    if (!s.ok()) return s;
    sum = hypChecksum({buffer.data(), n}, sum);
    s = writer.append(reinterpret_cast<const char*>(buffer.data()), n);
    if (!s.ok()) return s;
    done += static_cast<std::uint32_t>(n);
  }
  // The sum is known only after all data has gone to the writer, so this test must come before the
  // commit.
  if (sum != member.checksum)
    return archiveFailure(archive, member.name + ": bad checksum");
  return writer.commit();
}

// Walks the headers, following the choice for each wanted name. Returns the failure
// that stopped the walk; `*readToEnd` tells whether it reached the end of the file.
Status chooseMembers(const ArchiveFile& archive, std::vector<Pending>& pending,
                     bool* readToEnd) {
  *readToEnd = false;
  auto allFinal = [&] {
    return std::all_of(pending.begin(), pending.end(),
                       [](const Pending& p) { return p.choice.final(); });
  };
  // With no open request allFinal() is true at once and nothing is read.
  for (off_t offset = 0; !allFinal();) {
    // Equality is enough, because readMember refuses a member that would carry the offset past the
    // end.
    if (offset == archive.size) {
      *readToEnd = true;
      break;
    }
    HypMember member;
    Status s = readMember(archive, offset, &member);
    if (!s.ok()) return s;
    // Moves on by at least the 22 bytes of a header, even for an empty member, so the walk ends.
    offset = member.dataOffset + static_cast<off_t>(member.storedSize);
    if ((member.attribute & kDirectoryOrLabel) != 0) continue;
    for (Pending& p : pending) {
      // The name is tested first so that a choice is offered only members its request wants.
      if (memberMatches(member.name, p.request->wantedName) &&
          p.choice.offer(member.name)) {
        p.member = member;
      }
    }
  }
  return Status::Ok();
}

}  // namespace

std::uint32_t hypChecksum(std::span<const unsigned char> data, std::uint32_t sum) {
  for (unsigned char byte : data) {
    sum += byte;
    // The rotation makes the order of bytes count: from 0, the bytes 1, 2 give 2 and then 8, while
    // 2, 1 give 4 and then 10.
    sum = (sum << 1) | (sum >> 31);
  }
  return sum;
}

Status HypReader::extract(const ArchiveFile& archive, std::span<MemberRequest> requests,
                          TargetDirectory& target) {
  std::vector<Pending> pending;
  for (MemberRequest& request : requests) {
    if (request.state == RequestState::kOpen) pending.emplace_back().request = &request;
  }
  bool readToEnd = false;
  Status failure = chooseMembers(archive, pending, &readToEnd);
  for (Pending& p : pending) {
    MemberRequest& request = *p.request;
    // A choice from a folder stands only when the whole archive was read.
    if (!p.choice.chosen() || (!p.choice.final() && !readToEnd)) {
      // After a walk that stopped early the request stays open, since the wanted member may lie in
      // the part not read.
      if (readToEnd) request.state = RequestState::kSettled;
      if (!failure.ok())
        noteReason(request, ExtractionReason::kDamaged, failure.message());
      continue;
    }
    if (p.member.method != "ST") {  // no decoder for compressed members
      request.storedName = p.member.name;
      noteMethodNotDecoded(request,
                           p.member.name + " is packed by method " + p.member.method);
      continue;
    }
    MemberWriter writer(target, request.wantedName);
    Status s = writeStored(archive, p.member, writer);
    request.state = s.ok() ? RequestState::kWritten : RequestState::kSettled;
    if (!s.ok()) noteReason(request, ExtractionReason::kDamaged, s.message());
    if (!s.ok() && failure.ok()) failure = s;
  }
  return failure;
}

}  // namespace korvane
