/*
 * Serves packed bytes from one block buffer, refilled only once drained, so next() and read() can
 * be mixed.
 */
#include "platform/extract/formats/packed_input.h"

#include <algorithm>

#include "platform/extract/formats/archive_bytes.h"

namespace korvane {

bool PackedInput::refill() {
  if (left_ == 0 || !failure_.ok()) return false;
  // 40000 bytes come as 16384, 16384 and 7232.
  std::size_t n = std::min<std::size_t>(block_.size(), left_);
  failure_ = readArchiveAt(archive_, offset_, block_.data(), n);
  // at_ still equals end_, so nothing of a failed block is handed out.
  if (!failure_.ok()) return false;
  offset_ += static_cast<off_t>(n);
  left_ -= static_cast<std::uint32_t>(n);
  at_ = block_.data();
  end_ = block_.data() + n;
  return true;
}

std::size_t PackedInput::read(unsigned char* out, std::size_t size) {
  std::size_t done = 0;
  while (done < size && (at_ != end_ || refill())) {
    std::size_t n = std::min<std::size_t>(size - done, end_ - at_);
    std::copy(at_, at_ + n, out + done);
    at_ += n;
    done += n;
  }
  // Bytes copied before a failed refill still count.
  return done;
}

}  // namespace korvane
