// ExtractionPrefetch reads archives ahead on worker threads while the main thread goes
// on with the ones before them: each reading is kept under a key until the main
// thread takes it, and is used only if the archive is still the file that was read.
// Readings are taken in the order they were begun; one taken drops those begun before
// it, which the run passed over. What a reading holds is in memory only, so that an
// interrupted run leaves nothing of it behind.
#ifndef KORVANE_PLATFORM_EXTRACT_EXTRACTION_PREFETCH_H_
#define KORVANE_PLATFORM_EXTRACT_EXTRACTION_PREFETCH_H_

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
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

  // At most `workers` threads, started by the first begin(); none reads nothing ahead.
  explicit ExtractionPrefetch(std::size_t workers);
  ~ExtractionPrefetch();
  ExtractionPrefetch(const ExtractionPrefetch&) = delete;
  ExtractionPrefetch& operator=(const ExtractionPrefetch&) = delete;

  // Begins `reading` under `key` unless one is kept or begun under it already, or too
  // many wait to be taken.
  void begin(std::string key, Reading reading);
  // The reading begun under `key`, once it is done; nothing when none was begun, when
  // no worker had started on it yet (it is dropped: the caller is as quick), or when
  // it kept nothing.
  std::optional<PrefetchedExtraction> take(const std::string& key);
  // Waits until every reading begun is done, so that take() finds each of them; for
  // callers that must know where the next extraction comes from.
  void waitForReadings();

 private:
  enum class JobState { kWaiting, kReading, kDone, kDropped };
  struct Job {
    std::string key;
    JobState state = JobState::kWaiting;
    std::optional<PrefetchedExtraction> result;
  };

  void read(const std::shared_ptr<Job>& job, const Reading& reading, std::size_t worker);

  std::size_t workers_;
  std::mutex mutex_;
  std::condition_variable finished_;
  std::deque<std::shared_ptr<Job>> jobs_;  // in the order begun
  std::optional<WorkerThreads> threads_;   // last, so that it goes first
};

}  // namespace korvane

#endif  // KORVANE_PLATFORM_EXTRACT_EXTRACTION_PREFETCH_H_
