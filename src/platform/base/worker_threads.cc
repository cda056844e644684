#include "platform/base/worker_threads.h"

#include <new>
#include <utility>

namespace korvane {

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
  bool wake = false;
  {
    std::lock_guard lock(mutex_);
    tasks_.push_back(std::move(task));
    // Awake and free: a worker that will look at the tasks before it sleeps again.
    std::size_t free = threads_.size() - sleeping_ - running_;
    if (tasks_.size() > free && sleeping_ > 0) {
      --sleeping_;
      ++called_;
      wake = true;
    }
  }
  if (wake) wake_.notify_one();
}

void WorkerThreads::run(std::size_t worker) {
  std::unique_lock lock(mutex_);
  while (!stopping_) {
    if (tasks_.empty()) {
      ++sleeping_;
      wake_.wait(lock, [this] { return stopping_ || called_ > 0; });
      if (called_ > 0) {
        --called_;  // whoever called took this worker off the sleeping
      } else {
        --sleeping_;
      }
      continue;
    }
    Task task = std::move(tasks_.front());
    tasks_.pop_front();
    ++running_;
    lock.unlock();
    task(worker);
    task = nullptr;
    lock.lock();
    --running_;
  }
}

}  // namespace korvane
