/*
 * Passes the unwritten remainder to write until none is left; a size of zero returns Ok without a
 * system call.
 */
#include "platform/base/write_all.h"

#include <unistd.h>

#include <cerrno>

namespace korvane {

Status writeAll(int fd, const char* data, std::size_t size, std::string_view path) {
  while (size > 0) {
    ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return Status::FromErrno("writing", path, errno);
    }
    // A return of zero sets no errno, so EIO is given as the reason; trying again could loop
    // forever.
    if (n == 0) return Status::FromErrno("writing", path, EIO);
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return Status::Ok();
}

}  // namespace korvane
