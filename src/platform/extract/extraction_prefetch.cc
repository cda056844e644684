#include "platform/extract/extraction_prefetch.h"

#include <algorithm>
#include <utility>

namespace korvane {

namespace {

// Readings begun and not yet taken; the run announces a few dozen lines ahead.
constexpr std::size_t kMaxJobs = 64;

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

ExtractionPrefetch::ExtractionPrefetch(std::size_t workers) : workers_(workers) {}

ExtractionPrefetch::~ExtractionPrefetch() { threads_.reset(); }

void ExtractionPrefetch::begin(std::string key, Reading reading) {
  if (workers_ == 0) return;
  std::shared_ptr<Job> job;
  {
    std::lock_guard lock(mutex_);
    if (jobs_.size() >= kMaxJobs) return;
    if (std::any_of(jobs_.begin(), jobs_.end(),
                    [&](const std::shared_ptr<Job>& j) { return j->key == key; })) {
      return;
    }
    job = std::make_shared<Job>();
    job->key = std::move(key);
    jobs_.push_back(job);
  }
  if (!threads_) {
    threads_.emplace(workers_);
    if (threads_->count() == 0) {
      // No thread to read ahead on: the main thread reads every archive itself.
      threads_.reset();
      std::lock_guard lock(mutex_);
      workers_ = 0;
      jobs_.clear();
      return;
    }
  }
  threads_->post([this, job, reading = std::move(reading)](std::size_t worker) {
    read(job, reading, worker);
  });
}

void ExtractionPrefetch::read(const std::shared_ptr<Job>& job, const Reading& reading,
                              std::size_t worker) {
  {
    std::lock_guard lock(mutex_);
    if (job->state != JobState::kWaiting) return;
    job->state = JobState::kReading;
  }
  std::optional<PrefetchedExtraction> result(std::in_place);
  if (!reading(worker, &*result) || keptBytes(*result) > kMaxPrefetchedBytes) {
    result.reset();
  }
  {
    std::lock_guard lock(mutex_);
    job->result = std::move(result);
    job->state = JobState::kDone;
  }
  finished_.notify_all();
}

std::optional<PrefetchedExtraction> ExtractionPrefetch::take(const std::string& key) {
  std::unique_lock lock(mutex_);
  auto found = std::find_if(jobs_.begin(), jobs_.end(),
                            [&](const std::shared_ptr<Job>& j) { return j->key == key; });
  if (found == jobs_.end()) return std::nullopt;
  std::shared_ptr<Job> job = *found;
  // Those begun before it were passed over; a worker still at one of them finishes it
  // for nothing.
  for (auto passed = jobs_.begin(); passed != found; ++passed) {
    if ((*passed)->state == JobState::kWaiting) (*passed)->state = JobState::kDropped;
  }
  jobs_.erase(jobs_.begin(), found + 1);
  if (job->state == JobState::kWaiting) {
    job->state = JobState::kDropped;
    return std::nullopt;
  }
  finished_.wait(lock, [&] { return job->state == JobState::kDone; });
  return std::move(job->result);
}

void ExtractionPrefetch::waitForReadings() {
  std::unique_lock lock(mutex_);
  finished_.wait(lock, [&] {
    return std::all_of(jobs_.begin(), jobs_.end(), [](const std::shared_ptr<Job>& job) {
      return job->state == JobState::kDone;
    });
  });
}

}  // namespace korvane
