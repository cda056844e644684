// ExtractionPrefetch reads archives ahead on worker threads while the main thread goes
// on with the ones before them: each reading is kept under a key until the main
// thread takes it, and is used only if the archive is still the file that was read.
// Readings are taken in the order they were begun; one taken drops those begun before
// it, which the run passed over. What a reading holds is in memory only, so that an
// interrupted run leaves nothing of it behind.
//
// Waking a sleeping worker costs the main thread a system call, so a worker is woken
// only when no awake one will come to a reading before the main thread wants it: when
// the next reading not yet begun stands near the front, or when enough of them wait
// for a worker to take them in one go. Workers take the readings in the order begun.
#ifndef KORVANE_PLATFORM_EXTRACT_EXTRACTION_PREFETCH_H_
#define KORVANE_PLATFORM_EXTRACT_EXTRACTION_PREFETCH_H_

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/file_identity.h"
#include "platform/base/memory_files.h"
#include "platform/base/worker_threads.h"
#include "platform/extract/members/member_extractor.h"

namespace korvane {

// What the readers inside the process made of one archive, read ahead.
struct PrefetchedExtraction {
  FileIdentity archive;                 // which file the archive was when it was read
  std::vector<MemberRequest> requests;  // as the readers left them
  std::vector<std::string> failures;
  MemoryFiles members;   // the members written, under their wanted names
  std::size_t step = 0;  // where the chain goes on: the first step not taken
};

// A reading keeps at most this much of the members it wrote; beyond it, the main thread
// reads the archive itself, so that readings waiting to be taken stay small.
inline constexpr std::size_t kMaxPrefetchedBytes = 64 * 1024;

class ExtractionPrefetch {
 public:
  // Fills in the reading of one archive on the worker given; false when nothing of it
  // is to be kept (the main thread reads the archive itself then).
  using Reading = std::function<bool(std::size_t worker, PrefetchedExtraction*)>;

  // Readings begun and not yet taken, at most; the run announces a few dozen lines
  // ahead.
  static constexpr std::size_t kMaxJobs = 64;

  // At most `workers` threads, started by the first begin(); none reads nothing ahead.
  explicit ExtractionPrefetch(std::size_t workers);
  ~ExtractionPrefetch();
  ExtractionPrefetch(const ExtractionPrefetch&) = delete;
  ExtractionPrefetch& operator=(const ExtractionPrefetch&) = delete;

  // Whether it has workers to read ahead on (it gives up on them when none can be
  // started).
  bool reads() const { return workers_ > 0; }
  // Begins `reading` under `key` unless one is kept or begun under it already, or too
  // many wait to be taken.
  void begin(std::string_view key, Reading reading);
  // The reading begun under `key`, once it is done; nothing when none was begun, when
  // no worker had started on it yet (it is dropped: the caller is as quick), or when
  // it kept nothing.
  std::optional<PrefetchedExtraction> take(std::string_view key);
  // Waits until every reading begun is done, so that take() finds each of them; for
  // callers that must know where the next extraction comes from.
  void waitForReadings();

 private:
  enum class JobState { kWaiting, kReading, kDone };
  // One place of the ring; a job is live while its number is in [first_, end_).
  struct Job {
    std::size_t hash = 0;
    std::string key;
    // Changed under the lock; read without it only by a caller waiting a moment.
    std::atomic<JobState> state = JobState::kWaiting;
    Reading reading;
    std::optional<PrefetchedExtraction> result;
  };

  Job& job(std::uint64_t number) { return ring_[number % kMaxJobs]; }
  std::optional<std::uint64_t> find(std::string_view key);
  // Forgets the live jobs before `number`; what a worker is still reading of them is
  // dropped when it is done.
  void dropBefore(std::uint64_t number);
  static constexpr std::size_t kNobody = static_cast<std::size_t>(-1);
  // The sleeping worker to wake now, taken off the sleeping, or kNobody.
  std::size_t callWorker();
  std::size_t callLastAsleep();
  void wakeIf(std::size_t worker);
  // Waits for the reading of `wanted`, begun: a moment without the lock first, as it
  // is mostly nearly done, so that neither side makes a system call for it.
  void waitUntilDone(std::unique_lock<std::mutex>& lock, Job& wanted);
  void work(std::size_t worker);

  std::size_t workers_;
  std::mutex mutex_;
  struct Sleeper {
    std::condition_variable wake;
    bool called = false;
  };
  std::vector<Sleeper> sleepers_;     // one per worker
  std::condition_variable finished_;  // for the main thread
  std::vector<Job> ring_;
  std::uint64_t first_ = 0;          // the oldest live job
  std::uint64_t end_ = 0;            // the number the next job gets
  std::uint64_t unclaimed_ = 0;      // the first live job no worker has taken
  std::vector<std::size_t> asleep_;  // the workers waiting, not yet called, in turn
  std::size_t reading_ = 0;          // workers at a reading
  bool stopping_ = false;
  std::optional<WorkerThreads> threads_;  // last, so that it goes first
};

}  // namespace korvane

#endif  // KORVANE_PLATFORM_EXTRACT_EXTRACTION_PREFETCH_H_
