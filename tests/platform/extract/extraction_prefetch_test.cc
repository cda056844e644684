#include "platform/extract/extraction_prefetch.h"

#include <gtest/gtest.h>

#include <future>
#include <string>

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

TEST(ExtractionPrefetchTest, WithoutWorkersNothingIsReadAhead) {
  ExtractionPrefetch prefetch(0);
  bool ran = false;
  prefetch.begin("A", [&](std::size_t, PrefetchedExtraction*) { return ran = true; });
  EXPECT_FALSE(prefetch.take("A").has_value());
  EXPECT_FALSE(ran);
}

}  // namespace
}  // namespace korvane
