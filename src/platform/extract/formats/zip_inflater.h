// ZipInflater takes the wanted members of a plainly laid out ZIP straight from the bytes
// its central directory and local headers give: stored or deflated (zlib), each checked
// against the size and CRC-32 its directory entry records, chosen by the same rule and
// in the same order as a pass over the archive would choose them. It does only what it
// can be sure of: an archive with anything else about it (another method, encryption,
// ZIP64, a name that is not plain ASCII, a member too large to hold, bytes that do not
// inflate to what the directory says) is left alone, untouched, for the reader that
// handles every case and tells why one fails.
#ifndef KORVANE_PLATFORM_EXTRACT_FORMATS_ZIP_INFLATER_H_
#define KORVANE_PLATFORM_EXTRACT_FORMATS_ZIP_INFLATER_H_

#include <zlib.h>

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/base/status.h"
#include "platform/extract/formats/zip_directory.h"
#include "platform/extract/members/member_extractor.h"

namespace korvane {

class ZipInflater {
 public:
  ZipInflater();
  ~ZipInflater();
  ZipInflater(const ZipInflater&) = delete;
  ZipInflater& operator=(const ZipInflater&) = delete;

  // Extracts the open requests from `archive`, whose directory `directory` holds, into
  // `target`, as the pass would: the result it would return. Nothing when the archive
  // is not one this takes whole; then no request and nothing in `target` was touched.
  std::optional<Status> extract(const ArchiveFile& archive, const ZipDirectory& directory,
                                std::span<MemberRequest> requests,
                                TargetDirectory& target);

 private:
  // The data of `entry`, inflated and checked; false when it is not as its entry says.
  bool inflateMember(const ArchiveFile& archive, const ZipDirectory& directory,
                     const ZipEntry& entry, std::string* data);

  z_stream stream_{};
  bool ready_ = false;
  std::vector<unsigned char> packed_;  // kept between members
};

}  // namespace korvane

#endif  // KORVANE_PLATFORM_EXTRACT_FORMATS_ZIP_INFLATER_H_
