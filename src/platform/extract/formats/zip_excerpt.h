// ZipExcerpt shows libarchive a ZIP archive as if it held only the members a caller
// picks: each one's local header, data and descriptor as the archive stores them, in
// the order of the archive, then a central directory of their own records and an end
// record. The members are read from the archive only when libarchive asks for them,
// in blocks that end where the member does, and not at all when the bytes its
// directory was read from hold them; so an archive costs its directory and the members
// wanted, whatever else it holds. A read that fails reaches libarchive as an error
// with the system's reason.
#ifndef KORVANE_PLATFORM_EXTRACT_FORMATS_ZIP_EXCERPT_H_
#define KORVANE_PLATFORM_EXTRACT_FORMATS_ZIP_EXCERPT_H_

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/base/status.h"
#include "platform/extract/formats/zip_directory.h"
#include "platform/extract/members/member_extractor.h"

struct archive;

namespace korvane {

class ZipExcerpt {
 public:
  using Pick = std::function<bool(const ZipEntry&)>;

  // Lays out the excerpt of the members of `directory`, read from `archive`, for which
  // `pick` is true. False, which is no failure, when the directory is not plain or two
  // entries share one local header: their offsets could not be taken as they are, and
  // the archive is read whole instead. The archive and the directory must stay as they
  // are while the excerpt is read.
  bool make(const ArchiveFile& archive, const ZipDirectory& directory, const Pick& pick);

  // Opens `a`, with its formats chosen, on the excerpt made last; what
  // archive_read_open1 returns.
  int open(struct archive* a);

 private:
  // One member's bytes: from its local header to the next one, or to the directory.
  struct Piece {
    off_t at = 0;    // in the excerpt
    off_t from = 0;  // in the archive
    off_t size = 0;
  };

  // The next bytes from position_ on, at `*data`; 0 at the end, -1 when the archive
  // could not be read, with the reason in readError_.
  ssize_t next(const void** data);
  ssize_t fromArchive(const Piece& piece, const void** data);

  static ssize_t readCallback(struct archive* a, void* self, const void** data);
  static std::int64_t seekCallback(struct archive* a, void* self, std::int64_t offset,
                                   int whence);
  static std::int64_t skipCallback(struct archive* a, void* self, std::int64_t request);

  const ArchiveFile* archive_ = nullptr;
  const ZipDirectory* directory_ = nullptr;
  std::vector<const ZipEntry*> byOffset_;  // kept between archives, as the rest
  std::vector<Piece> pieces_;
  std::vector<unsigned char> records_;  // the excerpt's directory and end record
  off_t recordsAt_ = 0;
  off_t size_ = 0;
  off_t position_ = 0;
  // The last block read from the archive, and where in the archive it starts.
  std::vector<unsigned char> block_;
  off_t blockFrom_ = 0;
  std::size_t blockSize_ = 0;
  Status readError_;  // of the last read from the archive
};

}  // namespace korvane

#endif  // KORVANE_PLATFORM_EXTRACT_FORMATS_ZIP_EXCERPT_H_
