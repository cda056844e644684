// SmallThread is a thread that asks little of the system: a small stack of its own
// instead of the default 8 MiB, and every signal that can be held blocked, so that
// signals reach the main thread. Starting one says false when the system cannot make
// it (no memory, no address space, a process limit), so that the caller goes on with
// fewer threads or none instead of ending. The first start also bounds the malloc
// arenas the threads of the process bring, each of which reserves 64 MiB of address
// space. Going away joins the thread; its body must have been told to end.
#ifndef KORVANE_PLATFORM_BASE_SMALL_THREAD_H_
#define KORVANE_PLATFORM_BASE_SMALL_THREAD_H_

#include <pthread.h>

#include <cstddef>
#include <functional>
#include <memory>

namespace korvane {

class SmallThread {
 public:
  // Enough for the archive readers and the clock: their buffers live on the heap.
  static constexpr std::size_t kStackSize = 512 * 1024;
  // The main thread's arena and a few more for the workers to share.
  static constexpr int kMaxArenas = 4;

  SmallThread() = default;
  ~SmallThread() { join(); }
  SmallThread(SmallThread&& other) noexcept;
  SmallThread& operator=(SmallThread&&) = delete;
  SmallThread(const SmallThread&) = delete;
  SmallThread& operator=(const SmallThread&) = delete;

  // Runs `body` on a new thread; false, with nothing started, when none can be made.
  bool start(std::function<void()> body);
  // Waits for the body to return; nothing when no thread was started.
  void join();

 private:
  static void* runBody(void* body);

  std::unique_ptr<std::function<void()>> body_;
  pthread_t thread_{};
  bool started_ = false;
};

}  // namespace korvane

#endif  // KORVANE_PLATFORM_BASE_SMALL_THREAD_H_
