/*
 * Runs small tasks on a WorkerThreads pool and checks their order, their signal mask, that they
 * can all be busy at once, and what destroying the pool waits for. Tasks report back through
 * promises, and the test thread waits on the matching futures before it looks at what they wrote.
 */
#include "platform/base/worker_threads.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <atomic>
#include <future>
#include <memory>
#include <thread>
#include <vector>

namespace korvane {
namespace {

TEST(WorkerThreadsTest, OneWorkerRunsTheTasksInTheOrderPosted) {
  std::vector<int> order;
  std::promise<void> last;
  {
    WorkerThreads workers(1);
    for (int i = 0; i < 5; ++i) {
      workers.post([&, i](std::size_t worker) {
        EXPECT_EQ(worker, 0u);
        order.push_back(i);
        if (i == 4) last.set_value();
      });
    }
    // Destroying the pool drops tasks still queued, so the last one must have run before the block
    // ends.
    last.get_future().wait();
  }
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));
}

TEST(WorkerThreadsTest, WorkersHoldTheSignalsThatGoToTheMainThread) {
  WorkerThreads workers(2);
  std::promise<sigset_t> mask;
  workers.post([&](std::size_t) {
    sigset_t current;
    // With a null new set the first argument is ignored, and the call only reads the worker's own
    // mask.
    pthread_sigmask(SIG_SETMASK, nullptr, &current);
    mask.set_value(current);
  });
  sigset_t seen = mask.get_future().get();
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGTSTP, SIGCONT, SIGCHLD, SIGPIPE}) {
    EXPECT_EQ(sigismember(&seen, sig), 1) << sig;
  }
  EXPECT_EQ(sigismember(&seen, SIGSEGV), 0);
  // The thread that made them keeps its own mask.
  sigset_t mine;
  pthread_sigmask(SIG_SETMASK, nullptr, &mine);
  EXPECT_EQ(sigismember(&mine, SIGINT), 0);
}

// A task may run as long as it likes: every worker comes to a task of its own while
// the others are busy, however quickly they are posted.
TEST(WorkerThreadsTest, EveryWorkerComesToATaskWhileTheOthersAreBusy) {
  for (std::size_t count : {2, 5, 16}) {
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::vector<std::promise<void>> started(count);
    // Declared after the promises its tasks refer to, so it is destroyed, and its threads are
    // done, before they are.
    WorkerThreads workers(count);
    ASSERT_EQ(workers.count(), count);
    for (std::size_t i = 0; i < count; ++i) {
      workers.post([&, i](std::size_t) {
        started[i].set_value();
        released.wait();
      });
    }
    // One deadline for the whole round: 16 stuck workers cost 5 seconds, not 80.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    for (std::size_t i = 0; i < count; ++i) {
      EXPECT_EQ(started[i].get_future().wait_until(deadline), std::future_status::ready)
          << count << " " << i;
    }
    release.set_value();
  }
}

TEST(WorkerThreadsTest, GoingAwayWaitsForTheTaskAtHandOnly) {
  std::atomic<bool> finished{false};
  std::promise<void> started;
  std::promise<void> release;
  auto workers = std::make_unique<WorkerThreads>(1);
  workers->post([&](std::size_t) {
    started.set_value();
    release.get_future().wait();
    finished = true;
  });
  // Were these run, going away would take a minute.
  for (int i = 0; i < 60; ++i) {
    workers->post(
        [](std::size_t) { std::this_thread::sleep_for(std::chrono::seconds(1)); });
  }
  // The first task must be running, not queued, or the reset could drop it and `finished` would
  // stay false.
  started.get_future().wait();
  std::future<void> gone = std::async(std::launch::async, [&] { workers.reset(); });
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  release.set_value();
  gone.wait();
  EXPECT_TRUE(finished);
}

}  // namespace
}  // namespace korvane
