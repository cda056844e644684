// Undoes the LZW step of ARC's method 8 ("crunched", up to 12-bit codes, run-length
// packed before) and method 9 ("squashed", up to 13-bit codes). The codes are read as
// Unix compress writes them: from 9 bits wide, lowest bit first, in groups of as many
// bytes as a code has bits; the group is left, and the rest of its bits dropped, when
// the codes widen (once the next free code needs another bit) or when code 256 clears
// the table. New strings are numbered from 257, each the previous code's string and the
// first byte of the next one's.
#ifndef KORVANE_PLATFORM_EXTRACT_FORMATS_ARC_LZW_H_
#define KORVANE_PLATFORM_EXTRACT_FORMATS_ARC_LZW_H_

#include "platform/extract/formats/packed_input.h"
#include "platform/extract/formats/unpacked_sink.h"

namespace korvane {

inline constexpr unsigned kMinLzwBits = 9;
inline constexpr unsigned kMaxLzwBits = 13;

// Decodes `in` into `out` with codes of at most `maxBits` (kMinLzwBits to kMaxLzwBits)
// until the end of the data or until `out` wants no more; false at a code that names
// no string yet, or a first code that is no byte. False is what the data is, not a
// failure: a read that fails is `in`'s failure, and the caller words damage as the
// member's reason.
bool unLzw(PackedInput& in, unsigned maxBits, UnpackedSink& out);

}  // namespace korvane

#endif  // KORVANE_PLATFORM_EXTRACT_FORMATS_ARC_LZW_H_
