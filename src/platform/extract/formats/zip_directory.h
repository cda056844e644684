// ZipDirectory is the central directory of a ZIP archive, read inside the process: for
// each member its stored name, method, flags, CRC, sizes, the system that made it, its
// external attributes and its record as stored, and whether the archive is laid out so
// plainly that the stored offsets can be taken as they are. Every length is checked
// against the file; a directory that cannot be found or is damaged is a failure naming
// the archive.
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
  std::string_view record;  // the whole central header, name and extra field included
  // The record holds a ZIP64 extra field, or a field that defers to one.
  bool zip64 = false;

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

  // True for an archive on one disk, without ZIP64 records, whose directory ends where
  // the end record starts and lists as many entries as the end record counts: then
  // every offset it stores is an offset in the file, whatever comes before the first
  // member.
  bool plain() const { return plain_; }
  // Where the directory starts, as the end record says.
  off_t offset() const { return offset_; }

  // The last bytes of the archive, read to find the end record; `tailOffset()` is where
  // they start in the file.
  const std::vector<unsigned char>& tail() const { return tail_; }
  off_t tailOffset() const { return tailOffset_; }

 private:
  bool plainEnd(std::size_t at) const;

  std::vector<unsigned char> tail_;
  off_t tailOffset_ = 0;
  std::vector<unsigned char> bytes_;
  std::vector<ZipEntry> entries_;
  off_t offset_ = 0;
  bool plain_ = false;
};

// Lists the members of `archive` in the order of its central directory, numbered from
// 0, each regular, encrypted or not as its entry says. On failure `members` is empty.
Status listZipMembers(const ArchiveFile& archive, std::vector<ListedMember>* members);

// Where the data of `entry` starts: after its local header, whose name and extra
// field lengths may differ from the central ones. The data must lie inside the file.
Status zipDataOffset(const ArchiveFile& archive, const ZipEntry& entry, off_t* offset);

}  // namespace korvane

#endif  // KORVANE_PLATFORM_EXTRACT_FORMATS_ZIP_DIRECTORY_H_
