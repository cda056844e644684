// While a BlockedSignals lives, no signal that can be held reaches this thread; the
// mask it found comes back when it goes. A step that a signal handler must see either
// not begun or whole (a tool started and noted, a directory made and noted) stands
// inside one. Faults (SIGSEGV, SIGBUS, SIGFPE, SIGILL) are left alone: held, they would
// end the process without their handlers.
#ifndef KORVANE_PLATFORM_BASE_BLOCKED_SIGNALS_H_
#define KORVANE_PLATFORM_BASE_BLOCKED_SIGNALS_H_

#include <pthread.h>
#include <signal.h>

namespace korvane {

class BlockedSignals {
 public:
  BlockedSignals() {
    sigset_t all;
    ::sigfillset(&all);
    for (int fault : {SIGSEGV, SIGBUS, SIGFPE, SIGILL}) ::sigdelset(&all, fault);
    ::pthread_sigmask(SIG_BLOCK, &all, &previous_);
  }
  ~BlockedSignals() { ::pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }
  BlockedSignals(const BlockedSignals&) = delete;
  BlockedSignals& operator=(const BlockedSignals&) = delete;

 private:
  sigset_t previous_;
};

}  // namespace korvane

#endif  // KORVANE_PLATFORM_BASE_BLOCKED_SIGNALS_H_
