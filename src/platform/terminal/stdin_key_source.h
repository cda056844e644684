// StdinKeySource is the keyboard on Linux: keys read from standard input (or another
// descriptor) without ever waiting. On a terminal an escape sequence (a cursor or
// function key, Alt with a key) is one extended key; from a pipe or a file every byte
// is a key, and after the end of the input no key is ever waiting again. A descriptor
// that is closed or fails gives no keys; nothing is reported. Polls are for the main
// thread. Unless a clock is injected, the first poll that finds nothing starts a thread
// of its own that keeps a copy of the monotonic clock fresh; it blocks every signal
// and runs until the process ends. Where no thread can be made, the polls read the
// clock themselves.
#ifndef KORVANE_PLATFORM_TERMINAL_STDIN_KEY_SOURCE_H_
#define KORVANE_PLATFORM_TERMINAL_STDIN_KEY_SOURCE_H_

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "platform/key_source.h"

namespace korvane {

class StdinKeySource : public KeySource {
 public:
  // Nanoseconds on a monotonic clock; only differences count.
  using Clock = std::int64_t (*)();

  // After a look that found nothing, polls within this time return 0 without a system
  // call, since a poll runs for every byte of every description.
  static constexpr std::int64_t kQuietNanoseconds = 1'000'000;

  // The descriptor stays open and owned by the caller. Whether it is a terminal is
  // decided here, once. Without a clock the source reads a copy of the monotonic clock
  // that a thread keeps fresh, for the cost of a memory load.
  explicit StdinKeySource(int fd = 0, Clock clock = nullptr);

  StdinKeySource(const StdinKeySource&) = delete;
  StdinKeySource& operator=(const StdinKeySource&) = delete;

  int pollKey() override;
  int pollKeys(std::size_t polls) override;

 private:
  enum class Kind { kTerminal, kStream };

  // Reads what is waiting into the buffer; false when nothing was read.
  bool look();
  int takeKey();
  // Consumes the rest of an escape sequence whose ESC was just taken.
  void skipEscapeSequence();

  static std::int64_t readMonotonicClock();
  // The kept copy of the monotonic clock, started on first use; null when no thread
  // could be made to keep it.
  static const std::atomic<std::int64_t>* tickingClock();
  std::int64_t now() {
    if (clock_ != nullptr) return clock_();
    if (!clockLookedFor_) {
      tickingNow_ = tickingClock();
      clockLookedFor_ = true;
    }
    if (tickingNow_ == nullptr) return readMonotonicClock();
    return tickingNow_->load(std::memory_order_relaxed);
  }

  const int fd_;
  const Clock clock_;
  const std::atomic<std::int64_t>* tickingNow_ = nullptr;
  bool clockLookedFor_ = false;
  Kind kind_ = Kind::kStream;
  bool ended_ = false;
  bool quiet_ = false;
  std::int64_t quietSince_ = 0;
  // The bytes of the last read not yet taken: next_ up to end_. A read happens only
  // once all are taken, so the rest of the buffer is what came with the same read.
  unsigned char buffer_[4096];
  std::size_t next_ = 0;
  std::size_t end_ = 0;
};

}  // namespace korvane

#endif  // KORVANE_PLATFORM_TERMINAL_STDIN_KEY_SOURCE_H_
