/*
 * Forks a child that tries to lock the file, reports the result as one byte through a pipe, and
 * waits on a second pipe for release.
 */
#include "support/lock_holder.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

namespace korvane {

LockHolder::LockHolder(const std::string& path) {
  int ready[2];
  int release[2];
  if (::pipe2(ready, O_CLOEXEC) != 0) return;
  if (::pipe2(release, O_CLOEXEC) != 0) {
    ::close(ready[0]);
    ::close(ready[1]);
    return;
  }
  std::fflush(nullptr);
  child_ = ::fork();
  if (child_ == 0) {
    ::close(ready[0]);
    ::close(release[1]);
    int fd = ::open(path.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
    struct flock lock = {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    char taken = fd >= 0 && ::fcntl(fd, F_OFD_SETLK, &lock) == 0 ? 'y' : 'n';
    if (::write(ready[1], &taken, 1) != 1) ::_exit(1);
    char ignored;
    // Nothing is written to this pipe; read returns 0 once the last write end closes, hence the
    // child closed its own copy.
    while (::read(release[0], &ignored, 1) > 0) {
    }
    ::_exit(0);
  }
  ::close(ready[1]);
  ::close(release[0]);
  release_ = release[1];
  char taken = 'n';
  holding_ = child_ > 0 && ::read(ready[0], &taken, 1) == 1 && taken == 'y';
  ::close(ready[0]);
}

LockHolder::~LockHolder() {
  // Closing comes first: the child ends only on that end of file, so waiting before it would block
  // for ever.
  if (release_ >= 0) ::close(release_);
  if (child_ > 0) ::waitpid(child_, nullptr, 0);
}

}  // namespace korvane
