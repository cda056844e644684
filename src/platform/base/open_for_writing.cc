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

Status openNewForWriting(const char* path, int flags, FailureWording wording,
                         UniqueFd* fd) {
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    struct stat st;
    if (::lstat(path, &st) == 0) {
      if (S_ISDIR(st.st_mode)) return Status::FromErrno(wording, EISDIR);
      if (::unlink(path) != 0 && errno != ENOENT)
        return Status::FromErrno(wording, errno);
    }
    int opened;
    do {
      opened = ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | flags,
                      0666);
    } while (opened < 0 && errno == EINTR);
    if (opened >= 0) {
      fd->reset(opened);
      return Status::Ok();
    }
    if (errno != EEXIST) return Status::FromErrno(wording, errno);
  }
  return Status::FromErrno(wording, EEXIST);
}

}  // namespace korvane
