#include "platform/base/open_for_writing.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace korvane {
namespace {

// Another program may put a link back between the removal and the open; after a few
// rounds the open fails rather than follow it.
constexpr int kAttempts = 3;

}  // namespace

int openForWritingReplacingLink(const char* path, int flags) {
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    int fd;
    do {
      fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC | flags,
                  0666);
    } while (fd < 0 && errno == EINTR);
    if (fd >= 0 || errno != ELOOP) return fd;
    if (::unlink(path) != 0 && errno != ENOENT) return -1;
  }
  errno = ELOOP;
  return -1;
}

}  // namespace korvane
