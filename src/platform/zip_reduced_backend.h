// ZipReducedBackend decodes the ZIP members that PKZIP 0.9 packed with Reduce (methods 2
// to 5), which libarchive and the outside tools lack. It reads the central directory
// itself, every offset and length checked against the file, picks the member for each
// open request by the usual rule and writes it when its CRC-32 matches. A member packed
// any other way stays open for the next extractor; a damaged or encrypted Reduced one
// is settled unwritten, with the failure returned.
#ifndef KORVANE_PLATFORM_ZIP_REDUCED_BACKEND_H_
#define KORVANE_PLATFORM_ZIP_REDUCED_BACKEND_H_

#include <span>

#include "platform/extraction_backend.h"

namespace korvane {

class ZipReducedBackend : public ExtractionBackend {
 public:
  Status extract(const ArchiveFile& archive, std::span<MemberRequest> requests,
                 TargetDirectory& target) override;
};

}  // namespace korvane

#endif  // KORVANE_PLATFORM_ZIP_REDUCED_BACKEND_H_
