// Writes LZH archives for tests, members stored with "-lh0-" under headers of level 0,
// 1 or 2 as LHa for UNIX lays them out: level 0 with the folders in the name ('\')
// and the mode in its 'U' extension; levels 1 and 2 with extended headers for the
// name (level 2), the folders (0xFF between them) and the Unix mode (0x50), level 2
// with the header CRC that libarchive requires. The checksums are computed here from
// the format's definition; the archive ends with the zero byte.
#ifndef KORVANE_TESTS_SUPPORT_LZH_WRITER_H_
#define KORVANE_TESTS_SUPPORT_LZH_WRITER_H_

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "support/little_endian.h"

namespace korvane {

struct LzhTestEntry {
  int level = 2;
  std::string name;  // folders separated by '/'; a link as "name|target"
  std::string data;
  std::optional<std::uint16_t> unixMode;
  std::string method = "-lh0-";  // the data is stored as is whatever this says
};

// CRC-16 with the polynomial 0xA001, from 0: the CRC of LHA data and level 2 headers.
inline std::uint16_t lzhTestCrc16(const std::string& data) {
  std::uint16_t crc = 0;
  for (unsigned char c : data) {
    crc ^= c;
    for (int bit = 0; bit < 8; ++bit)
      crc = (crc & 1) != 0 ? static_cast<std::uint16_t>((crc >> 1) ^ 0xA001) : crc >> 1;
  }
  return crc;
}

inline std::string lzhMember(const LzhTestEntry& e) {
  // A link's target, after '|', may hold slashes of its own.
  std::size_t slash = e.name.rfind('/', e.name.find('|'));
  std::string file = slash == std::string::npos ? e.name : e.name.substr(slash + 1);
  std::string folder = slash == std::string::npos ? "" : e.name.substr(0, slash + 1);
  auto size = static_cast<std::uint32_t>(e.data.size());
  std::uint16_t crc = lzhTestCrc16(e.data);
  char system = e.unixMode ? 'U' : 'M';

  // Each extended header: its type, its data, then the size of the next one.
  std::vector<std::string> extended;
  if (e.level == 2) extended.push_back(std::string("\x00\x00\x00", 3));  // header CRC
  if (e.level == 2) extended.push_back('\x01' + file);
  if (e.level >= 1 && !folder.empty()) {
    std::string path = folder;
    for (char& c : path) {
      if (c == '/') c = '\xff';
    }
    extended.push_back('\x02' + path);
  }
  if (e.level >= 1 && e.unixMode) {
    extended.push_back("\x50");
    putLittle16(&extended.back(), *e.unixMode);
  }
  std::string chain;
  for (std::size_t i = 0; i < extended.size(); ++i) {
    chain += extended[i];
    putLittle16(&chain, i + 1 < extended.size() ? extended[i + 1].size() + 2 : 0);
  }
  std::uint32_t firstSize = extended.empty() ? 0 : extended[0].size() + 2;

  std::string header = e.method;
  if (e.level == 2) {
    putLittle32(&header, size);
    putLittle32(&header, size);
    putLittle32(&header, 0x5f000000);  // a Unix time
    header += '\x20';
    header += '\x02';
    putLittle16(&header, crc);
    header += system;
    putLittle16(&header, firstSize);
    header += chain;
    std::string whole;
    std::size_t total = header.size() + 2;
    if ((total & 0xff) == 0) ++total;  // a first byte of 0 would end the archive
    putLittle16(&whole, total);
    whole += header;
    whole.resize(total, '\0');
    std::uint16_t headerCrc = lzhTestCrc16(whole);
    whole[27] = static_cast<char>(headerCrc & 0xff);
    whole[28] = static_cast<char>(headerCrc >> 8);
    return whole + e.data;
  }
  std::string name = e.level == 0 ? folder + file : file;
  if (e.level == 0) {
    for (char& c : name) {
      if (c == '/') c = '\\';
    }
  }
  putLittle32(&header,
              e.level == 1 ? size + static_cast<std::uint32_t>(chain.size()) : size);
  putLittle32(&header, size);
  putLittle32(&header, 0x1c2d5a60);  // a DOS date and time
  header += '\x20';
  header += static_cast<char>(e.level);
  header += static_cast<char>(name.size());
  header += name;
  putLittle16(&header, crc);
  if (e.level == 0 && e.unixMode) {
    header += "U";
    header += '\0';                    // minor version
    putLittle32(&header, 0x5f000000);  // a Unix time
    putLittle16(&header, *e.unixMode);
    putLittle16(&header, 0);  // user
    putLittle16(&header, 0);  // group
  }
  if (e.level == 1) {
    header += system;
    putLittle16(&header, firstSize);
  }
  unsigned sum = 0;
  for (unsigned char c : header) sum += c;
  std::string whole;
  whole += static_cast<char>(header.size());
  whole += static_cast<char>(sum & 0xff);
  return whole + header + chain + e.data;
}

inline std::string lzhArchive(const std::vector<LzhTestEntry>& entries) {
  std::string out;
  for (const LzhTestEntry& e : entries) out += lzhMember(e);
  return out + '\0';
}

}  // namespace korvane

#endif  // KORVANE_TESTS_SUPPORT_LZH_WRITER_H_
