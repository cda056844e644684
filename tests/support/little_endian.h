// Appends numbers as the archive formats of DOS store them, lowest byte first: for the
// test writers of those archives.
#ifndef KORVANE_TESTS_SUPPORT_LITTLE_ENDIAN_H_
#define KORVANE_TESTS_SUPPORT_LITTLE_ENDIAN_H_

#include <cstdint>
#include <string>

namespace korvane {

inline void putLittle16(std::string* out, std::uint32_t value) {
  out->push_back(static_cast<char>(value & 0xff));
  out->push_back(static_cast<char>((value >> 8) & 0xff));
}

inline void putLittle32(std::string* out, std::uint32_t value) {
  putLittle16(out, value & 0xffff);
  putLittle16(out, value >> 16);
}

}  // namespace korvane

#endif  // KORVANE_TESTS_SUPPORT_LITTLE_ENDIAN_H_
