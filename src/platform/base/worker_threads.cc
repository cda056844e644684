#include "platform/base/worker_threads.h"

#include <new>
#include <utility>

namespace korvane {

namespace {

// A worker is woken for a task that finds none waiting before it, and one more for
// every few that pile up: quick tasks are then done in turn by a worker that is awake
// anyway, instead of costing a wake-up each, while slow ones (a cold cache) spread
// over more workers as they wait.
constexpr std::size_t kTasksPerWake = 4;

}  // namespace

WorkerThreads::WorkerThreads(std::size_t count) {
  try {
    threads_.reserve(count);
  } catch (const std::bad_alloc&) {
    return;  // no room even to keep them: none
  }
  for (std::size_t worker = 0; worker < count; ++worker) {
    threads_.emplace_back();
    if (!threads_.back().start([this, worker] { run(worker); })) {
      threads_.pop_back();
      return;
    }
  }
}

WorkerThreads::~WorkerThreads() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    tasks_.clear();
  }
  wake_.notify_all();
  for (SmallThread& thread : threads_) thread.join();
}

void WorkerThreads::post(Task task) {
  bool wake;
  {
    std::lock_guard lock(mutex_);
    tasks_.push_back(std::move(task));
    wake = tasks_.size() % kTasksPerWake == 1;
  }
  if (wake) wake_.notify_one();
}

void WorkerThreads::run(std::size_t worker) {
  for (;;) {
    Task task;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !tasks_.empty(); });
      if (stopping_) return;
      task = std::move(tasks_.front());
      tasks_.pop_front();
    }
    task(worker);
  }
}

}  // namespace korvane
