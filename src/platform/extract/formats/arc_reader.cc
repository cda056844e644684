/*
 * Works in two passes: one walk over the headers settles which member each open request gets, then
 * the chosen members are unpacked in request order. No member is unpacked before the walk has
 * reached the end without failure. `pending_` carries the choices from one pass to the other.
 */
#include "platform/extract/formats/arc_reader.h"

#include <optional>

#include "platform/extract/formats/packed_member.h"

namespace korvane {

namespace {

// How the reader unpacks a member of `method`; nothing for the methods it leaves.
std::optional<Packing> packingOf(unsigned method) {
  switch (method) {
    case 1:  // stored, in the first version's header
    case 2:
      return Packing::kStored;
    case 3:
      return Packing::kArcPacked;
    case 4:
      return Packing::kArcSqueezed;
    case 8:
      return Packing::kArcCrunched;
    case 9:
      return Packing::kArcSquashed;
    // Of the methods the header walk lets through, 5 to 7, 10 and 11 end here.
    default:
      return std::nullopt;
  }
}

}  // namespace

Status ArcReader::extract(const ArchiveFile& archive, std::span<MemberRequest> requests,
                          TargetDirectory& target) {
  pending_.clear();
  for (MemberRequest& request : requests) {
    // Points into `requests`, so an entry serves this call only; the next call clears the list
    // first.
    if (request.state == RequestState::kOpen) pending_.emplace_back().request = &request;
  }
  if (pending_.empty()) return Status::Ok();
  Status failure = readArcMembers(archive, [this](const ArcMember& member) {
    for (Pending& p : pending_) {
      if (!p.choice.final() && memberMatches(member.name, p.request->wantedName) &&
          p.choice.offer(member.name)) {
        // Copied, because the walk reuses one ArcMember for every header.
        p.member = member;
      }
    }
  });
  if (!failure.ok()) {  // the tools may still know what to make of it
    noteReasonForOpen(requests, ExtractionReason::kDamaged, failure.message());
    return failure;
  }
  for (Pending& p : pending_) {
    MemberRequest& request = *p.request;
    if (!p.choice.chosen()) {
      request.state = RequestState::kSettled;
      continue;
    }
    // Set before the method is looked at, so that a request left open carries the stored name too.
    request.storedName = p.member.name;
    std::optional<Packing> packing = packingOf(p.member.method);
    if (!packing) {
      noteMethodNotDecoded(request, p.member.name + " is packed by method " +
                                        std::to_string(p.member.method));
      continue;
    }
    Status s = extractPackedMember(archive,
                                   {.name = p.member.name,
                                    .dataOffset = p.member.dataOffset,
                                    .packedSize = p.member.packedSize,
                                    .size = p.member.size,
                                    .packing = *packing,
                                    .crcKind = CrcKind::kCrc16,
                                    .crc = p.member.crc},
                                   request, target, &data_);
    // A member that fails does not stop those after it.
    if (!s.ok() && failure.ok()) failure = s;
  }
  return failure;
}

}  // namespace korvane
