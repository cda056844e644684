// Writes archives in the ZOO layout for tests, as ZOO 2.10 lays them out: the archive
// header (a line of text, the tag, where the first entry lies and the same negated),
// then per member a directory entry of type 1 (the short name only) or 2 (with the
// long name and the folder in its variable part, and the entry's own CRC), a leader and
// the data; the chain ends with an empty entry. The CRCs are computed here from the
// format's definition, not by the program.
#ifndef KORVANE_TESTS_SUPPORT_ZOO_WRITER_H_
#define KORVANE_TESTS_SUPPORT_ZOO_WRITER_H_

#include <cstdint>
#include <string>
#include <vector>

#include "support/little_endian.h"
#include "support/lzh_writer.h"

namespace korvane {

struct ZooTestEntry {
  std::string name;  // the short name, 8.3
  std::string data;  // the member's bytes
  // As stored when not the data itself (LZW or -lh5- data made elsewhere).
  std::string packed;
  unsigned method = 0;  // 0 stored, 1 LZW, 2 -lh5-
  int type = 2;
  std::string longName;  // type 2 only
  std::string folder;    // type 2 only
  bool deleted = false;
  bool badCrc = false;
  unsigned char majorVersion = 1;  // needed to extract
  unsigned char minorVersion = 0;
};

inline std::string zooArchive(const std::vector<ZooTestEntry>& entries) {
  auto at32 = [](std::string* out, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) (*out)[at + i] = static_cast<char>(value >> (8 * i));
  };
  const std::uint32_t tag = 0xFDC4A7DC;
  const std::string leader("@)#(\0", 5);
  std::string out = "ZOO 2.10 Archive.\x1a";
  out.resize(20, '\0');
  putLittle32(&out, tag);
  putLittle32(&out, 42);  // the first entry
  putLittle32(&out, static_cast<std::uint32_t>(-42));
  out += "\x02";  // version needed: 2.0
  out += '\0';
  out += '\x01';         // the header's type
  putLittle32(&out, 0);  // no comment
  putLittle16(&out, 0);
  out += '\x01';  // generations
  for (const ZooTestEntry& e : entries) {
    std::size_t start = out.size();
    std::string header;
    putLittle32(&header, tag);
    header += static_cast<char>(e.type);
    header += static_cast<char>(e.method);
    putLittle32(&header, 0);  // the next entry and the data, filled in below
    putLittle32(&header, 0);
    putLittle32(&header, 0x1c2d5a60);  // a DOS date and time
    putLittle16(&header, lzhTestCrc16(e.data) ^ (e.badCrc ? 1 : 0));
    const std::string& stored = e.method == 0 ? e.data : e.packed;
    putLittle32(&header, static_cast<std::uint32_t>(e.data.size()));
    putLittle32(&header, static_cast<std::uint32_t>(stored.size()));
    header += static_cast<char>(e.majorVersion);
    header += static_cast<char>(e.minorVersion);
    header += e.deleted ? '\x01' : '\0';
    header += '\0';
    putLittle32(&header, 0);  // no comment
    putLittle16(&header, 0);
    std::string shortName = e.name;
    shortName.resize(13, '\0');
    header += shortName;
    if (e.type == 2) {
      std::string variable;
      variable += static_cast<char>(e.longName.empty() ? 0 : e.longName.size() + 1);
      variable += static_cast<char>(e.folder.empty() ? 0 : e.folder.size() + 1);
      if (!e.longName.empty()) variable += e.longName + '\0';
      if (!e.folder.empty()) variable += e.folder + '\0';
      putLittle16(&variable, 0);                   // made on Unix
      variable += std::string("\xa4\x81\x40", 3);  // rw-r--r--, marked as a Unix mode
      putLittle16(&variable, 0);                   // no generations
      putLittle16(&header, static_cast<std::uint32_t>(variable.size()));
      header += '\x7f';         // no time zone
      putLittle16(&header, 0);  // the entry's CRC, computed below
      header += variable;
    }
    std::size_t data = start + header.size() + leader.size();
    at32(&header, 10, static_cast<std::uint32_t>(data));
    at32(&header, 6, static_cast<std::uint32_t>(data + stored.size()));
    if (e.type == 2) {  // of the whole entry, its own field 0
      std::uint16_t entryCrc = lzhTestCrc16(header);
      header[54] = static_cast<char>(entryCrc & 0xff);
      header[55] = static_cast<char>(entryCrc >> 8);
    }
    out += header + leader + stored;
  }
  putLittle32(&out, tag);  // the empty entry that ends the chain
  out.resize(out.size() + 52, '\0');
  return out;
}

}  // namespace korvane

#endif  // KORVANE_TESTS_SUPPORT_ZOO_WRITER_H_
