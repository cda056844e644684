// Writing to a pipe whose reader has gone raises SIGPIPE, which would end the process
// in the middle of its work. While a SigpipeGuard lives SIGPIPE is blocked for the
// calling thread, and one that the guarded writes caused is taken off again, so a
// failed write is only a failure (EPIPE). No process-wide disposition changes, so
// programs started later get the usual one.
#ifndef KORVANE_PLATFORM_BASE_SIGPIPE_GUARD_H_
#define KORVANE_PLATFORM_BASE_SIGPIPE_GUARD_H_

#include <pthread.h>
#include <signal.h>
#include <time.h>

#include <cerrno>

namespace korvane {

class SigpipeGuard {
 public:
  SigpipeGuard() {
    sigemptyset(&pipeSet_);
    sigaddset(&pipeSet_, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSet_, &previousMask_);
    sigset_t pending;
    sigpending(&pending);
    alreadyPending_ = sigismember(&pending, SIGPIPE) == 1;
  }
  ~SigpipeGuard() {
    if (raised_ && !alreadyPending_) {
      const timespec zero{};
      while (sigtimedwait(&pipeSet_, nullptr, &zero) < 0 && errno == EINTR) {
      }
    }
    pthread_sigmask(SIG_SETMASK, &previousMask_, nullptr);
  }
  SigpipeGuard(const SigpipeGuard&) = delete;
  SigpipeGuard& operator=(const SigpipeGuard&) = delete;

  // A guarded write failed with EPIPE: the SIGPIPE it raised is taken off.
  void noteBrokenPipe() { raised_ = true; }

 private:
  sigset_t pipeSet_;
  sigset_t previousMask_;
  bool alreadyPending_ = false;
  bool raised_ = false;
};

}  // namespace korvane

#endif  // KORVANE_PLATFORM_BASE_SIGPIPE_GUARD_H_
