#include "platform/files/host_run_lock.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>

#include "platform/files/dos_path_resolver.h"
#include "support/temp_directory.h"

namespace korvane {
namespace {

using std::chrono::milliseconds;

class HostRunLockTest : public ::testing::Test {
 protected:
  HostRunLockTest() { temp_.write("DIR20", "listing\r\n"); }

  std::string listing() const { return temp_.file("DIR20"); }

  TempDirectory temp_;
  DosPathResolver resolver_{[](const char*) -> const char* { return nullptr; }};
};

TEST_F(HostRunLockTest, ASecondRunIsKeptAwayWhileTheFirstHoldsTheLock) {
  HostRunLock first(resolver_);
  ASSERT_EQ(first.take(listing()), RunLock::Outcome::kTaken);
  HostRunLock second(resolver_, milliseconds(50));
  EXPECT_EQ(second.take(listing()), RunLock::Outcome::kListingInUse);
}

// A run killed while it starts an archiver leaves the lock with the new process until
// that process has become the archiver; the next run waits for that moment.
TEST_F(HostRunLockTest, ALockLeftWithAProcessAboutToStartIsTakenOnceItLetsGo) {
  auto killed = std::make_unique<HostRunLock>(resolver_);
  ASSERT_EQ(killed->take(listing()), RunLock::Outcome::kTaken);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    usleep(200'000);  // holds the inherited descriptors, then lets go
    _exit(0);
  }
  killed.reset();
  HostRunLock next(resolver_, milliseconds(5000));
  EXPECT_EQ(next.take(listing()), RunLock::Outcome::kTaken);
  int status = 0;
  EXPECT_EQ(waitpid(child, &status, 0), child);
}

}  // namespace
}  // namespace korvane
