#include "platform/base/copy_bytes.h"

#include <unistd.h>

#include <cerrno>
#include <string_view>

#include "platform/base/write_all.h"
#include "platform/vocabulary/listing_text.h"

namespace korvane {

CopyOutcome copyBytes(int from, int to, bool stopAtCtrlZ, std::span<char> buffer) {
  for (;;) {
    ssize_t got = ::read(from, buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return {CopyOutcome::Failed::kReading, errno};
    if (got == 0) return {};
    auto size = static_cast<std::size_t>(got);
    if (stopAtCtrlZ) size = textEnd(std::string_view(buffer.data(), size));
    if (int err = writeAll(to, buffer.data(), size); err != 0) {
      return {CopyOutcome::Failed::kWriting, err};
    }
    if (size < static_cast<std::size_t>(got)) {
      // The bytes read past the Ctrl-Z are given back.
      if (::lseek(from, static_cast<off_t>(size) - got, SEEK_CUR) < 0) {
        return {CopyOutcome::Failed::kReading, errno};
      }
      return {};
    }
  }
}

}  // namespace korvane
