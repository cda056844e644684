/*
 * Unpacks one archive member into a string in memory, and on request writes it to the target
 * directory. unpackMember checks the packed range against the file before any route reads from it,
 * picks copying, liblhasa or the ARC steps by the packing, and checks the CRC last. Decoders see a
 * failed read merely as the end of their data, so each route keeps the read's Status aside and
 * looks at it before calling the data damaged.
 */
#include "platform/extract/formats/packed_member.h"

#include <lha_decoder.h>

#include <algorithm>
#include <array>
#include <memory>
#include <span>

#include "platform/extract/formats/arc_lzw.h"
#include "platform/extract/formats/arc_run_length.h"
#include "platform/extract/formats/arc_squeeze.h"
#include "platform/extract/formats/archive_bytes.h"
#include "platform/extract/formats/packed_input.h"
#include "platform/extract/formats/unpacked_sink.h"
#include "platform/extract/members/member_writer.h"

namespace korvane {

namespace {

constexpr std::size_t kChunk = 64 * 1024;
constexpr int kMaxCrunchBits = 12;  // ARC's crunch: squash alone goes to 13 bits

Status unpackFailure(const ArchiveFile& archive, const PackedMember& member,
                     std::string_view what) {
  return archiveFailure(archive, member.name + ": " + std::string(what));
}

// The packed data as liblhasa asks for it: from the member's data only, never past it.
struct PackedSource {
  const ArchiveFile& archive;
  // Moves forward as left shrinks, so offset + left stays at the end of the member's packed data.
  off_t offset;
  std::uint32_t left;
  Status failure;  // why the data could not be read, if it could not
};

// Callback for liblhasa, which can be told only a byte count: 0 stands for the end of the data and
// for a failed read alike. The failure is kept in the source and makes every later call return 0
// too.
std::size_t readPacked(void* buffer, std::size_t size, void* context) {
  auto* source = static_cast<PackedSource*>(context);
  std::size_t n = std::min<std::size_t>(size, source->left);
  if (n == 0 || !source->failure.ok()) return 0;
  source->failure = readArchiveAt(source->archive, source->offset, buffer, n);
  if (!source->failure.ok()) return 0;
  source->offset += static_cast<off_t>(n);
  source->left -= static_cast<std::uint32_t>(n);
  return n;
}

struct DecoderDeleter {
  void operator()(LHADecoder* decoder) const { lha_decoder_free(decoder); }
};

// liblhasa's names of its decoders; it takes them as char* but does not change them.
char kLh5Name[] = "-lh5-";
char kLh7Name[] = "-lh7-";

Status decodeLha(const ArchiveFile& archive, const PackedMember& member,
                 std::size_t wanted, std::string* data) {
  LHADecoderType* type =
      lha_decoder_for_name(member.packing == Packing::kLh5 ? kLh5Name : kLh7Name);
  if (type == nullptr) return unpackFailure(archive, member, "no decoder for its method");
  // Declared before the decoder, which keeps a pointer to it, so that it is destroyed after the
  // decoder.
  PackedSource source{archive, member.dataOffset, member.packedSize, Status::Ok()};
  std::unique_ptr<LHADecoder, DecoderDeleter> decoder(
      lha_decoder_new(type, readPacked, &source, member.size));
  if (decoder == nullptr) return Status::Failure("out of memory decoding " + member.name);
  while (data->size() < wanted) {
    std::size_t had = data->size();
    // Grows the string by at most one chunk per round, so a damaged header claiming a huge size
    // does not fix the string's length up front. With 150000 bytes wanted and full reads the
    // length goes 65536, 131072, 150000.
    data->resize(std::min(wanted, had + kChunk));
    std::size_t n = lha_decoder_read(decoder.get(),
                                     reinterpret_cast<std::uint8_t*>(data->data() + had),
                                     data->size() - had);
    // Cuts off the part the decoder did not fill, so that size() counts decoded bytes only.
    data->resize(had + n);
    if (n == 0) break;
  }
  // Asked before the length, since a failed read also leaves the data short and would pass for
  // damage.
  if (!source.failure.ok()) return source.failure;
  if (data->size() < wanted)
    return unpackFailure(archive, member, "packed data is damaged");
  return Status::Ok();
}

// Packed data through the run-length step alone (method 3).
void expandRuns(PackedInput& in, RunLengthExpander& expander) {
  std::array<unsigned char, 4096> block;
  for (std::size_t n; (n = in.read(block.data(), block.size())) > 0;) {
    // The expander may stop for having enough or for damage; decodeArcSteps tells the two apart
    // through damaged().
    if (!expander.put(block.data(), n)) break;
  }
}

// ARC's decoders, each step feeding the next; false at damage.
bool decodeArcSteps(PackedInput& in, Packing packing, MemberBuffer& buffer) {
  // Squashed data has no run-length step, so it goes straight into the buffer.
  if (packing == Packing::kArcSquashed) return unLzw(in, kMaxLzwBits, buffer);
  RunLengthExpander expander(buffer);
  bool decoded = true;
  if (packing == Packing::kArcSqueezed) {
    decoded = unsqueeze(in, expander);
  } else if (packing == Packing::kArcCrunched) {
    int maxBits = in.next();  // crunch writes the widest its codes may get first
    // An empty member gives -1, which must be refused before the cast to unsigned; 12 passes and
    // 13 does not.
    decoded = maxBits >= 0 && maxBits <= kMaxCrunchBits &&
              unLzw(in, static_cast<unsigned>(maxBits), expander);
  } else {
    expandRuns(in, expander);
  }
  return decoded && !expander.damaged();
}

Status decodeArc(const ArchiveFile& archive, const PackedMember& member,
                 std::size_t wanted, std::string* data) {
  PackedInput in(archive, member.dataOffset, member.packedSize);
  MemberBuffer buffer(data, wanted);
  bool decoded = decodeArcSteps(in, member.packing, buffer);
  if (!in.failure().ok()) return in.failure();
  // Steps that report no damage may still have run out of input early, which only the unfilled
  // buffer shows.
  if (!decoded || !buffer.full()) {
    return unpackFailure(archive, member, "packed data is damaged");
  }
  return Status::Ok();
}

Status copyStored(const ArchiveFile& archive, const PackedMember& member,
                  std::size_t wanted, std::string* data) {
  // With equal sizes, the range check on packedSize in unpackMember also covers the bytes read
  // here.
  if (member.packedSize != member.size) {
    return unpackFailure(archive, member, "stored member changes size");
  }
  data->resize(wanted);
  return readArchiveAt(archive, member.dataOffset, data->data(), wanted);
}

bool crcMatches(const PackedMember& member, const std::string& data) {
  std::span bytes(reinterpret_cast<const unsigned char*>(data.data()), data.size());
  return member.crcKind == CrcKind::kCrc32 ? crc32Of(bytes) == member.crc
                                           : crc16Of(bytes) == member.crc;
}

}  // namespace

Status unpackMember(const ArchiveFile& archive, const PackedMember& member,
                    std::string* data) {
  // The decoding routes count what the string already holds towards the wanted bytes, so leftovers
  // of an earlier member would pass for output.
  data->clear();
  // Subtracts rather than adds, so nothing can overflow, and the first two tests keep the
  // difference from going negative. In a file of 1000 bytes, data at 900 may be 100 bytes long but
  // not 101.
  if (member.dataOffset < 0 || member.dataOffset > archive.size ||
      archive.size - member.dataOffset < static_cast<off_t>(member.packedSize)) {
    return unpackFailure(archive, member, "runs past the end of the file");
  }
  std::size_t wanted = std::min<std::size_t>(member.size, kMaxMemberBytes);
  Status s;
  switch (member.packing) {
    case Packing::kStored:
      s = copyStored(archive, member, wanted, data);
      break;
    case Packing::kLh5:
    case Packing::kLh7:
      s = decodeLha(archive, member, wanted, data);
      break;
    case Packing::kArcPacked:
    case Packing::kArcSqueezed:
    case Packing::kArcCrunched:
    case Packing::kArcSquashed:
      s = decodeArc(archive, member, wanted, data);
      break;
  }
  if (s.ok() && wanted == member.size && !crcMatches(member, *data)) {
    s = unpackFailure(archive, member, "fails its CRC");
  }
  // Drops partial output, whichever step failed.
  if (!s.ok()) data->clear();
  return s;
}

Status extractPackedMember(const ArchiveFile& archive, const PackedMember& member,
                           MemberRequest& request, TargetDirectory& target,
                           std::string* data) {
  Status s = unpackMember(archive, member, data);
  if (!s.ok()) {
    // Leaves request.state untouched, which is what keeps the request open.
    noteReason(request, ExtractionReason::kDamaged, s.message());
    return s;
  }
  s = writeMember(target, request.wantedName, *data);
  request.state = s.ok() ? RequestState::kWritten : RequestState::kSettled;
  return s;
}

}  // namespace korvane
