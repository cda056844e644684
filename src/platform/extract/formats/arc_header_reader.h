// Walks the member headers of an ARC archive (and of PAK, which writes ARC's layout)
// from the start of the file to the end marker, every length checked against the
// file. Each header is the marker byte 0x1A, the method, a 13-byte name ending in NUL,
// the packed size, the date and time, the CRC-16 of the member's bytes and, except in
// the first version's headers (method 1), the size unpacked; the data follows. Method 0
// ends the archive. An archive this reader does not follow to the end, or that holds
// more than plain members (ARC 6's folders and notes, which are methods of their own,
// or the remarks and folder names PAK keeps in records after the end marker), is a
// failure: who reads it must read all of it.
#ifndef KORVANE_PLATFORM_EXTRACT_FORMATS_ARC_HEADER_READER_H_
#define KORVANE_PLATFORM_EXTRACT_FORMATS_ARC_HEADER_READER_H_

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <string>

#include "platform/base/status.h"
#include "platform/extract/members/member_extractor.h"

namespace korvane {

// The methods of a plain member: ARC's 1 to 9, PAK's 10 and 11.
inline constexpr unsigned kFirstArcMethod = 1;
inline constexpr unsigned kLastArcMethod = 11;

// One member as its header describes it.
struct ArcMember {
  std::string name;
  unsigned method = 0;  // kFirstArcMethod to kLastArcMethod
  std::uint32_t packedSize = 0;
  std::uint32_t size = 0;
  std::uint16_t crc = 0;  // CRC-16 of the member's bytes
  off_t dataOffset = 0;
};

// Calls `visit` for each member in archive order. On failure some members may have
// been visited already.
Status readArcMembers(const ArchiveFile& archive,
                      const std::function<void(const ArcMember&)>& visit);

}  // namespace korvane

#endif  // KORVANE_PLATFORM_EXTRACT_FORMATS_ARC_HEADER_READER_H_
