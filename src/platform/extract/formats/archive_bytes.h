// What the readers inside the process need to take an archive apart: exact reads at an
// offset within the file as it was opened, little-endian numbers, CRC-32 and CRC-16.
#ifndef KORVANE_PLATFORM_EXTRACT_FORMATS_ARCHIVE_BYTES_H_
#define KORVANE_PLATFORM_EXTRACT_FORMATS_ARCHIVE_BYTES_H_

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "platform/base/status.h"
#include "platform/extract/members/member_extractor.h"

namespace korvane {

// A failure to read `archive`: "reading <path>: <why>".
Status archiveFailure(const ArchiveFile& archive, std::string_view why);

// Reads exactly `size` bytes at `offset`, all of them inside the archive: otherwise a
// failure saying that the archive ends early, or the system's reason.
Status readArchiveAt(const ArchiveFile& archive, off_t offset, void* data,
                     std::size_t size);

// Reads all `size` bytes at `offset` of `fd`, going on after a short read. A failure
// is "reading <path>: ends early" when the file ends first (no system error), else the
// system's reason.
Status readFullyAt(int fd, void* data, std::size_t size, off_t offset,
                   std::string_view path);

inline std::uint32_t little16(const unsigned char* p) { return p[0] | (p[1] << 8); }
inline std::uint32_t little32(const unsigned char* p) {
  return little16(p) | (little16(p + 2) << 16);
}

// The CRC-32 of ZIP and ARJ (and PNG). Pass the previous value to go on.
std::uint32_t crc32Of(std::span<const unsigned char> data, std::uint32_t crc = 0);
// The CRC-16 of LZH, ZOO and ARC (polynomial 0xA001, from 0). Pass the previous value
// to go on.
std::uint16_t crc16Of(std::span<const unsigned char> data, std::uint16_t crc = 0);

}  // namespace korvane

#endif  // KORVANE_PLATFORM_EXTRACT_FORMATS_ARCHIVE_BYTES_H_
