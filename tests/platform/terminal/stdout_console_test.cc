#include "platform/terminal/stdout_console.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <locale.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <thread>

#include "platform/base/held_console_text.h"
#include "support/pseudo_terminal.h"
#include "support/scratch_directory.h"

namespace korvane {
namespace {

// Everything waiting on `fd` now, without waiting for more.
std::string drain(int fd) {
  std::string text;
  char chunk[4096];
  while (true) {
    // A zero timeout makes poll report only what has already arrived. A closed writer with nothing
    // left gives POLLHUP without POLLIN, which also ends the loop.
    pollfd ready{fd, POLLIN, 0};
    if (poll(&ready, 1, 0) <= 0 || !(ready.revents & POLLIN)) return text;
    ssize_t n = read(fd, chunk, sizeof chunk);
    if (n <= 0) return text;
    text.append(chunk, static_cast<std::size_t>(n));
  }
}

// Reads `fd` until `size` bytes came or five seconds pass without any.
std::string readBytes(int fd, std::size_t size) {
  std::string text;
  char chunk[4096];
  // The last chunk is taken whole, so the result can be longer than `size`; surplus output then
  // shows up in the caller's comparison.
  while (text.size() < size) {
    pollfd ready{fd, POLLIN, 0};
    // The five seconds start again with each chunk. On a timeout the text so far is returned, so
    // missing output fails a comparison instead of hanging the test.
    if (poll(&ready, 1, 5000) <= 0) break;
    ssize_t n = read(fd, chunk, sizeof chunk);
    if (n <= 0) break;
    text.append(chunk, static_cast<std::size_t>(n));
  }
  return text;
}

class StdoutConsolePipeTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(pipe(fds_), 0); }
  void TearDown() override {
    // closeReader leaves -1 here. Closing the old number a second time could hit a descriptor
    // opened since.
    if (fds_[0] >= 0) close(fds_[0]);
    close(fds_[1]);
  }
  int reader() const { return fds_[0]; }
  int writer() const { return fds_[1]; }
  void closeReader() {
    close(fds_[0]);
    fds_[0] = -1;
  }

 private:
  int fds_[2] = {-1, -1};
};

TEST_F(StdoutConsolePipeTest, WritesBytesUnchangedWithoutUtf8) {
  std::string all;
  for (int byte = 0; byte < 256; ++byte) all += static_cast<char>(byte);
  {
    // No flush is called: the end of this scope destroys the console, and that alone must deliver
    // the text before drain looks. 256 bytes fit in the pipe, so one thread can write and then
    // read.
    StdoutConsole console(writer(), false);
    console.write(all);
  }
  EXPECT_EQ(drain(reader()), all);
}

TEST_F(StdoutConsolePipeTest, TranslatesUpperHalfToUtf8) {
  StdoutConsole console(writer(), true);
  // 0xC4 becomes U+2500, three bytes in UTF-8, and 0x81 becomes U+00FC, two bytes. The space, A,
  // CR and LF lie below 0x80 and stay single bytes.
  console.write("\xC4\xC4 A\x81\r\n");
  console.flush();
  EXPECT_EQ(visible(drain(reader())), visible("\u2500\u2500 A\u00FC\r\n"));
}

TEST_F(StdoutConsolePipeTest, BeepStaysInOrderWithTheText) {
  for (bool utf8 : {false, true}) {
    StdoutConsole console(writer(), utf8);
    console.write("AB");
    console.beep();
    console.write("C\r\n");
    console.beep();
    console.flush();
    EXPECT_EQ(visible(drain(reader())), visible("AB\aC\r\n\a")) << "utf8 " << utf8;
  }
}

// Bytes written past the console reveal whether its text was still in its buffer.
TEST_F(StdoutConsolePipeTest, KeepsLinesUntilFlushed) {
  // On a pipe a line end does not send the text, unlike on the terminal further down.
  StdoutConsole console(writer(), false);
  console.write("line one\r\n");
  console.write("line two\r\n");
  ASSERT_EQ(write(writer(), "|", 1), 1);
  console.flush();
  ASSERT_EQ(write(writer(), "|", 1), 1);
  console.write("three");
  console.flush();
  EXPECT_EQ(visible(drain(reader())), visible("|line one\r\nline two\r\n|three"));
}

// Not a terminal: the text is held across the commands the run issues, and goes out
// when something that can wait asks for it (on the thread that holds the console; a
// worker thread's call does nothing), when flushed, or when the console ends.
TEST_F(StdoutConsolePipeTest, HoldsTextAcrossCommandsUntilReleased) {
  {
    StdoutConsole console(writer(), false);
    console.holdForWaysOut();
    console.write("Working on A.ZIP... ");
    console.flushBeforeCommand();
    ASSERT_EQ(write(writer(), "|", 1), 1);
    std::thread([] { releaseHeldConsoleText(); }).join();
    ASSERT_EQ(write(writer(), "|", 1), 1);
    releaseHeldConsoleText();
    ASSERT_EQ(write(writer(), "|", 1), 1);
    console.write("SUCCESSFUL\r\n");
    console.flushBeforeCommand();
    console.flush();
    ASSERT_EQ(write(writer(), "|", 1), 1);
    console.write("end");
  }
  releaseHeldConsoleText();  // the console has gone: nothing is left to release
  EXPECT_EQ(visible(drain(reader())),
            visible("||Working on A.ZIP... |SUCCESSFUL\r\n|end"));
}

// A signal that ends the process takes the held text out with it, every byte once.
TEST_F(StdoutConsolePipeTest, HeldTextGoesOutWhenASignalEndsTheProcess) {
  const std::string line = std::string(100, 'x') + "\r\n";  // made before the fork
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(reader());
    StdoutConsole console(writer(), false);
    console.holdForWaysOut();
    signal(SIGTERM, [](int) {
      writeConsoleTextInSignalHandler();
      _exit(3);
    });
    for (int i = 0; i < 1000; ++i) console.write(line);  // some of it written out
    console.write("Working on LAST.ZIP... ");
    console.flushBeforeCommand();
    raise(SIGTERM);
    _exit(4);
  }
  close(writer());
  std::string got = readBytes(reader(), std::string::npos);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 3) << status;
  std::string expected;
  for (int i = 0; i < 1000; ++i) expected += line;
  expected += "Working on LAST.ZIP... ";
  EXPECT_EQ(got.size(), expected.size());
  EXPECT_TRUE(got == expected);
}

TEST_F(StdoutConsolePipeTest, DeliversLongOutputCompleteAndInOrder) {
  std::string expected;
  for (int i = 0; i < 20000; ++i) expected += "Line " + std::to_string(i) + "\r\n";
  std::string received;
  // The lines come to about 229,000 bytes, more than the 64 KiB a Linux pipe holds by default, so
  // a blocking write would never return without a reader running beside it.
  std::thread collector([&] { received = readBytes(reader(), expected.size()); });
  {
    StdoutConsole console(writer(), false);
    for (int i = 0; i < 20000; ++i) console.write("Line " + std::to_string(i) + "\r\n");
  }
  // `received` belongs to the collector until the join; reading it earlier would be a data race.
  collector.join();
  EXPECT_EQ(received.size(), expected.size());
  // Compared inside EXPECT_TRUE so that a mismatch does not print both long strings.
  EXPECT_TRUE(received == expected);
}

// A descriptor someone else made non-blocking refuses writes while the pipe is full
// and takes part of a large one; nothing may be lost.
TEST_F(StdoutConsolePipeTest, WaitsOutAFullNonBlockingPipe) {
  ASSERT_EQ(fcntl(writer(), F_SETFL, fcntl(writer(), F_GETFL) | O_NONBLOCK), 0);
  std::string expected;
  for (int i = 0; i < 300000; ++i) expected += static_cast<char>('a' + i % 26);
  std::string received;
  std::thread collector([&] { received = readBytes(reader(), expected.size()); });
  {
    StdoutConsole console(writer(), false);
    console.write(expected);
  }
  collector.join();
  EXPECT_EQ(received.size(), expected.size());
  EXPECT_TRUE(received == expected);
}

TEST_F(StdoutConsolePipeTest, DropsOutputWhenTheReaderHasGone) {
  closeReader();
  sigset_t before;
  // With a null set sigprocmask changes nothing and only reports the current mask; the first
  // argument is ignored.
  sigprocmask(SIG_SETMASK, nullptr, &before);
  {
    // Were SIGPIPE delivered, it would end the test program here.
    StdoutConsole console(writer(), false);
    console.write(std::string(100000, 'x'));
    console.write("more\r\n");
    console.flush();
  }
  sigset_t pending;
  sigpending(&pending);
  // A SIGPIPE that was merely blocked would still be pending and would strike once unblocked, so
  // it must have been consumed, and the mask must be back as it was.
  EXPECT_FALSE(sigismember(&pending, SIGPIPE));
  sigset_t after;
  sigprocmask(SIG_SETMASK, nullptr, &after);
  EXPECT_EQ(sigismember(&after, SIGPIPE), sigismember(&before, SIGPIPE));
}

TEST(StdoutConsoleTest, DropsOutputOnADescriptorThatTakesNone) {
  ScratchDirectory scratch;
  ScratchDirectory::writeFile("IN.TXT", "");
  int readOnly = open("IN.TXT", O_RDONLY);
  ASSERT_GE(readOnly, 0);
  {
    // Writing to a descriptor opened for reading fails with EBADF, as does writing to -1 below;
    // both consoles must swallow the error.
    StdoutConsole console(readOnly, false);
    console.write("lost\r\n");
    console.flush();
  }
  close(readOnly);
  StdoutConsole closed(-1, false);
  closed.write("lost\r\n");
  closed.flush();
  EXPECT_EQ(ScratchDirectory::readFile("IN.TXT"), "");
}

class StdoutConsoleTerminalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!terminal_.ok()) GTEST_SKIP() << "no pseudo-terminal";
    master_ = terminal_.master();
    slave_ = terminal_.slave();
    // Raw: no CR added to a line feed.
    ASSERT_TRUE(terminal_.changeMode([](termios* mode) { cfmakeraw(mode); }));
  }
  PseudoTerminal terminal_;
  int master_ = -1;
  int slave_ = -1;
};

TEST_F(StdoutConsoleTerminalTest, ShowsEachLineAsItEnds) {
  // "Checking FOO.ZIP" has no line end and stays buffered, so the first bar overtakes it. "...
  // done\r\n" releases both pieces. In "next\r\nrest" the line end sends the unfinished "rest"
  // along too, ahead of the last bar.
  StdoutConsole console(slave_, false);
  console.write("Checking FOO.ZIP");
  ASSERT_EQ(write(slave_, "|", 1), 1);
  console.write("... done\r\n");
  ASSERT_EQ(write(slave_, "|", 1), 1);
  console.write("next\r\nrest");
  ASSERT_EQ(write(slave_, "|", 1), 1);
  std::string expected = "|Checking FOO.ZIP... done\r\n|next\r\nrest|";
  EXPECT_EQ(visible(readBytes(master_, expected.size())), visible(expected));
}

// On a terminal what stands of a line goes out before each command, as the sysop
// watches it.
TEST_F(StdoutConsoleTerminalTest, ShowsThePartOfALineBeforeACommand) {
  StdoutConsole console(slave_, false);
  console.write("Working on FOO.ZIP... ");
  console.flushBeforeCommand();
  ASSERT_EQ(write(slave_, "|", 1), 1);
  std::string expected = "Working on FOO.ZIP... |";
  EXPECT_EQ(visible(readBytes(master_, expected.size())), visible(expected));
}

// Sets an environment variable for one scope.
class ScopedVariable {
 public:
  // Only the pointer to the name is kept, so it must outlive this object. The old value is copied,
  // because setenv may invalidate what getenv returned.
  ScopedVariable(const char* name, const char* value) : name_(name) {
    if (const char* old = getenv(name)) old_ = old;
    setenv(name, value, 1);
  }
  ~ScopedVariable() {
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      // A variable that was unset is removed again, not left behind as an empty string.
      unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

TEST(ConsoleLocaleTest, Utf8OnlyWhenTheLocaleCharacterSetIsUtf8) {
  // Copied into a string because a later setlocale call may overwrite the returned buffer.
  std::string before = setlocale(LC_ALL, nullptr);
  {
    // LC_ALL overrides LC_CTYPE and LANG, so the result does not depend on the environment the
    // tests run in.
    ScopedVariable all("LC_ALL", "C");
    EXPECT_FALSE(localeCharacterSetIsUtf8());
  }
  {
    ScopedVariable all("LC_ALL", "POSIX");
    EXPECT_FALSE(localeCharacterSetIsUtf8());
  }
  {
    // A locale that does not exist leaves the C locale, as setlocale would.
    ScopedVariable all("LC_ALL", "xx_NOWHERE.UTF-8");
    EXPECT_FALSE(localeCharacterSetIsUtf8());
  }
  // Not every system has C.UTF-8, so the positive case runs only where it can be created.
  // newlocale leaves the process locale untouched.
  locale_t probe = newlocale(LC_ALL_MASK, "C.UTF-8", static_cast<locale_t>(0));
  if (probe != static_cast<locale_t>(0)) {
    freelocale(probe);
    ScopedVariable all("LC_ALL", "C.UTF-8");
    EXPECT_TRUE(localeCharacterSetIsUtf8());
  }
  EXPECT_EQ(setlocale(LC_ALL, nullptr), before) << "the process locale changed";
}

}  // namespace
}  // namespace korvane
