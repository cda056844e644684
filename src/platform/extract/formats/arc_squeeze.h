// Undoes the Huffman step of ARC's method 4 ("squeezed"): the data begins with the
// number of nodes of the code tree (16 bits, little-endian, at most 256) and the nodes,
// each two 16-bit children: a node's number from 0, or -(symbol + 1) for a leaf. The
// codes follow, the bits of each byte lowest first, 0 the left child and 1 the right;
// symbol 256 ends the data. The bytes decoded are still run-length packed.
#ifndef KORVANE_PLATFORM_EXTRACT_FORMATS_ARC_SQUEEZE_H_
#define KORVANE_PLATFORM_EXTRACT_FORMATS_ARC_SQUEEZE_H_

#include "platform/extract/formats/packed_input.h"
#include "platform/extract/formats/unpacked_sink.h"

namespace korvane {

// Decodes `in` into `out` until the end symbol, the end of the data or `out` wants no
// more; false when the tree is damaged (a child out of range, the data ending inside
// the tree). False is what the data is, not a failure: a read that fails is `in`'s
// failure, and the caller words damage as the member's reason.
bool unsqueeze(PackedInput& in, UnpackedSink& out);

}  // namespace korvane

#endif  // KORVANE_PLATFORM_EXTRACT_FORMATS_ARC_SQUEEZE_H_
