#include "platform/extract/extraction_prefetch.h"

#include <algorithm>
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
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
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
    for (std::size_t i = 0; i < workers_; ++i) {
      threads_->post([this](std::size_t worker) { work(worker); });
    }
  }
  std::size_t hash = std::hash<std::string_view>{}(key);
  bool call;
  {
    std::lock_guard lock(mutex_);
    if (end_ - first_ >= kMaxJobs) return;
    for (std::uint64_t number = first_; number < end_; ++number) {
      if (job(number).hash == hash && job(number).key == key) return;
    }
    Job& added = job(end_);
    added.number = end_++;
    added.hash = hash;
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

bool ExtractionPrefetch::callWorker() {
  if (sleeping_ == 0 || unclaimed_ == end_) return false;
  std::size_t awake = workers_ - sleeping_;
  if (awake > reading_) return false;  // one is free and looks before it sleeps
  bool soon = unclaimed_ - first_ < kSoon;
  bool many = end_ - unclaimed_ >= kBatch;
  if (!soon && !many) return false;
  --sleeping_;
  ++called_;
  return true;
}

void ExtractionPrefetch::wakeIf(bool call) {
  if (call) wake_.notify_one();
}

std::optional<PrefetchedExtraction> ExtractionPrefetch::take(std::string_view key) {
  if (workers_ == 0) return std::nullopt;
  std::unique_lock lock(mutex_);
  std::optional<std::uint64_t> found = find(key);
  if (!found) return std::nullopt;
  // Those begun before it were passed over; a worker still at one of them finishes it
  // for nothing.
  dropBefore(*found);
  Job& wanted = job(*found);
  std::optional<PrefetchedExtraction> result;
  if (wanted.state == JobState::kWaiting) {
    wanted.reading = nullptr;  // not begun: the caller reads it itself
  } else {
    if (wanted.state == JobState::kReading) {
      bool call = callWorker();
      if (call) {
        lock.unlock();
        wakeIf(call);
        lock.lock();
      }
      finished_.wait(lock, [&] { return wanted.state == JobState::kDone; });
    }
    result = std::move(wanted.result);
    wanted.result.reset();
  }
  dropBefore(*found + 1);
  bool call = callWorker();
  lock.unlock();
  wakeIf(call);
  return result;
}

void ExtractionPrefetch::waitForReadings() {
  std::unique_lock lock(mutex_);
  if (unclaimed_ != end_ && sleeping_ > 0 && workers_ - sleeping_ == reading_) {
    --sleeping_;
    ++called_;
    lock.unlock();
    wakeIf(true);
    lock.lock();
  }
  finished_.wait(lock, [&] {
    for (std::uint64_t number = first_; number < end_; ++number) {
      if (job(number).state != JobState::kDone) return false;
    }
    return true;
  });
}

void ExtractionPrefetch::work(std::size_t worker) {
  std::unique_lock lock(mutex_);
  while (!stopping_) {
    if (unclaimed_ == end_) {
      ++sleeping_;
      wake_.wait(lock, [this] { return stopping_ || called_ > 0; });
      if (called_ > 0) {
        --called_;  // whoever called took this worker off the sleeping
      } else {
        --sleeping_;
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
    bool call = callWorker();
    lock.unlock();
    wakeIf(call);
    std::optional<PrefetchedExtraction> result(std::in_place);
    try {
      if (!reading(worker, &*result) || keptBytes(*result) > kMaxPrefetchedBytes) {
        result.reset();
      }
    } catch (const std::bad_alloc&) {
      result.reset();  // the main thread reads it itself, and meets the shortage then
    }
    reading = nullptr;
    lock.lock();
    --reading_;
    if (number < first_) {
      // Passed over while it was read: dropped, outside the lock.
      lock.unlock();
      result.reset();
      lock.lock();
      continue;
    }
    Job& done = job(number);
    done.result = std::move(result);
    done.state = JobState::kDone;
    lock.unlock();
    finished_.notify_all();
    lock.lock();
  }
}

}  // namespace korvane
