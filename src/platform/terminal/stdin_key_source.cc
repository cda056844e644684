#include "platform/terminal/stdin_key_source.h"

#include <errno.h>
#include <poll.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/base/small_thread.h"

namespace korvane {

namespace {

constexpr unsigned char kEsc = 27;

std::int64_t readClock() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return std::int64_t{now.tv_sec} * 1'000'000'000 + now.tv_nsec;
}

// A copy of the monotonic clock that a poll reads for the cost of a memory load: even
// a clock read without a system call costs more than the rest of a poll, and a poll
// runs for every byte of every description. A thread of its own, with the signals that
// can be held blocked so that they stay with the main thread, refreshes it every tick;
// it is started by the first poll that finds nothing, so a run whose keyboard is a
// file or nothing never starts it. Where the system cannot make the thread, the polls
// read the clock themselves.
class TickingClock {
 public:
  static constexpr std::int64_t kTickNanoseconds = 200'000;

  TickingClock() : now_(readClock()) {
    ticking_ = thread_.start([this] { run(); });
  }
  ~TickingClock() {
    stop_.store(true);
    thread_.join();
  }
  TickingClock(const TickingClock&) = delete;
  TickingClock& operator=(const TickingClock&) = delete;

  // Never behind the real clock by more than a tick; null when nothing keeps it.
  const std::atomic<std::int64_t>* now() const { return ticking_ ? &now_ : nullptr; }

 private:
  void run() {
    while (!stop_.load(std::memory_order_relaxed)) {
      std::this_thread::sleep_for(std::chrono::nanoseconds(kTickNanoseconds));
      now_.store(readClock(), std::memory_order_relaxed);
    }
  }

  std::atomic<std::int64_t> now_;
  std::atomic<bool> stop_{false};
  bool ticking_ = false;
  SmallThread thread_;  // last: it goes first, while what it reads is still there
};

}  // namespace

std::int64_t StdinKeySource::readMonotonicClock() { return readClock(); }

const std::atomic<std::int64_t>* StdinKeySource::tickingClock() {
  static TickingClock clock;
  return clock.now();
}

StdinKeySource::StdinKeySource(int fd, Clock clock) : fd_(fd), clock_(clock) {
  struct stat status;
  if (fstat(fd, &status) != 0) {
    ended_ = true;
  } else if (isatty(fd) == 1) {
    kind_ = Kind::kTerminal;
  }
}

int StdinKeySource::pollKey() {
  if (next_ < end_) return takeKey();
  if (ended_) return 0;
  if (quiet_ && now() - quietSince_ < kQuietNanoseconds) return 0;
  if (!look()) {
    // At the end of the input no key will come again: no quiet time to keep.
    if (ended_) return 0;
    quiet_ = true;
    quietSince_ = now();
    return 0;
  }
  quiet_ = false;
  return takeKey();
}

int StdinKeySource::pollKeys(std::size_t polls) {
  for (; polls > 0; --polls) {
    // With no key read and none to look for (the input has ended, or it was found
    // empty so recently that a poll would not look), every poll left finds nothing.
    if (next_ >= end_ &&
        (ended_ || (quiet_ && now() - quietSince_ < kQuietNanoseconds))) {
      return 0;
    }
    if (pollKey() == kEscapeKey) return kEscapeKey;
  }
  return 0;
}

bool StdinKeySource::look() {
  // poll first even on a terminal in key mode: if the mode could not be set, a read
  // would wait for a whole line.
  pollfd waiting{fd_, POLLIN, 0};
  if (::poll(&waiting, 1, 0) <= 0) return false;
  if (waiting.revents & POLLNVAL) {
    ended_ = true;
    return false;
  }
  ssize_t count = ::read(fd_, buffer_, sizeof buffer_);
  if (count > 0) {
    next_ = 0;
    end_ = static_cast<std::size_t>(count);
    return true;
  }
  if (count == 0) {
    // A terminal in key mode reads 0 bytes whenever nothing waits; it has ended only
    // when it hung up.
    if (kind_ == Kind::kStream || (waiting.revents & POLLHUP)) ended_ = true;
    return false;
  }
  // A terminal read fails while the process is in an orphaned background group; it
  // may work again later. A pipe or a file that fails stays failed.
  if (kind_ == Kind::kStream && errno != EINTR && errno != EAGAIN &&
      errno != EWOULDBLOCK) {
    ended_ = true;
  }
  return false;
}

int StdinKeySource::takeKey() {
  unsigned char byte = buffer_[next_++];
  if (kind_ == Kind::kTerminal && byte == kEsc && next_ < end_) {
    skipEscapeSequence();
    return 0;
  }
  return byte;
}

void StdinKeySource::skipEscapeSequence() {
  unsigned char introducer = buffer_[next_++];
  if (introducer == 'O') {
    // SS3: one character names the key (F1-F4, cursor keys in application mode).
    if (next_ < end_) ++next_;
    return;
  }
  if (introducer != '[') return;  // Alt with one key
  // The Linux console writes F1-F5 as ESC [ [ A to ESC [ [ E.
  if (next_ + 1 < end_ && buffer_[next_] == '[') {
    next_ += 2;
    return;
  }
  // CSI: parameter and intermediate bytes (20h-3Fh), then one final byte (40h-7Eh).
  // Anything else ends a broken sequence and is left as the next key.
  while (next_ < end_) {
    unsigned char c = buffer_[next_];
    if (c < 0x20 || c > 0x7E) return;
    ++next_;
    if (c >= 0x40) return;
  }
}

}  // namespace korvane
