// Writes ZIP archives for tests with the attributes real archivers would store: per
// member a local header, the data stored as is, then the central directory with the
// system that made each member and its external attributes (on Unix the mode in the
// high 16 bits), and the end record.
#ifndef KORVANE_TESTS_SUPPORT_ZIP_WRITER_H_
#define KORVANE_TESTS_SUPPORT_ZIP_WRITER_H_

#include <cstdint>
#include <string>
#include <vector>

#include "support/archive_test_support.h"
#include "support/little_endian.h"

namespace korvane {

inline constexpr unsigned kZipMadeOnDos = 0;
inline constexpr unsigned kZipMadeOnUnix = 3;

struct ZipTestEntry {
  std::string name;
  std::string data;
  unsigned madeBy = kZipMadeOnUnix;
  std::uint32_t externalAttributes = 0100644u << 16;  // a regular file, rw-r--r--
};

// The external attributes of a member made on Unix with `mode`.
inline std::uint32_t zipUnixAttributes(std::uint32_t mode) { return mode << 16; }

inline std::string zipArchive(const std::vector<ZipTestEntry>& entries) {
  constexpr std::uint32_t kDosTime = 0x5a60, kDosDate = 0x1c2d;
  std::string out;
  std::string central;
  for (const ZipTestEntry& e : entries) {
    auto size = static_cast<std::uint32_t>(e.data.size());
    std::uint32_t crc = crc32Of(e.data);
    std::uint32_t offset = static_cast<std::uint32_t>(out.size());
    putLittle32(&out, 0x04034b50);
    for (std::uint32_t field : {10u, 0u, 0u, kDosTime, kDosDate})
      putLittle16(&out, field);
    for (std::uint32_t field : {crc, size, size}) putLittle32(&out, field);
    putLittle16(&out, static_cast<std::uint32_t>(e.name.size()));
    putLittle16(&out, 0);
    out += e.name + e.data;

    putLittle32(&central, 0x02014b50);
    putLittle16(&central, (e.madeBy << 8) | 20);
    for (std::uint32_t field : {10u, 0u, 0u, kDosTime, kDosDate})
      putLittle16(&central, field);
    for (std::uint32_t field : {crc, size, size}) putLittle32(&central, field);
    putLittle16(&central, static_cast<std::uint32_t>(e.name.size()));
    for (int i = 0; i < 4; ++i)
      putLittle16(&central, 0);  // extra, comment, disk, internal
    putLittle32(&central, e.externalAttributes);
    putLittle32(&central, offset);
    central += e.name;
  }
  auto centralOffset = static_cast<std::uint32_t>(out.size());
  out += central;
  putLittle32(&out, 0x06054b50);
  putLittle16(&out, 0);
  putLittle16(&out, 0);
  putLittle16(&out, static_cast<std::uint32_t>(entries.size()));
  putLittle16(&out, static_cast<std::uint32_t>(entries.size()));
  putLittle32(&out, static_cast<std::uint32_t>(central.size()));
  putLittle32(&out, centralOffset);
  putLittle16(&out, 0);
  return out;
}

}  // namespace korvane

#endif  // KORVANE_TESTS_SUPPORT_ZIP_WRITER_H_
