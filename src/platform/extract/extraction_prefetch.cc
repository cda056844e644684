#include "platform/extract/extraction_prefetch.h"

#include <algorithm>
#include <chrono>
#include <new>
#include <utility>

namespace korvane {

namespace {

// A reading not yet begun with fewer than this many before it is wanted soon: a worker
// is woken for it if none is free.
constexpr std::size_t kSoon = 4;
// Otherwise a sleeping worker is woken once this many wait with every awake one busy:
// it reads them in turn without sleeping in between, and while the readings are slow
// (a cold cache) another joins it for every one more begun.
constexpr std::size_t kBatch = 8;
// A reading under way when the caller comes to it is mostly nearly done: the caller
// looks again for this long before it sleeps until the worker tells it.
constexpr std::chrono::microseconds kMomentToWait{20};

// The lock is held for a few moves at a time: a thread that finds it taken tries again
// for a moment before it sleeps, which would cost both sides a system call.
constexpr int kTriesBeforeSleeping = 100;

void pause() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

void lockSoon(std::unique_lock<std::mutex>& lock) {
  for (int tries = 0; tries < kTriesBeforeSleeping; ++tries) {
    if (lock.try_lock()) return;
    pause();
  }
  lock.lock();
}

std::unique_lock<std::mutex> lockedSoon(std::mutex& mutex) {
  std::unique_lock lock(mutex, std::defer_lock);
  lockSoon(lock);
  return lock;
}

std::size_t keptBytes(const PrefetchedExtraction& reading) {
  std::size_t total = 0;
  for (const MemberRequest& request : reading.requests) {
    if (request.state != RequestState::kWritten) continue;
    if (const std::string* bytes = reading.members.find(request.wantedName)) {
      total += bytes->size();
    }
  }
  return total;
}

}  // namespace

ExtractionPrefetch::ExtractionPrefetch(std::size_t workers)
    : workers_(workers), ring_(workers > 0 ? kMaxJobs : 0) {}

ExtractionPrefetch::~ExtractionPrefetch() {
  {
    std::unique_lock lock = lockedSoon(mutex_);
    stopping_ = true;
  }
  for (Sleeper& sleeper : sleepers_) sleeper.wake.notify_all();
  threads_.reset();
}

void ExtractionPrefetch::begin(std::string_view key, Reading reading) {
  if (workers_ == 0) return;
  if (!threads_) {
    threads_.emplace(workers_);
    if (threads_->count() == 0) {
      // No thread to read ahead on: the main thread reads every archive itself.
      threads_.reset();
      workers_ = 0;
      return;
    }
    workers_ = threads_->count();
    sleepers_ = std::vector<Sleeper>(workers_);
    asleep_.reserve(workers_);
    for (std::size_t i = 0; i < workers_; ++i) {
      threads_->post([this](std::size_t worker) { work(worker); });
    }
  }
  std::size_t call;
  {
    std::unique_lock lock = lockedSoon(mutex_);
    if (end_ - first_ >= kMaxJobs || find(key)) return;
    Job& added = job(end_++);
    added.hash = std::hash<std::string_view>{}(key);
    added.key.assign(key);
    added.state = JobState::kWaiting;
    added.reading = std::move(reading);
    added.result.reset();
    call = callWorker();
  }
  wakeIf(call);
}

std::optional<std::uint64_t> ExtractionPrefetch::find(std::string_view key) {
  std::size_t hash = std::hash<std::string_view>{}(key);
  for (std::uint64_t number = first_; number < end_; ++number) {
    if (job(number).hash == hash && job(number).key == key) return number;
  }
  return std::nullopt;
}

void ExtractionPrefetch::dropBefore(std::uint64_t number) {
  for (; first_ < number; ++first_) {
    Job& passed = job(first_);
    passed.reading = nullptr;
    passed.result.reset();
  }
  unclaimed_ = std::max(unclaimed_, first_);
}

std::size_t ExtractionPrefetch::callWorker() {
  if (asleep_.empty() || unclaimed_ == end_) return kNobody;
  std::size_t awake = workers_ - asleep_.size();
  if (awake > reading_) return kNobody;  // one is free and looks before it sleeps
  bool soon = unclaimed_ - first_ < kSoon;
  bool many = end_ - unclaimed_ >= kBatch;
  if (!soon && !many) return kNobody;
  return callLastAsleep();
}

std::size_t ExtractionPrefetch::callLastAsleep() {
  std::size_t worker = asleep_.back();
  asleep_.pop_back();
  sleepers_[worker].called = true;
  return worker;
}

void ExtractionPrefetch::wakeIf(std::size_t worker) {
  if (worker != kNobody) sleepers_[worker].wake.notify_one();
}

void ExtractionPrefetch::waitUntilDone(std::unique_lock<std::mutex>& lock, Job& wanted) {
  std::size_t call = callWorker();
  lock.unlock();
  wakeIf(call);
  auto until = std::chrono::steady_clock::now() + kMomentToWait;
  for (unsigned spins = 1;
       wanted.state.load(std::memory_order_acquire) != JobState::kDone; ++spins) {
    if (spins % 64 == 0 && std::chrono::steady_clock::now() >= until) break;
    pause();
  }
  lockSoon(lock);
  finished_.wait(lock, [&] { return wanted.state == JobState::kDone; });
}

std::optional<PrefetchedExtraction> ExtractionPrefetch::take(std::string_view key) {
  if (workers_ == 0) return std::nullopt;
  std::unique_lock lock = lockedSoon(mutex_);
  std::optional<std::uint64_t> found = find(key);
  if (!found) return std::nullopt;
  // Those begun before it were passed over; a worker still at one of them finishes it
  // for nothing.
  dropBefore(*found);
  Job& wanted = job(*found);
  std::optional<PrefetchedExtraction> result;
  // One not begun is left to the caller, who reads it itself.
  if (wanted.state != JobState::kWaiting) {
    if (wanted.state == JobState::kReading) waitUntilDone(lock, wanted);
    result = std::move(wanted.result);
  }
  dropBefore(*found + 1);  // which forgets its reading and what is left of its result
  std::size_t call = callWorker();
  lock.unlock();
  wakeIf(call);
  return result;
}

void ExtractionPrefetch::waitForReadings() {
  std::unique_lock lock = lockedSoon(mutex_);
  if (unclaimed_ != end_ && !asleep_.empty() && workers_ - asleep_.size() == reading_) {
    std::size_t worker = callLastAsleep();
    lock.unlock();
    wakeIf(worker);
    lockSoon(lock);
  }
  finished_.wait(lock, [&] {
    for (std::uint64_t number = first_; number < end_; ++number) {
      if (job(number).state != JobState::kDone) return false;
    }
    return true;
  });
}

void ExtractionPrefetch::work(std::size_t worker) {
  std::optional<PrefetchedExtraction> passedOver;  // dropped once the lock is let go
  bool stored = false;  // a reading was put down: whoever waits for it is told
  std::unique_lock lock = lockedSoon(mutex_);
  while (!stopping_) {
    if (unclaimed_ == end_) {
      if (stored || passedOver) {
        lock.unlock();
        if (stored) finished_.notify_all();
        passedOver.reset();
        stored = false;
        lockSoon(lock);
        continue;
      }
      // The last to sleep is the first called: the fewer workers a run needs, the
      // fewer take turns, each with its memory at hand.
      asleep_.push_back(worker);
      Sleeper& me = sleepers_[worker];
      me.wake.wait(lock, [&] { return stopping_ || me.called; });
      if (me.called) {
        me.called = false;  // whoever called took this worker off the sleeping
      } else {
        std::erase(asleep_, worker);
      }
      continue;
    }
    std::uint64_t number = unclaimed_++;
    Job& claimed = job(number);
    claimed.state = JobState::kReading;
    Reading reading = std::move(claimed.reading);
    claimed.reading = nullptr;
    ++reading_;
    // More waiting than this worker will soon come to: another helps.
    std::size_t call = callWorker();
    lock.unlock();
    wakeIf(call);
    if (stored) finished_.notify_all();
    stored = false;
    passedOver.reset();
    std::optional<PrefetchedExtraction> result(std::in_place);
    try {
      if (!reading(worker, &*result) || keptBytes(*result) > kMaxPrefetchedBytes) {
        result.reset();
      }
    } catch (const std::bad_alloc&) {
      result.reset();  // the main thread reads it itself, and meets the shortage then
    }
    reading = nullptr;
    lockSoon(lock);
    --reading_;
    if (number < first_) {
      passedOver = std::move(result);  // passed over while it was read
      continue;
    }
    // Put down and the next one taken under the same hold of the lock.
    Job& done = job(number);
    done.result = std::move(result);
    done.state.store(JobState::kDone, std::memory_order_release);
    stored = true;
  }
  lock.unlock();
  if (stored) finished_.notify_all();
}

}  // namespace korvane
