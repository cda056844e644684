// HypReader takes members out of a HYP archive inside the process. It walks the
// members (a 22-byte header, the name, the data), every length checked against the
// file size, and writes only members stored without compression ("ST") whose checksum
// matches; compressed ("HP") members have no decoder here and stay unwritten. A header
// that does not fit the file ends the walk and is the failure returned; a member chosen
// at the top of the archive before it is still written.
#ifndef KORVANE_PLATFORM_EXTRACT_FORMATS_HYP_READER_H_
#define KORVANE_PLATFORM_EXTRACT_FORMATS_HYP_READER_H_

#include <cstdint>
#include <span>
#include <string_view>

#include "platform/extract/members/member_extractor.h"

namespace korvane {

// The checksum a HYP header carries for a member's stored data: each byte added
// modulo 2^32, then the sum rotated left by one bit. Pass the previous value to go on.
std::uint32_t hypChecksum(std::span<const unsigned char> data, std::uint32_t sum = 0);

class HypReader : public MemberExtractor {
 public:
  Status extract(const ArchiveFile& archive, std::span<MemberRequest> requests,
                 TargetDirectory& target) override;
};

}  // namespace korvane

#endif  // KORVANE_PLATFORM_EXTRACT_FORMATS_HYP_READER_H_
