// The ARJ header reader: an input is the archive. The reader sees it twice: as it is,
// and with every header's CRC-32 made right, so that a mutation gets past the CRC to
// the fields behind it. The members it lists are numbered from 1 in order and each has
// a name without a NUL.
#include <cstdint>
#include <vector>

#include "archive_input.h"
#include "fuzz_check.h"
#include "platform/extract/formats/archive_bytes.h"
#include "platform/extract/formats/arj_header_reader.h"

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

// Walks the headers as the layout places them (a basic header, its extended headers,
// then the member's data) and makes each CRC right, as far as the walk gets.
Bytes withHeaderCrcsMadeRight(Bytes bytes) {
  constexpr std::size_t kPackedSizeAt = 12;
  std::size_t at = 0;
  for (bool mainHeader = true; bytes.size() - at >= 4; mainHeader = false) {
    if (bytes[at] != 0x60 || bytes[at + 1] != 0xEA) break;
    const std::size_t size = little16(&bytes[at + 2]);
    at += 4;
    if (size == 0 || !putCrc(bytes, at, size)) break;
    const std::uint32_t packed = size >= kPackedSizeAt + 4 && !mainHeader
                                     ? little32(&bytes[at + kPackedSizeAt])
                                     : 0;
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

void checkListing(const Bytes& bytes) {
  std::vector<ListedMember> members;
  listArjMembers(archiveOf(bytes.data(), bytes.size()), &members);
  for (std::size_t i = 0; i < members.size(); ++i) {
    FUZZ_CHECK(members[i].number == i + 1);
    FUZZ_CHECK(!members[i].name.empty());
    FUZZ_CHECK(members[i].name.find('\0') == std::string::npos);
  }
}

}  // namespace
}  // namespace korvane

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace korvane;
  const Bytes bytes(data, data + size);
  checkListing(bytes);
  checkListing(withHeaderCrcsMadeRight(bytes));
  return 0;
}
