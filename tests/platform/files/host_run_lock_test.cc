/*
 * Checks how a HostRunLock shuts out other runs on the same listing, and on the current directory
 * when asked. Most tests let one lock take the listing and stay alive while a second one tries,
 * then compare the outcome and the reason from why(). The lock is a file beside the listing, so
 * other tests prepare or inspect that file. Waiting is bounded by a duration given to the
 * constructor or measured with TestClock. A lock lasts as long as its object, so scopes and
 * reset() release it.
 */
#include "platform/files/host_run_lock.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "platform/base/unique_fd.h"
#include "platform/files/dos_path_resolver.h"
#include "support/temp_directory.h"

namespace korvane {
namespace {

using std::chrono::milliseconds;
using Outcome = RunLock::Outcome;

class HostRunLockTest : public ::testing::Test {
 protected:
  HostRunLockTest() { temp_.write("DIR20", "listing\r\n"); }

  std::string listing() const { return temp_.file("DIR20"); }
  std::string lockFile(const std::string& base = "DIR20") const {
    return temp_.file(".korvane-lock-" + base);
  }
  // lstat does not follow a link. If it fails, the struct stays all zero, which is no regular
  // file, so a missing lock file fails the S_ISREG check.
  static struct stat statOf(const std::string& path) {
    struct stat st {};
    ::lstat(path.c_str(), &st);
    return st;
  }

  TempDirectory temp_;
  DosPathResolver resolver_{[](const char*) -> const char* { return nullptr; }};
};

TEST_F(HostRunLockTest, ASecondRunIsKeptAwayAndToldWhoHoldsTheLock) {
  HostRunLock first(resolver_);
  ASSERT_EQ(first.take(listing(), false), Outcome::kTaken);
  // Both locks are in one process, so the second is refused only if the lock does not belong to
  // the process, as classic fcntl record locks do. The 50 ms keep the refusal quick.
  HostRunLock second(resolver_, milliseconds(50));
  EXPECT_EQ(second.take(listing(), false), Outcome::kListingInUse);
  EXPECT_EQ(second.why().rfind("process " + std::to_string(::getpid()) + " of user ", 0),
            0u)
      << second.why();
  EXPECT_NE(second.why().find(", started 2"), std::string::npos) << second.why();
}

// DIR.A, DIR.B and DIR all make DIR.BAK and DIR.TMP; a link's backup is made beside
// the link, from its name.
TEST_F(HostRunLockTest, ListingsWhoseBackupNamesCoincideExcludeEachOther) {
  struct Case {
    const char* what;
    std::string first;
    std::string second;
    // An extension is dropped only when its dot is among the last four characters. DIR.A and DIR.B
    // both reduce to DIR and collide; in DIR20.LONG the dot is fifth from the end, so the whole
    // name counts and DIR20.LONGER is a different one.
    bool excluded;
  } cases[] = {
      {"DIR.A and DIR.B", "DIR.A", "DIR.B", true},
      {"DIR.A and DIR", "DIR.A", "DIR", true},
      {"case aside", "dir1.lst", "DIR1.TXT", true},
      {"a link and another listing with the link's base", "LINK.X", "LINK.Y", true},
      {"DIR1 and DIR2", "DIR1", "DIR2", false},
      {"a dot in front of the last four", "DIR20.LONG", "DIR20.LONGER", false},
  };
  for (const Case& c : cases) {
    TempDirectory area;
    area.write("real/TARGET", "");
    area.write(c.first, "");
    area.write(c.second, "");
    if (std::string(c.first) == "LINK.X") {
      // create_symlink fails on an existing name, so the plain file goes first. The target lies in
      // real/, hence a lock named after the target would not exclude LINK.Y.
      std::filesystem::remove(area.file("LINK.X"));
      std::filesystem::create_symlink(area.file("real/TARGET"), area.file("LINK.X"));
    }
    HostRunLock first(resolver_);
    ASSERT_EQ(first.take(area.file(c.first), false), Outcome::kTaken) << first.why();
    HostRunLock second(resolver_, milliseconds(50));
    EXPECT_EQ(second.take(area.file(c.second), false),
              c.excluded ? Outcome::kListingInUse : Outcome::kTaken)
        << c.what;
  }
}

TEST_F(HostRunLockTest, TheCurrentDirectoryIsLockedOnlyWhenAsked) {
  temp_.write("DIR21", "");
  CurrentDirectory here(temp_.path());
  HostRunLock first(resolver_);
  ASSERT_EQ(first.take(listing(), true), Outcome::kTaken);
  EXPECT_TRUE(std::filesystem::exists(temp_.file(".korvane-lock")));
  HostRunLock second(resolver_, milliseconds(50));
  EXPECT_EQ(second.take(temp_.file("DIR21"), true), Outcome::kDirectoryInUse);
  // The second lock failed on the directory but is still alive; that DIR21 can be taken now shows
  // that it kept no hold on that listing.
  HostRunLock builtIn(resolver_, milliseconds(50));
  EXPECT_EQ(builtIn.take(temp_.file("DIR21"), false), Outcome::kTaken);
}

// Nothing another user can do short of writing the listing's directory keeps a run
// away: not a read lock on the listing, not the names the locks used to be.
TEST_F(HostRunLockTest, LocksOnTheListingAndOldSocketNamesDoNotStopARun) {
  UniqueFd reader(::open(listing().c_str(), O_RDONLY));
  // An open file description lock conflicts even with other descriptors of the same process; an
  // ordinary fcntl lock would not, and the test would prove nothing. l_len stays 0, which covers
  // the whole file.
  struct flock shared {};
  shared.l_type = F_RDLCK;
  shared.l_whence = SEEK_SET;
  ASSERT_EQ(::fcntl(reader.get(), F_OFD_SETLK, &shared), 0);
  UniqueFd socketFd(::socket(AF_UNIX, SOCK_STREAM, 0));
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const char key[] = "korvane/directory/0000000000000000";
  // The name starts at the second byte, as a leading zero byte marks an abstract socket address.
  // The length passed to bind counts 35 bytes of it: that zero byte and 34 characters.
  std::memcpy(address.sun_path + 1, key, sizeof key - 1);
  ::bind(socketFd.get(), reinterpret_cast<const sockaddr*>(&address),
         static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + sizeof key));
  HostRunLock run(resolver_, milliseconds(50));
  EXPECT_EQ(run.take(listing(), false), Outcome::kTaken) << run.why();
}

TEST_F(HostRunLockTest, TheLockFileIsTheOwnersWithTheListingsGroupAndStays) {
  // Group access follows the group's write bit on the listing: 0644 gives 0600, 0664 gives 0660.
  // Other users get nothing, even at 0666.
  struct Case {
    mode_t listingMode;
    mode_t lockMode;
  } cases[] = {{0644, 0600}, {0664, 0660}, {0666, 0660}, {0600, 0600}};
  for (const Case& c : cases) {
    std::filesystem::remove(lockFile());
    ::chmod(listing().c_str(), c.listingMode);
    // Under umask 077 a file created with 0660 ends up as 0600, so the 0660 rows pass only if the
    // mode is set apart from the creation.
    mode_t old = ::umask(077);
    {
      HostRunLock run(resolver_);
      ASSERT_EQ(run.take(listing(), false), Outcome::kTaken) << run.why();
    }
    ::umask(old);
    struct stat st = statOf(lockFile());
    ASSERT_TRUE(S_ISREG(st.st_mode)) << "the lock file stays";
    EXPECT_EQ(st.st_mode & 07777, c.lockMode) << std::oct << c.listingMode;
    EXPECT_EQ(st.st_gid, statOf(listing()).st_gid);
    EXPECT_EQ(st.st_uid, statOf(listing()).st_uid);
  }
}

TEST_F(HostRunLockTest, ALockFileThatCannotBeTrustedIsRefused) {
  struct Case {
    const char* what;
    void (*make)(const std::string& path);
    const char* why;
  } cases[] = {
      {"open to others",
       [](const std::string& path) {
         ::close(::open(path.c_str(), O_CREAT | O_WRONLY, 0600));
         ::chmod(path.c_str(), 0666);
       },
       "may be opened by any user"},
      {"a link",
       [](const std::string& path) {
         EXPECT_EQ(::symlink("/dev/null", path.c_str()), 0);
       },
       "is a symbolic link"},
      {"a hard link",
       [](const std::string& path) {
         std::string other = path + ".other";
         ::close(::open(other.c_str(), O_CREAT | O_WRONLY, 0600));
         // The second name raises the link count to 2 while the file stays a regular one that
         // others cannot open, so only the count gives it away.
         EXPECT_EQ(::link(other.c_str(), path.c_str()), 0);
       },
       "has other names"},
      {"a directory", [](const std::string& path) { ::mkdir(path.c_str(), 0700); },
       "can not be opened"},
      {"a fifo", [](const std::string& path) { ::mkfifo(path.c_str(), 0600); },
       "is not a regular file"},
  };
  for (const Case& c : cases) {
    TempDirectory area;
    area.write("DIR20", "");
    c.make(area.file(".korvane-lock-DIR20"));
    HostRunLock run(resolver_, milliseconds(50));
    EXPECT_EQ(run.take(area.file("DIR20"), false), Outcome::kRefused) << c.what;
    EXPECT_NE(run.why().find(c.why), std::string::npos) << c.what << ": " << run.why();
    EXPECT_NE(run.why().find(area.file(".korvane-lock-DIR20")), std::string::npos)
        << run.why();
  }
}

// Only root can give a file away, so only a run as root sees this case.
TEST_F(HostRunLockTest, ALockFileOfAnotherUserIsRefused) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to make a file of another user";
  temp_.write(".korvane-lock-DIR20", "");
  ::chmod(lockFile().c_str(), 0600);
  // The mode is already 0600, so the owner is what is left to object to; 65534 serves as an id
  // other than root's 0.
  ASSERT_EQ(::chown(lockFile().c_str(), 65534, 65534), 0);
  HostRunLock run(resolver_, milliseconds(50));
  EXPECT_EQ(run.take(listing(), false), Outcome::kRefused);
  EXPECT_NE(run.why().find("is not to be trusted: it belongs to user "),
            std::string::npos)
      << run.why();
  // The listing's owner may own it.
  ASSERT_EQ(::chown(listing().c_str(), 65534, 65534), 0);
  HostRunLock owners(resolver_, milliseconds(50));
  EXPECT_EQ(owners.take(listing(), false), Outcome::kTaken) << owners.why();
}

// A clock of the test's own: time passes only in the pauses, so the second that the
// manual gives is measured without waiting for it. `onPause` runs after each pause.
struct TestClock {
  std::chrono::steady_clock::time_point now{};
  milliseconds waited{0};
  int pauses = 0;
  std::function<void()> onPause = [] {};
  // The returned functions hold this, so the TestClock must outlive the lock that uses them; the
  // tests declare it first.
  LockClock clock() {
    return {[this] { return now; },
            [this](milliseconds pause) {
              now += pause;
              waited += pause;
              ++pauses;
              onPause();
            }};
  }
};

TEST_F(HostRunLockTest, AHeldLockIsAskedForAgainForOneSecond) {
  HostRunLock first(resolver_);
  ASSERT_EQ(first.take(listing(), false), Outcome::kTaken);
  TestClock clock;
  HostRunLock second(resolver_, clock.clock());
  EXPECT_EQ(second.take(listing(), false), Outcome::kListingInUse);
  // The pauses have to add up to the limit exactly; a last pause running past it would fail here.
  EXPECT_EQ(clock.waited, std::chrono::seconds(1));
  EXPECT_GT(clock.pauses, 1);  // asked again and again, not once after a second
}

TEST_F(HostRunLockTest, ALockLetGoWithinTheSecondIsTaken) {
  auto first = std::make_unique<HostRunLock>(resolver_);
  ASSERT_EQ(first->take(listing(), false), Outcome::kTaken);
  TestClock clock;
  clock.onPause = [&] {
    // The release is noticed at the next attempt, so the upper bound below holds only if some
    // pause ends from 900 ms up to just under 1000 ms.
    if (clock.waited >= milliseconds(900)) first.reset();
  };
  HostRunLock second(resolver_, clock.clock());
  EXPECT_EQ(second.take(listing(), false), Outcome::kTaken) << second.why();
  EXPECT_GE(clock.waited, milliseconds(900));
  EXPECT_LT(clock.waited, std::chrono::seconds(1));
}

// A run killed while it starts an archiver leaves the lock with the new process until
// that process has become the archiver; the next run waits for that moment.
TEST_F(HostRunLockTest, ALockLeftWithAProcessAboutToStartIsTakenOnceItLetsGo) {
  CurrentDirectory here(temp_.path());
  auto killed = std::make_unique<HostRunLock>(resolver_);
  ASSERT_EQ(killed->take(listing(), true), RunLock::Outcome::kTaken);
  // The fork comes before the reset so that the child has copies of the open descriptors; a lock
  // tied to the open file lasts until the last copy is closed.
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    usleep(200'000);  // holds the inherited descriptors, then lets go
    // _exit skips destructors, so the child does not remove the temporary directory that the
    // parent still uses.
    _exit(0);
  }
  killed.reset();
  HostRunLock next(resolver_, milliseconds(5000));
  EXPECT_EQ(next.take(listing(), true), RunLock::Outcome::kTaken);
  int status = 0;
  EXPECT_EQ(waitpid(child, &status, 0), child);
}

}  // namespace
}  // namespace korvane
