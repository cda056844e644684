/*
 * Asks waitid whether the child has ended, sleeps until its pidfd turns readable or the time runs
 * out, then asks again; waitid's answer alone decides.
 */
#include "platform/base/await_exit.h"

#include <poll.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <thread>

#include "platform/base/unique_fd.h"

namespace korvane {
namespace {

constexpr std::chrono::milliseconds kLongestPollStep{16};

}  // namespace

bool awaitExit(pid_t pid, std::chrono::milliseconds timeLimit) {
  auto deadline = std::chrono::steady_clock::now() + timeLimit;
  UniqueFd pidfd(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
  std::chrono::milliseconds step{1};
  for (;;) {
    siginfo_t info = {};
    // With WNOHANG waitid also returns 0 while the child still runs, leaving si_pid at 0, hence
    // the second test.
    if (::waitid(P_PID, pid, &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
        info.si_pid == pid) {
      return true;
    }
    // Rounded up: 0.3 ms left becomes a wait of 1 ms, where truncation to 0 would give up early.
    auto left = std::chrono::ceil<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    if (pidfd.valid()) {
      struct pollfd ready = {pidfd.get(), POLLIN, 0};
      ::poll(&ready, 1, static_cast<int>(std::min<long long>(left.count(), 1 << 30)));
    } else {  // a kernel without pidfd: look again after a short, growing pause
      std::this_thread::sleep_for(std::min(step, left));
      step = std::min(step * 2, kLongestPollStep);
    }
  }
}

}  // namespace korvane
