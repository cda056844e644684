#include "platform/extract/extraction_prefetch.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace korvane {
namespace {

// A reading that says it started, waits until `release` (if given), and writes
// `bytes` as FILE_ID.DIZ.
ExtractionPrefetch::Reading reading(std::promise<void>* started, std::string bytes,
                                    std::shared_future<void> release = {},
                                    bool keep = true) {
  return [=](std::size_t, PrefetchedExtraction* out) {
    if (started != nullptr) started->set_value();
    if (release.valid()) release.wait();
    MemberRequest& request = out->requests.emplace_back();
    request.wantedName = "FILE_ID.DIZ";
    request.state = RequestState::kWritten;
    out->members.put("FILE_ID.DIZ", bytes);
    out->step = 1;
    return keep;
  };
}

TEST(ExtractionPrefetchTest, AReadingBegunIsTakenOnceItIsDone) {
  ExtractionPrefetch prefetch(2);
  std::promise<void> started;
  prefetch.begin("A", reading(&started, "DEMO"));
  started.get_future().wait();
  std::optional<PrefetchedExtraction> taken = prefetch.take("A");
  ASSERT_TRUE(taken.has_value());
  EXPECT_EQ(*taken->members.find("FILE_ID.DIZ"), "DEMO");
  EXPECT_EQ(taken->step, 1u);
  EXPECT_FALSE(prefetch.take("A").has_value());  // taken once
  EXPECT_FALSE(prefetch.take("B").has_value());  // never begun
}

TEST(ExtractionPrefetchTest, ReadingsThatKeepNothingGiveNothing) {
  struct Case {
    const char* what;
    std::string bytes;
    bool keep;
  } cases[] = {
      {"the reading keeps nothing", "DEMO", false},
      {"too much to keep", std::string(kMaxPrefetchedBytes + 1, 'x'), true},
  };
  for (const Case& c : cases) {
    ExtractionPrefetch prefetch(1);
    std::promise<void> started;
    prefetch.begin("A", reading(&started, c.bytes, {}, c.keep));
    started.get_future().wait();
    EXPECT_FALSE(prefetch.take("A").has_value()) << c.what;
  }
}

TEST(ExtractionPrefetchTest, TakingOneDropsThoseBegunBeforeIt) {
  ExtractionPrefetch prefetch(1);
  std::promise<void> startedA, startedB;
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  prefetch.begin("A", reading(&startedA, "A", released));
  prefetch.begin("B", reading(&startedB, "B"));
  prefetch.begin("C", reading(nullptr, "C"));
  startedA.get_future().wait();
  // The one worker is at A: B has not begun, and the caller reads it itself.
  EXPECT_FALSE(prefetch.take("B").has_value());
  release.set_value();
  EXPECT_FALSE(prefetch.take("A").has_value());  // passed over when B was taken
  std::optional<PrefetchedExtraction> c = prefetch.take("C");
  // C waited behind B, which was dropped: C is taken once the worker is done with it,
  // or dropped when it had not begun. Either way B never runs.
  EXPECT_NE(startedB.get_future().wait_for(std::chrono::seconds(0)),
            std::future_status::ready);
  if (c) {
    EXPECT_EQ(*c->members.find("FILE_ID.DIZ"), "C");
  }
}

// A reading that counts its runs and writes its key, after a pause of up to
// `pauseMicroseconds` (from `seed`), so that workers finish out of order.
ExtractionPrefetch::Reading countedReading(std::atomic<int>* runs, std::string key,
                                           unsigned seed, int pauseMicroseconds) {
  return [=](std::size_t, PrefetchedExtraction* out) {
    runs->fetch_add(1);
    if (pauseMicroseconds > 0) {
      std::this_thread::sleep_for(std::chrono::microseconds(
          std::minstd_rand(seed)() % static_cast<unsigned>(pauseMicroseconds)));
    }
    MemberRequest& request = out->requests.emplace_back();
    request.wantedName = "FILE_ID.DIZ";
    request.state = RequestState::kWritten;
    out->members.put("FILE_ID.DIZ", key);
    return true;
  };
}

// As the run uses it: each archive announced a few dozen ahead of the one taken, far
// more of them than are kept at once. Whatever the workers, each key gets its own
// reading or nothing, nothing twice; a reading taken as nothing never runs, and none
// runs twice.
TEST(ExtractionPrefetchTest, EveryWorkerCountGivesEachKeyItsOwnReadingOnce) {
  constexpr int kReadings = 300;
  constexpr int kAhead = 32;
  for (std::size_t workers : {0, 1, 2, 3, 8, 16, 64}) {
    for (int pause : {0, 200}) {
      std::vector<std::atomic<int>> runs(kReadings);
      std::vector<bool> given(kReadings);
      {
        ExtractionPrefetch prefetch(workers);
        EXPECT_EQ(prefetch.reads(), workers > 0);
        auto key = [](int i) {
          return "PKUNZIP -O\0/area/A" + std::to_string(i) + ".ZIP";
        };
        for (int i = 0; i < kReadings; ++i) {
          if (i == 0) {
            for (int a = 0; a < kAhead && a < kReadings; ++a) {
              prefetch.begin(key(a), countedReading(&runs[a], key(a), a, pause));
            }
          } else if (i + kAhead - 1 < kReadings) {
            int a = i + kAhead - 1;
            prefetch.begin(key(a), countedReading(&runs[a], key(a), a, pause));
          }
          std::optional<PrefetchedExtraction> taken = prefetch.take(key(i));
          given[i] = taken.has_value();
          if (taken) {
            EXPECT_EQ(*taken->members.find("FILE_ID.DIZ"), key(i)) << workers << " " << i;
          } else {
            EXPECT_EQ(runs[i].load(), 0) << workers << " " << i;
          }
          EXPECT_FALSE(prefetch.take(key(i)).has_value()) << workers << " " << i;
        }
      }
      int read = 0;
      for (int i = 0; i < kReadings; ++i) {
        EXPECT_EQ(runs[i].load(), given[i] ? 1 : 0) << workers << " " << i;
        read += given[i];
      }
      if (workers == 0) {
        EXPECT_EQ(read, 0);
      }
    }
  }
}

// A reading passed over while a worker is still at it is dropped when it is done,
// even when a later one has taken its place among those kept.
TEST(ExtractionPrefetchTest, AReadingPassedOverLeavesTheOneInItsPlaceAlone) {
  ExtractionPrefetch prefetch(2);
  std::promise<void> started;
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::promise<void> ended;
  ExtractionPrefetch::Reading a = reading(&started, "A", released);
  prefetch.begin("A", [&](std::size_t worker, PrefetchedExtraction* out) {
    bool kept = a(worker, out);
    ended.set_value();
    return kept;
  });
  started.get_future().wait();
  prefetch.begin("B", reading(nullptr, "B"));
  prefetch.take("B");  // A is passed over while it is read
  std::vector<std::string> keys;
  for (std::size_t i = 0; i + 1 < ExtractionPrefetch::kMaxJobs; ++i) {
    keys.push_back("C" + std::to_string(i));
    prefetch.begin(keys.back(), reading(nullptr, keys.back()));
  }
  // The last of them stands where A stood; it is done before A is.
  prefetch.waitForReadings();
  release.set_value();
  ended.get_future().wait();
  std::this_thread::sleep_for(std::chrono::milliseconds(20));  // A's worker puts it down
  EXPECT_FALSE(prefetch.take("A").has_value());
  for (const std::string& key : keys) {
    std::optional<PrefetchedExtraction> taken = prefetch.take(key);
    ASSERT_TRUE(taken.has_value()) << key;
    EXPECT_EQ(*taken->members.find("FILE_ID.DIZ"), key);
  }
}

// Fewer readings than a worker would be woken for at once are still all done when the
// caller waits for them.
TEST(ExtractionPrefetchTest, WaitingFindsEveryReadingBegunDone) {
  for (std::size_t workers : {1, 4}) {
    for (int count : {1, 3, 20}) {
      ExtractionPrefetch prefetch(workers);
      std::vector<std::atomic<int>> runs(static_cast<std::size_t>(count));
      for (int i = 0; i < count; ++i) {
        std::string key = "K" + std::to_string(i);
        prefetch.begin(key,
                       countedReading(&runs[static_cast<std::size_t>(i)], key, i, 0));
      }
      prefetch.waitForReadings();
      for (int i = 0; i < count; ++i) {
        std::string key = "K" + std::to_string(i);
        std::optional<PrefetchedExtraction> taken = prefetch.take(key);
        ASSERT_TRUE(taken.has_value()) << workers << " " << key;
        EXPECT_EQ(*taken->members.find("FILE_ID.DIZ"), key);
      }
    }
  }
}

// Going away, it lets the reading at hand end and never begins those still waiting.
TEST(ExtractionPrefetchTest, GoingAwayEndsTheReadingAtHandOnly) {
  std::promise<void> started;
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::atomic<int> waitingRuns{0};
  auto prefetch = std::make_unique<ExtractionPrefetch>(1);
  prefetch->begin("A", reading(&started, "A", released));
  started.get_future().wait();
  for (int i = 0; i < 40; ++i) {
    prefetch->begin("W" + std::to_string(i), [&](std::size_t, PrefetchedExtraction*) {
      waitingRuns.fetch_add(1);
      std::this_thread::sleep_for(std::chrono::seconds(1));
      return true;
    });
  }
  std::future<void> gone = std::async(std::launch::async, [&] { prefetch.reset(); });
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  release.set_value();
  EXPECT_EQ(gone.wait_for(std::chrono::seconds(5)), std::future_status::ready);
  gone.wait();
  EXPECT_EQ(waitingRuns.load(), 0);
}

TEST(ExtractionPrefetchTest, WithoutWorkersNothingIsReadAhead) {
  ExtractionPrefetch prefetch(0);
  bool ran = false;
  prefetch.begin("A", [&](std::size_t, PrefetchedExtraction*) { return ran = true; });
  EXPECT_FALSE(prefetch.take("A").has_value());
  EXPECT_FALSE(ran);
}

}  // namespace
}  // namespace korvane
