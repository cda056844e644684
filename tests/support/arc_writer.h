// Writes archives in the ARC layout for tests: per member the marker 0x1A, the method,
// the 13-byte name, the packed size, a DOS date and time, the CRC-16 of the member's
// bytes and (except for method 1) its size, then the data; the end marker 0x1A 0 and
// whatever trailer is asked for. The CRC is computed here from the format's
// definition, not by the program.
#ifndef KORVANE_TESTS_SUPPORT_ARC_WRITER_H_
#define KORVANE_TESTS_SUPPORT_ARC_WRITER_H_

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "support/little_endian.h"
#include "support/lzh_writer.h"

namespace korvane {

struct ArcTestMember {
  std::string name;
  std::string data;  // the member's bytes
  // As stored when not the data itself (packed by hand or made elsewhere).
  std::optional<std::string> packed;
  unsigned method = 2;  // stored
  bool badCrc = false;
  std::optional<std::uint32_t> size;  // the size the header gives, if not the data's
};

inline std::string arcArchive(const std::vector<ArcTestMember>& members,
                              const std::string& trailer = "") {
  std::string out;
  for (const ArcTestMember& m : members) {
    const std::string& stored = m.packed ? *m.packed : m.data;
    out += '\x1a';
    out += static_cast<char>(m.method);
    std::string name = m.name;
    name.resize(13, '\0');
    out += name;
    putLittle32(&out, static_cast<std::uint32_t>(stored.size()));
    putLittle32(&out, 0x5a602d1c);  // a DOS date and time
    putLittle16(&out, lzhTestCrc16(m.data) ^ (m.badCrc ? 1 : 0));
    if (m.method != 1)
      putLittle32(&out, m.size ? *m.size : static_cast<std::uint32_t>(m.data.size()));
    out += stored;
  }
  return out + std::string("\x1a\0", 2) + trailer;
}

}  // namespace korvane

#endif  // KORVANE_TESTS_SUPPORT_ARC_WRITER_H_
