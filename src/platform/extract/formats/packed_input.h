// PackedInput hands a decoder the packed data of one member byte by byte, read from
// the archive in blocks and never past the member's end. A read that fails ends the
// data as well; the failure says why.
#ifndef KORVANE_PLATFORM_EXTRACT_FORMATS_PACKED_INPUT_H_
#define KORVANE_PLATFORM_EXTRACT_FORMATS_PACKED_INPUT_H_

#include <sys/types.h>

#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/base/status.h"
#include "platform/extract/members/member_extractor.h"

namespace korvane {

class PackedInput {
 public:
  // `archive` must outlive the input; the data must lie inside the file.
  PackedInput(const ArchiveFile& archive, off_t offset, std::uint32_t size)
      : archive_(archive), offset_(offset), left_(size) {}
  PackedInput(const PackedInput&) = delete;
  PackedInput& operator=(const PackedInput&) = delete;

  // The next byte, or -1 once the data is used up or could not be read.
  int next() {
    if (at_ == end_ && !refill()) return -1;
    return *at_++;
  }
  // Up to `size` bytes into `out`; fewer only at the end of the data.
  std::size_t read(unsigned char* out, std::size_t size);
  const Status& failure() const { return failure_; }

 private:
  bool refill();

  const ArchiveFile& archive_;
  off_t offset_;        // of the next block
  std::uint32_t left_;  // bytes not yet read from the archive
  Status failure_;
  std::array<unsigned char, 16 * 1024> block_;
  const unsigned char* at_ = block_.data();
  const unsigned char* end_ = block_.data();
};

}  // namespace korvane

#endif  // KORVANE_PLATFORM_EXTRACT_FORMATS_PACKED_INPUT_H_
