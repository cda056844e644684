// LzhHeaderReader walks the member headers of an LZH archive inside the process, from
// the start of the file, skipping the data: for each member its stored name (folders
// joined by '/') and the Unix mode, where the header carries one. Headers of levels 0,
// 1 and 2 are read, every length checked against the file; the checksums are left to
// whoever decodes. A damaged header, one of level 3 or a layout this reader does not
// know (a self-extracting stub) ends the walk with a failure naming the archive.
#ifndef KORVANE_PLATFORM_EXTRACT_FORMATS_LZH_HEADER_READER_H_
#define KORVANE_PLATFORM_EXTRACT_FORMATS_LZH_HEADER_READER_H_

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/base/status.h"
#include "platform/extract/members/listed_member.h"
#include "platform/extract/members/member_extractor.h"

namespace korvane {

struct LzhMember {
  std::string name;     // '\' and the 0xFF separator of LHa for UNIX written as '/'
  bool folder = false;  // the method "-lhd-": a folder, whatever the mode says
  bool hasUnixMode = false;
  std::uint16_t unixMode = 0;

  // The file type of the stored Unix mode (S_IFREG, S_IFIFO, ...), or 0 when the
  // header carries no mode or the mode no type.
  unsigned unixFileType() const;
  // False for a folder, and for a mode that marks a FIFO, link, socket or device.
  bool regular() const;
};

class LzhHeaderReader {
 public:
  // `archive` must outlive the reader.
  explicit LzhHeaderReader(const ArchiveFile& archive) : archive_(archive) {}

  // Reads the next header into `member`. False at the end of the archive, and at a
  // header that cannot be read, which failure() then names.
  bool next(LzhMember* member);
  const Status& failure() const { return failure_; }

 private:
  // Points `*bytes` at `size` bytes of the file at `offset`, valid until the next
  // call, reading a window of the file when they are not at hand.
  Status view(off_t offset, std::size_t size, const unsigned char** bytes);
  Status readHeader(LzhMember* member, bool* end);
  Status readLevel0(std::size_t headerSize, LzhMember* member);
  Status readLevel1(std::size_t headerSize, LzhMember* member);
  Status readLevel2(std::size_t headerSize, LzhMember* member);
  // Reads the chain of extended headers that starts at `offset` with one of
  // `firstSize` bytes, none past `limit`.
  Status readExtendedHeaders(off_t offset, std::size_t firstSize, off_t limit,
                             LzhMember* member);
  Status damaged(std::string_view why) const;

  const ArchiveFile& archive_;
  off_t at_ = 0;  // the next header
  bool ended_ = false;
  Status failure_;
  std::vector<unsigned char> window_;
  off_t windowStart_ = 0;
};

// Lists the members of `archive` in archive order, numbered from 0, each regular or not
// as its header says. On failure `members` holds those before the header that could
// not be read.
Status listLzhMembers(const ArchiveFile& archive, std::vector<ListedMember>* members);

}  // namespace korvane

#endif  // KORVANE_PLATFORM_EXTRACT_FORMATS_LZH_HEADER_READER_H_
