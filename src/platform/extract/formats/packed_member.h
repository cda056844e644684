// PackedMember says where one member's data lies in an archive, how it is packed and
// what it must come to; unpackMember turns it back into the member's bytes inside the
// process: stored data is copied, LHA-style data (the -lh5- and -lh7- methods, which
// ZOO and ARJ share with LZH) is decoded through liblhasa, ARC's packed, squeezed,
// crunched and squashed data by the decoders of arc_*.h. At most kMaxMemberBytes
// come out; a member that fits is checked against its CRC. Data that ends early, does
// not decode or fails its CRC is a failure naming the archive and the member, and then
// nothing comes out. extractPackedMember does it all for one wanted member: unpacks it
// and puts it into the target directory.
#ifndef KORVANE_PLATFORM_EXTRACT_FORMATS_PACKED_MEMBER_H_
#define KORVANE_PLATFORM_EXTRACT_FORMATS_PACKED_MEMBER_H_

#include <sys/types.h>

#include <cstdint>
#include <string>

#include "platform/base/status.h"
#include "platform/extract/members/member_extractor.h"

namespace korvane {

class TargetDirectory;

enum class Packing {
  kStored,
  kLh5,  // LZ77 with an 8 KiB window and Huffman codes per block
  kLh7,  // the same with a 64 KiB window: ARJ's methods 1 to 3
  // ARC's methods (PAK's too):
  kArcPacked,    // 3: run-length packed
  kArcSqueezed,  // 4: run-length packed, then Huffman codes
  kArcCrunched,  // 8: run-length packed, then LZW up to the bits its first byte gives
  kArcSquashed,  // 9: LZW up to 13 bits
};

enum class CrcKind { kCrc32, kCrc16 };

struct PackedMember {
  std::string name;  // as stored, for the failures
  off_t dataOffset = 0;
  std::uint32_t packedSize = 0;
  std::uint32_t size = 0;  // once unpacked
  Packing packing = Packing::kStored;
  CrcKind crcKind = CrcKind::kCrc32;
  std::uint32_t crc = 0;  // of all `size` bytes
};

// Fills `data` with the member's first min(size, kMaxMemberBytes) bytes; a member
// longer than that cannot be checked and is taken as it comes. On failure `data` is
// empty.
Status unpackMember(const ArchiveFile& archive, const PackedMember& member,
                    std::string* data);

// Unpacks `member` into `data` and writes it into `target` as the file `request` wants,
// through a MemberWriter. The request is then written, or settled when the write
// failed; it stays open for the next extractor when the member did not unpack.
Status extractPackedMember(const ArchiveFile& archive, const PackedMember& member,
                           MemberRequest& request, TargetDirectory& target,
                           std::string* data);

}  // namespace korvane

#endif  // KORVANE_PLATFORM_EXTRACT_FORMATS_PACKED_MEMBER_H_
