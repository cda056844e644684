/*
 * One offset walks the headers while the CRCs are overwritten in place, so the length never
 * changes and CRCs set before a layout failure stay. Each step checks the bytes left before it
 * advances, which keeps the offset within the buffer and the unsigned subtractions from wrapping.
 */
#include "arj_input.h"

#include <cstdint>

#include "platform/extract/formats/archive_bytes.h"

namespace korvane {
namespace {

using Bytes = std::vector<unsigned char>;

// Puts the CRC-32 of the `size` bytes at `at` right behind them; false when the input
// is too short for it.
bool putCrc(Bytes& bytes, std::size_t at, std::size_t size) {
  if (bytes.size() - at < size + 4) return false;
  const std::uint32_t crc = crc32Of({bytes.data() + at, size});
  for (int i = 0; i < 4; ++i)
    bytes[at + size + i] = static_cast<unsigned char>(crc >> 8 * i);
  return true;
}

}  // namespace

Bytes withArjHeaderCrcsMadeRight(Bytes bytes) {
  constexpr std::size_t kPackedSizeAt = 12;
  std::size_t at = 0;
  for (bool mainHeader = true; bytes.size() - at >= 4; mainHeader = false) {
    if (bytes[at] != 0x60 || bytes[at + 1] != 0xEA) break;
    const std::size_t size = little16(&bytes[at + 2]);
    at += 4;
    if (size == 0 || !putCrc(bytes, at, size)) break;
    // The packed size takes bytes 12 to 15, so a shorter header counts as having no data, as does
    // the main header.
    const std::uint32_t packed = size >= kPackedSizeAt + 4 && !mainHeader
                                     ? little32(&bytes[at + kPackedSizeAt])
                                     : 0;
    // For a 30-byte header at 0, the CRC fills bytes 34 to 37 and the first extended size is read
    // at 38.
    at += size + 4;
    for (;;) {
      if (bytes.size() - at < 2) return bytes;
      const std::size_t extended = little16(&bytes[at]);
      at += 2;
      if (extended == 0) break;
      if (!putCrc(bytes, at, extended)) return bytes;
      at += extended + 4;
    }
    if (bytes.size() - at < packed) break;
    at += packed;
  }
  return bytes;
}

}  // namespace korvane
