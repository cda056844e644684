/*
 * Runs a heap-allocated function on a pthread. The thread gets the function's address, which stays
 * the same when the SmallThread is moved. While started_ is set a join is still owed, and a move
 * hands that duty over, so the moved-from object's destructor does not wait. The function is freed
 * only after the thread has ended.
 */
#include "platform/base/small_thread.h"

#include <malloc.h>

#include <mutex>
#include <new>
#include <utility>

#include "platform/base/blocked_signals.h"

namespace korvane {

namespace {

// The sanitizers' frames are several times larger than the plain build's.
#if defined(__SANITIZE_ADDRESS__)
constexpr std::size_t kStackFactor = 8;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr std::size_t kStackFactor = 8;
#else
constexpr std::size_t kStackFactor = 1;
#endif
#else
constexpr std::size_t kStackFactor = 1;
#endif

void boundArenas() {
  static std::once_flag once;
  std::call_once(once, [] { mallopt(M_ARENA_MAX, SmallThread::kMaxArenas); });
}

}  // namespace

SmallThread::SmallThread(SmallThread&& other) noexcept
    : body_(std::move(other.body_)),
      thread_(other.thread_),
      started_(std::exchange(other.started_, false)) {}

bool SmallThread::start(std::function<void()> body) {
  if (started_) return false;
  // The limit has to stand before the new thread can allocate and bring an arena.
  boundArenas();
  try {
    body_ = std::make_unique<std::function<void()>>(std::move(body));
  } catch (const std::bad_alloc&) {
    return false;
  }
  pthread_attr_t attributes;
  if (pthread_attr_init(&attributes) != 0) return false;
  // A factor of 8 turns 512 KiB into 4 MiB.
  pthread_attr_setstacksize(&attributes, kStackSize * kStackFactor);
  int made;
  {
    BlockedSignals blocked;  // a new thread starts with the mask of the one making it
    made = pthread_create(&thread_, &attributes, runBody, body_.get());
  }
  pthread_attr_destroy(&attributes);
  if (made != 0) {
    body_.reset();
    return false;
  }
  started_ = true;
  return true;
}

void SmallThread::join() {
  if (!started_) return;
  pthread_join(thread_, nullptr);
  started_ = false;
  body_.reset();
}

void* SmallThread::runBody(void* body) {
  (*static_cast<std::function<void()>*>(body))();
  return nullptr;
}

}  // namespace korvane
