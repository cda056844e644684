/*
 * Builds the member list afresh for each archive, then serves the open requests one by one from
 * it, handing each chosen member to extractPackedMember. When the headers fail, the call ends
 * before any name is matched, so a partly filled list is never used. A request whose member is
 * found gets its stored name before the encryption and method checks that may pass it over.
 */
#include "platform/extract/formats/arj_reader.h"

#include "platform/extract/formats/packed_member.h"

namespace korvane {

namespace {

constexpr unsigned kStored = 0;
constexpr unsigned kLastLh7Method = 3;  // methods 1 to 3 differ only in how hard arj
                                        // looked for matches

PackedMember packedMember(const ArjMember& member) {
  // Any method other than 0 becomes kLh7 here, so the caller must first rule out methods above
  // kLastLh7Method.
  return {.name = member.listed.name,
          .dataOffset = member.dataOffset,
          .packedSize = member.packedSize,
          .size = member.size,
          .packing = member.method == kStored ? Packing::kStored : Packing::kLh7,
          .crcKind = CrcKind::kCrc32,
          .crc = member.crc};
}

}  // namespace

Status ArjReader::extract(const ArchiveFile& archive, std::span<MemberRequest> requests,
                          TargetDirectory& target) {
  if (!anyOpen(requests)) return Status::Ok();
  members_.clear();
  Status failure = readArjMembers(archive, &members_);
  if (!failure.ok()) {  // arj may still know what to make of it
    noteReasonForOpen(requests, ExtractionReason::kDamaged, failure.message());
    return failure;
  }
  for (MemberRequest& request : requests) {
    if (request.state != RequestState::kOpen) continue;
    // The null for a member that is not regular keeps a folder or label from matching a wanted
    // name.
    const ArjMember* member = chooseMember(
        members_, request.wantedName,
        [](const ArjMember& m) { return m.listed.regular ? &m.listed.name : nullptr; });
    if (member == nullptr) {
      request.state = RequestState::kSettled;
      continue;
    }
    request.storedName = member->listed.name;
    if (member->listed.encrypted) {
      noteReason(request, ExtractionReason::kEncrypted,
                 member->listed.name + " is encrypted");
      continue;
    }
    if (member->method > kLastLh7Method) {
      noteMethodNotDecoded(request, member->listed.name + " is packed by method " +
                                        std::to_string(member->method));
      continue;
    }
    Status s =
        extractPackedMember(archive, packedMember(*member), request, target, &data_);
    if (!s.ok() && failure.ok()) failure = s;
  }
  return failure;
}

}  // namespace korvane
