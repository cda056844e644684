/*
 * Reads byte ranges of an open file in full or fails, and computes the two checksums.
 * readArchiveAt checks a range against the archive's recorded size, then readFullyAt fetches it
 * with pread, which leaves the descriptor's own position alone.
 */
#include "platform/extract/formats/archive_bytes.h"

#include <unistd.h>

#include <array>
#include <cerrno>
#include <string>

namespace korvane {

Status archiveFailure(const ArchiveFile& archive, std::string_view why) {
  return Status::Failure("reading " + archive.path + ": " + std::string(why));
}

Status readArchiveAt(const ArchiveFile& archive, off_t offset, void* data,
                     std::size_t size) {
  // Subtracting avoids the overflow `offset + size` could have, and the first two tests keep the
  // difference from being negative before the cast. With a size of 100, offset 90 allows 10 bytes,
  // and offset 100 only an empty read.
  if (offset < 0 || offset > archive.size ||
      static_cast<std::uint64_t>(archive.size - offset) < size) {
    return archiveFailure(archive, "ends early");
  }
  return readFullyAt(archive.fd, data, size, offset, archive.path);
}

Status readFullyAt(int fd, void* data, std::size_t size, off_t offset,
                   std::string_view path) {
  auto* out = static_cast<unsigned char*>(data);
  while (size > 0) {
    ssize_t n = ::pread(fd, out, size, offset);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Status::FromErrno("reading", path, errno);
    // The file can end here although the range was checked, if it is now shorter than the recorded
    // size.
    if (n == 0) return Status::Failure("reading " + std::string(path) + ": ends early");
    out += n;
    offset += n;
    size -= static_cast<std::size_t>(n);
  }
  return Status::Ok();
}

std::uint32_t crc32Of(std::span<const unsigned char> data, std::uint32_t crc) {
  static const std::array<std::uint32_t, 256> table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t i = 0; i < 256; ++i) {
      std::uint32_t c = i;
      for (int bit = 0; bit < 8; ++bit)
        c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[i] = c;
    }
    return t;
  }();
  // Inverting on entry undoes the inversion on return, so an earlier result passed as `crc`
  // continues over the next piece.
  crc = ~crc;
  for (unsigned char byte : data) crc = table[(crc ^ byte) & 0xff] ^ (crc >> 8);
  return ~crc;
}

std::uint16_t crc16Of(std::span<const unsigned char> data, std::uint16_t crc) {
  static const std::array<std::uint16_t, 256> table = [] {
    std::array<std::uint16_t, 256> t{};
    for (unsigned i = 0; i < 256; ++i) {
      unsigned c = i;
      for (int bit = 0; bit < 8; ++bit) c = (c & 1) != 0 ? 0xA001u ^ (c >> 1) : c >> 1;
      t[i] = static_cast<std::uint16_t>(c);
    }
    return t;
  }();
  // No inversion here: from 0, the single byte 0x01 gives table[1], 0xC0C1.
  for (unsigned char byte : data) {
    crc = static_cast<std::uint16_t>(table[(crc ^ byte) & 0xff] ^ (crc >> 8));
  }
  return crc;
}

}  // namespace korvane
