/*
 * Checks how the number of read-ahead workers is worked out. A processor count comes from a quota
 * text or from what the thread may run on, readAheadWorkersFor turns it into workers, and a
 * setting can lower that number.
 */
#include "platform/extract/read_ahead.h"

#include <gtest/gtest.h>
#include <sched.h>

#include <thread>

namespace korvane {
namespace {

// The text holds a quota and a period, and the quotient is rounded up: 150000 / 100000 is 1.5 and
// gives 2. Zero means that the text sets no usable limit, as with max, a missing period or a
// period of 0.
TEST(ReadAheadTest, QuotaTextsGiveWholeProcessorsRoundedUp) {
  const struct {
    const char* cpuMax;
    std::size_t processors;
  } cases[] = {
      {"max 100000", 0},    {"-1 100000", 0},    {"", 0},
      {"100000 100000", 1}, {"50000 100000", 1}, {"150000 100000", 2},
      {"800000 100000", 8}, {"1 1000000", 1},    {"100000", 0},
      {"x 100000", 0},      {"100000 0", 0},     {"0 100000", 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(processorsOfQuota(c.cpuMax), c.processors) << '"' << c.cpuMax << '"';
  }
}

TEST(ReadAheadTest, OneWorkerFewerThanTheProcessorsAtMostEight) {
  const struct {
    std::size_t processors, workers;
  } cases[] = {{0, 0}, {1, 0}, {2, 1}, {4, 3}, {9, 8}, {64, 8}};
  for (const auto& c : cases) {
    EXPECT_EQ(readAheadWorkersFor(c.processors), c.workers) << c.processors;
  }
}

// The setting lowers the count but does not raise it: from 6, "1" gives 1 while "9999" leaves 6.
// An empty text counts as unset, and a refused one leaves the count as it was.
TEST(ReadAheadTest, TheSettingCapsTheWorkers) {
  const struct {
    const char* setting;
    std::size_t workers;
  } cases[] = {
      {nullptr, 6}, {"", 6}, {"0", 0}, {"1", 1}, {"006", 6}, {"7", 6}, {"9999", 6},
  };
  for (const auto& c : cases) {
    std::size_t workers = 6;
    Status s = capReadAheadWorkers(c.setting, &workers);
    EXPECT_TRUE(s.ok()) << (c.setting ? c.setting : "(unset)") << ": " << s.message();
    EXPECT_EQ(workers, c.workers) << (c.setting ? c.setting : "(unset)");
  }
  for (const char* setting : {"-1", "+2", " 2", "2 ", "1.5", "two", "10000", "4x"}) {
    std::size_t workers = 6;
    Status s = capReadAheadWorkers(setting, &workers);
    EXPECT_FALSE(s.ok()) << setting;
    EXPECT_EQ(s.message().find(std::string("KORVANE_READ_AHEAD is \"") + setting + "\""),
              0u)
        << s.message();
    EXPECT_EQ(workers, 6u) << setting;
  }
}

// A run pinned to one processor (taskset -c 0) starts no worker it could not use.
TEST(ReadAheadTest, AThreadPinnedToOneProcessorHasOneToUse) {
  std::size_t pinned = 0;
  // With a pid of 0 the affinity calls act on the calling thread only, so pinning a thread of its
  // own leaves the one running the tests free.
  std::thread thread([&] {
    cpu_set_t one;
    CPU_ZERO(&one);
    sched_getaffinity(0, sizeof one, &one);
    // The first processor allowed is looked up because processor 0 may lie outside the set this
    // process was given.
    int first = 0;
    while (first < CPU_SETSIZE && !CPU_ISSET(first, &one)) ++first;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
    pinned = usableProcessors();
  });
  thread.join();
  EXPECT_EQ(pinned, 1u);
  EXPECT_EQ(readAheadWorkersFor(pinned), 0u);
  EXPECT_GE(usableProcessors(), 1u);
}

}  // namespace
}  // namespace korvane
