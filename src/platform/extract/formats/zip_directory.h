// ZipDirectory is the central directory of a ZIP archive, read inside the process: for
// each member its stored name, method, flags, CRC, sizes, the system that made it and
// its external attributes. Every length is checked against the file; a directory that
// cannot be found or is damaged is a failure naming the archive.
#ifndef KORVANE_PLATFORM_EXTRACT_FORMATS_ZIP_DIRECTORY_H_
#define KORVANE_PLATFORM_EXTRACT_FORMATS_ZIP_DIRECTORY_H_

#include <sys/types.h>

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/base/status.h"
#include "platform/extract/members/listed_member.h"
#include "platform/extract/members/member_extractor.h"

namespace korvane {

struct ZipEntry {
  std::string_view name;  // as stored; valid while its ZipDirectory lives
  int method = 0;
  std::uint32_t flags = 0;
  std::uint32_t crc = 0;
  std::uint32_t compressedSize = 0;
  std::uint32_t size = 0;
  unsigned madeBy = 0;  // the system that wrote the entry; 3 is Unix
  std::uint32_t externalAttributes = 0;
  off_t localHeaderOffset = 0;

  bool encrypted() const { return (flags & 1) != 0; }
  // The file type of the Unix mode in the external attributes (S_IFREG, S_IFIFO, ...),
  // or 0 when the entry was not made on Unix or carries no type.
  unsigned unixFileType() const;
  // False for a folder ("NAME/"), and for a Unix mode that marks a FIFO, folder, link,
  // socket or device.
  bool regular() const;
};

class ZipDirectory {
 public:
  // Reads the directory the end record at the back of `archive` places.
  Status read(const ArchiveFile& archive);
  // The first entry stored under exactly `name`, or null.
  const ZipEntry* find(std::string_view name) const;
  const std::vector<ZipEntry>& entries() const { return entries_; }

 private:
  std::vector<unsigned char> bytes_;
  std::vector<ZipEntry> entries_;
};

// Lists the members of `archive` in the order of its central directory, numbered from
// 0, each regular, encrypted or not as its entry says. On failure `members` is empty.
Status listZipMembers(const ArchiveFile& archive, std::vector<ListedMember>* members);

// Where the data of `entry` starts: after its local header, whose name and extra
// field lengths may differ from the central ones. The data must lie inside the file.
Status zipDataOffset(const ArchiveFile& archive, const ZipEntry& entry, off_t* offset);

}  // namespace korvane

#endif  // KORVANE_PLATFORM_EXTRACT_FORMATS_ZIP_DIRECTORY_H_
