#include "platform/base/open_for_writing.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace korvane {
namespace {

// Another program may put a file back between the removal and the open; after a few
// rounds the open fails rather than write into it.
constexpr int kAttempts = 3;

}  // namespace

int openNewForWriting(const char* path, int flags) {
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    struct stat st;
    if (::lstat(path, &st) == 0) {
      if (S_ISDIR(st.st_mode)) {
        errno = EISDIR;
        return -1;
      }
      if (::unlink(path) != 0 && errno != ENOENT) return -1;
    }
    int fd;
    do {
      fd = ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | flags,
                  0666);
    } while (fd < 0 && errno == EINTR);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

}  // namespace korvane
