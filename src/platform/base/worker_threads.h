// WorkerThreads runs tasks on a few threads of its own, the oldest task first. The
// threads hold every signal that can be held, so that signals reach the main thread,
// whose handlers end the process at once, and have small stacks. Where the system
// cannot make as many threads as asked (short of memory, or of processes), it works
// with those it could make, perhaps none: count() says how many. A sleeping worker is
// woken only for a task that no awake worker will come to, so a task may run for as
// long as it likes (a loop of its own) without keeping the others waiting. Going away,
// it drops the tasks still waiting, lets the workers finish the ones at hand, and
// joins them.
#ifndef KORVANE_PLATFORM_BASE_WORKER_THREADS_H_
#define KORVANE_PLATFORM_BASE_WORKER_THREADS_H_

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <vector>

#include "platform/base/small_thread.h"

namespace korvane {

class WorkerThreads {
 public:
  // A task is told which worker runs it (from 0, below the count made), for state of
  // its own.
  using Task = std::function<void(std::size_t worker)>;

  explicit WorkerThreads(std::size_t count);
  ~WorkerThreads();
  WorkerThreads(const WorkerThreads&) = delete;
  WorkerThreads& operator=(const WorkerThreads&) = delete;

  // The threads running; a task posted when there are none is never run.
  std::size_t count() const { return threads_.size(); }

  void post(Task task);

 private:
  void run(std::size_t worker);

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Task> tasks_;
  std::size_t sleeping_ = 0;  // workers waiting for a task, not yet called
  std::size_t called_ = 0;    // wake-ups sent and not yet taken
  std::size_t running_ = 0;   // workers at a task
  bool stopping_ = false;
  std::vector<SmallThread> threads_;
};

}  // namespace korvane

#endif  // KORVANE_PLATFORM_BASE_WORKER_THREADS_H_
