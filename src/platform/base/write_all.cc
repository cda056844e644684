/*
 * Repeats write() until all bytes are out, resuming after short or interrupted writes.
 */
#include "platform/base/write_all.h"

#include <unistd.h>

#include <cerrno>

namespace korvane {

int writeAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    // No progress and no errno: without this the loop might never end.
    if (n == 0) return EIO;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return 0;
}

}  // namespace korvane
