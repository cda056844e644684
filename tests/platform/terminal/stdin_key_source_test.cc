#include "platform/terminal/stdin_key_source.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "support/pseudo_terminal.h"
#include "support/scratch_directory.h"

namespace korvane {
namespace {

std::int64_t gNow = 0;
std::int64_t fakeClock() { return gNow; }

// A poll made long enough after the last one that it always looks.
int pollLooking(StdinKeySource& keys) {
  gNow += StdinKeySource::kQuietNanoseconds;
  return keys.pollKey();
}

std::vector<int> pollAll(StdinKeySource& keys, int count) {
  std::vector<int> got;
  for (int i = 0; i < count; ++i) got.push_back(pollLooking(keys));
  return got;
}

class StdinKeyPipeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gNow = 0;
    ASSERT_EQ(pipe(fds_), 0);
  }
  void TearDown() override {
    close(fds_[0]);
    closeWriter();
  }
  void send(const std::string& bytes) {
    ASSERT_EQ(write(fds_[1], bytes.data(), bytes.size()),
              static_cast<ssize_t>(bytes.size()));
  }
  void closeWriter() {
    if (fds_[1] >= 0) close(fds_[1]);
    fds_[1] = -1;
  }
  int reader() const { return fds_[0]; }

 private:
  int fds_[2] = {-1, -1};
};

TEST_F(StdinKeyPipeTest, EveryByteIsOneKey) {
  StdinKeySource keys(reader(), fakeClock);
  // From a pipe an ESC is the ESC key whatever follows it, and a NUL reads as 0.
  send(std::string("a\x1b[A\0\x1b\xE4z", 8));
  EXPECT_EQ(pollAll(keys, 9), (std::vector<int>{'a', 27, '[', 'A', 0, 27, 0xE4, 'z', 0}));
}

// Polls asked for together take the keys typed ahead one per poll, as single polls
// do, and stop at an ESC; a batch that finds the input empty takes nothing more.
TEST_F(StdinKeyPipeTest, PollsTogetherTakeWhatSinglePollsTake) {
  StdinKeySource keys(reader(), fakeClock);
  send(
      "ab\x1b"
      "cd\x1b"
      "e");
  gNow += StdinKeySource::kQuietNanoseconds;
  EXPECT_EQ(keys.pollKeys(2), 0);     // a, b
  EXPECT_EQ(keys.pollKeys(100), 27);  // the ESC, and no further
  EXPECT_EQ(keys.pollKey(), 'c');
  EXPECT_EQ(keys.pollKeys(1), 0);  // d
  EXPECT_EQ(keys.pollKeys(1), 27);
  EXPECT_EQ(keys.pollKeys(5), 0);  // e, then an empty pipe
  send("f");
  EXPECT_EQ(keys.pollKeys(1000), 0) << "within the quiet time no poll looks";
  gNow += StdinKeySource::kQuietNanoseconds;
  EXPECT_EQ(keys.pollKey(), 'f');
  closeWriter();
  EXPECT_EQ(keys.pollKeys(1000), 0);
}

TEST_F(StdinKeyPipeTest, NothingWaitingReturnsAtOnce) {
  StdinKeySource keys(reader(), fakeClock);
  EXPECT_EQ(pollAll(keys, 3), (std::vector<int>{0, 0, 0}));
  send("k");
  EXPECT_EQ(pollLooking(keys), 'k');
}

TEST_F(StdinKeyPipeTest, KeepsOrderAcrossReads) {
  StdinKeySource keys(reader(), fakeClock);
  send("ab");
  EXPECT_EQ(pollLooking(keys), 'a');
  send("cd");
  EXPECT_EQ(pollAll(keys, 4), (std::vector<int>{'b', 'c', 'd', 0}));
}

TEST_F(StdinKeyPipeTest, LosesNothingOfLongInput) {
  std::string input;
  for (int i = 0; i < 10000; ++i) input += static_cast<char>('A' + i % 26);
  std::thread sender([&] { send(input); });
  StdinKeySource keys(reader(), fakeClock);
  std::string got;
  for (int spins = 0; got.size() < input.size() && spins < 10'000'000; ++spins) {
    if (int key = pollLooking(keys); key != 0) got += static_cast<char>(key);
  }
  sender.join();
  EXPECT_TRUE(got == input) << got.size() << " of " << input.size() << " keys";
}

TEST_F(StdinKeyPipeTest, NoKeyAfterTheEndOfInput) {
  StdinKeySource keys(reader(), fakeClock);
  send("q");
  closeWriter();
  EXPECT_EQ(pollAll(keys, 4), (std::vector<int>{'q', 0, 0, 0}));
}

TEST_F(StdinKeyPipeTest, QuietTimeSkipsTheLookButNeverAfterAKey) {
  StdinKeySource keys(reader(), fakeClock);
  EXPECT_EQ(keys.pollKey(), 0);  // looked, found nothing
  send("a");
  EXPECT_EQ(keys.pollKey(), 0) << "polled again at once";
  gNow += StdinKeySource::kQuietNanoseconds - 1;
  EXPECT_EQ(keys.pollKey(), 0) << "still within the quiet time";
  gNow += 1;
  EXPECT_EQ(keys.pollKey(), 'a') << "the quiet time is over";
  send("b");
  EXPECT_EQ(keys.pollKey(), 'b') << "the poll after a key always looks";
  EXPECT_EQ(keys.pollKey(), 0);
  send("c");
  EXPECT_EQ(keys.pollKey(), 0) << "quiet again after finding nothing";
  gNow += StdinKeySource::kQuietNanoseconds;
  EXPECT_EQ(keys.pollKey(), 'c');
}

TEST(StdinKeyFileTest, FileEndsForGood) {
  ScratchDirectory scratch;
  ScratchDirectory::writeFile("KEYS", std::string("x\0y", 3));
  int fd = open("KEYS", O_RDONLY);
  ASSERT_GE(fd, 0);
  StdinKeySource keys(fd, fakeClock);
  EXPECT_EQ(pollAll(keys, 4), (std::vector<int>{'x', 0, 'y', 0}));
  // What is added after the end is never read: the input has ended.
  ScratchDirectory::writeFile("KEYS", std::string("x\0yz", 4));
  EXPECT_EQ(pollAll(keys, 2), (std::vector<int>{0, 0}));
  close(fd);
}

TEST(StdinKeyFileTest, NullDeviceAndClosedDescriptorGiveNoKey) {
  int null = open("/dev/null", O_RDONLY);
  ASSERT_GE(null, 0);
  StdinKeySource fromNull(null, fakeClock);
  EXPECT_EQ(pollAll(fromNull, 3), (std::vector<int>{0, 0, 0}));
  close(null);

  StdinKeySource fromClosed(null, fakeClock);  // the number is free now
  EXPECT_EQ(pollAll(fromClosed, 3), (std::vector<int>{0, 0, 0}));
}

// A pseudo-terminal in key mode: the test types on the master side.
class StdinKeyTerminalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gNow = 0;
    if (!terminal_.ok()) GTEST_SKIP() << "no pseudo-terminal";
    master_ = terminal_.master();
    slave_ = terminal_.slave();
    ASSERT_TRUE(terminal_.changeMode([](termios* mode) {
      mode->c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
      mode->c_iflag &= ~static_cast<tcflag_t>(ICRNL);
      mode->c_cc[VMIN] = 0;
      mode->c_cc[VTIME] = 0;
    }));
  }
  // Types `bytes` in one write and waits until all of them can be read.
  void type(const std::string& bytes) {
    ASSERT_EQ(write(master_, bytes.data(), bytes.size()),
              static_cast<ssize_t>(bytes.size()));
    int waiting = 0;
    for (int i = 0; i < 5000 && waiting < static_cast<int>(bytes.size()); ++i) {
      ASSERT_EQ(ioctl(slave_, FIONREAD, &waiting), 0);
      if (waiting < static_cast<int>(bytes.size())) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    }
    ASSERT_EQ(waiting, static_cast<int>(bytes.size())) << visible(bytes);
  }
  PseudoTerminal terminal_;
  int master_ = -1;
  int slave_ = -1;
};

TEST_F(StdinKeyTerminalTest, EscapeSequenceIsOneExtendedKey) {
  struct Case {
    std::string typed;
    std::vector<int> keys;
  };
  const Case cases[] = {
      {"\x1b[A", {0, 0}},             // cursor up
      {"\x1b[Ak", {0, 'k', 0}},       // and a key typed right after it
      {"\x1b[1;5Ck", {0, 'k', 0}},    // Ctrl+cursor right
      {"\x1b[15~k", {0, 'k', 0}},     // F5
      {"\x1bOPk", {0, 'k', 0}},       // F1
      {"\x1bOAk", {0, 'k', 0}},       // cursor up in application mode
      {"\x1b[[Ak", {0, 'k', 0}},      // F1 on the Linux console
      {"\x1bxk", {0, 'k', 0}},        // Alt+x
      {"\x1b", {27, 0}},              // ESC alone
      {"ab\x1b", {'a', 'b', 27, 0}},  // ESC last of what was typed
      {"\x1b[", {0, 0}},              // a sequence cut short ends with the read
      {"\x1b[1\x1b", {0, 27, 0}},     // a byte that cannot be in a sequence ends it
      {std::string("\0k", 2), {0, 'k', 0}},
  };
  for (const Case& c : cases) {
    StdinKeySource keys(slave_, fakeClock);
    type(c.typed);
    EXPECT_EQ(pollAll(keys, static_cast<int>(c.keys.size())), c.keys) << visible(c.typed);
  }
}

TEST_F(StdinKeyTerminalTest, KeysKeepComingAfterPollsThatFoundNothing) {
  StdinKeySource keys(slave_, fakeClock);
  EXPECT_EQ(pollAll(keys, 2), (std::vector<int>{0, 0}));
  type("\x1b[B");
  EXPECT_EQ(pollLooking(keys), 0);
  type("\x1b");
  EXPECT_EQ(pollAll(keys, 2), (std::vector<int>{27, 0}));
}

}  // namespace
}  // namespace korvane
