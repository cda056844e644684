// LibarchiveReader reads ZIP or LZH archives inside the process through libarchive:
// one pass over the member headers in archive order, the data of unwanted members
// skipped, stopping as soon as every wanted member is decided. Of a plainly laid out
// ZIP libarchive sees only the members whose names are wanted, picked by the central
// directory, so that nothing else of the archive is read. A member whose method
// libarchive lacks (Shrink, Reduce, Implode, old LHA methods) stays open for the next
// extractor, with its stored name; an encrypted one is settled unwritten. A member
// whose stored Unix mode marks a FIFO, folder, link, socket or device is passed over
// even where libarchive presents it as a regular file. A failure carries libarchive's
// reason, or the system's.
#ifndef KORVANE_PLATFORM_EXTRACT_FORMATS_LIBARCHIVE_READER_H_
#define KORVANE_PLATFORM_EXTRACT_FORMATS_LIBARCHIVE_READER_H_

#include <span>
#include <vector>

#include "platform/extract/formats/zip_directory.h"
#include "platform/extract/formats/zip_excerpt.h"
#include "platform/extract/formats/zip_inflater.h"
#include "platform/extract/members/member_extractor.h"

namespace korvane {

class LibarchiveReader : public MemberExtractor {
 public:
  enum class Format { kZip, kLha };

  explicit LibarchiveReader(Format format);

  Status extract(const ArchiveFile& archive, std::span<MemberRequest> requests,
                 TargetDirectory& target) override;

 private:
  Format format_;
  std::vector<char> buffer_;   // one block of decoded data, kept between archives
  ZipDirectory zipDirectory_;  // of the ZIP being read; kept likewise
  ZipExcerpt zipExcerpt_;
  ZipInflater zipInflater_;  // the plain stored and deflated members, without libarchive
};

}  // namespace korvane

#endif  // KORVANE_PLATFORM_EXTRACT_FORMATS_LIBARCHIVE_READER_H_
