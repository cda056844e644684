// Writes archives in the HYP layout for tests: per member a 22-byte header (1Ah, the
// method "ST" or "HP", a version, stored and original sizes, a DOS date and time, the
// checksum of the stored data, the attribute, the name's length), the name, the data.
// The checksum is computed here from the format's definition, not by the program.
#ifndef KORVANE_TESTS_SUPPORT_HYP_WRITER_H_
#define KORVANE_TESTS_SUPPORT_HYP_WRITER_H_

#include <cstdint>
#include <string>
#include <vector>

#include "support/little_endian.h"

namespace korvane {

struct HypEntry {
  std::string method;  // "ST" or "HP"
  std::string name;
  std::string data;                // as stored
  std::uint32_t originalSize = 0;  // 0: the size of the data
  unsigned char attribute = 0x20;
  bool badChecksum = false;
};

// Each byte added modulo 2^32, then the value rotated left by one bit.
inline std::uint32_t hypTestChecksum(const std::string& data) {
  std::uint32_t sum = 0;
  for (unsigned char c : data) {
    sum += c;
    sum = (sum << 1) | (sum >> 31);
  }
  return sum;
}

inline std::string hypArchive(const std::vector<HypEntry>& entries) {
  std::string out;
  for (const HypEntry& e : entries) {
    out += '\x1a';
    out += e.method;
    out += '\x26';  // version 2.6
    putLittle32(&out, static_cast<std::uint32_t>(e.data.size()));
    putLittle32(&out, e.originalSize != 0 ? e.originalSize
                                          : static_cast<std::uint32_t>(e.data.size()));
    putLittle32(&out, 0x1c2d5a60);  // a DOS date and time
    putLittle32(&out, hypTestChecksum(e.data) ^ (e.badChecksum ? 1 : 0));
    out += static_cast<char>(e.attribute);
    out += static_cast<char>(e.name.size());
    out += e.name + e.data;
  }
  return out;
}

}  // namespace korvane

#endif  // KORVANE_TESTS_SUPPORT_HYP_WRITER_H_
