#include "platform/terminal/stdout_console.h"

#include <errno.h>
#include <langinfo.h>
#include <locale.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <strings.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "platform/base/held_console_text.h"
#include "platform/base/sigpipe_guard.h"
#include "platform/terminal/cp437.h"

namespace korvane {

namespace {

// Writes all of `data`, going on after interruptions and partial writes. When the
// descriptor takes no more the rest is dropped: the console's text is never a failure
// of the run (console_output.h), so there is nothing to return.
void writeOrDrop(int fd, const char* data, std::size_t size, SigpipeGuard* guard) {
  while (size > 0) {
    ssize_t written = ::write(fd, data, size);
    if (written > 0) {
      data += written;
      size -= static_cast<std::size_t>(written);
      continue;
    }
    if (written < 0 && errno == EINTR) continue;
    if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // Someone set O_NONBLOCK on a descriptor we share: wait until it takes more.
      pollfd ready{fd, POLLOUT, 0};
      if (::poll(&ready, 1, -1) >= 0 || errno == EINTR) continue;
    }
    if (written < 0 && errno == EPIPE && guard != nullptr) guard->noteBrokenPipe();
    return;
  }
}

// A write to a closed pipe then fails with EPIPE and raises nothing: no guard needed.
bool pipeSignalIgnored() {
  struct sigaction current {};
  return sigaction(SIGPIPE, nullptr, &current) == 0 && current.sa_handler == SIG_IGN;
}

}  // namespace

bool localeCharacterSetIsUtf8() {
  // newlocale reads the same variables as setlocale(LC_ALL, "") but leaves the
  // process in the C locale, so no other code changes how it treats bytes.
  locale_t environment = newlocale(LC_ALL_MASK, "", static_cast<locale_t>(0));
  if (environment == static_cast<locale_t>(0)) return false;
  const char* codeset = nl_langinfo_l(CODESET, environment);
  bool utf8 = codeset != nullptr &&
              (strcasecmp(codeset, "UTF-8") == 0 || strcasecmp(codeset, "UTF8") == 0);
  freelocale(environment);
  return utf8;
}

namespace {

// The console that a signal handler and releaseHeldConsoleText write out, and the
// thread that may do the latter.
std::atomic<StdoutConsole*> gHeldConsole{nullptr};
pthread_t gHeldConsoleThread;
static_assert(std::atomic<StdoutConsole*>::is_always_lock_free, "the handler reads it");
static_assert(std::atomic<std::size_t>::is_always_lock_free, "the handler reads it");

// The signals whose handlers write the held text out: while the main thread writes it
// itself they wait, so that no byte goes out twice.
class InterruptsHeld {
 public:
  InterruptsHeld() {
    sigset_t set;
    sigemptyset(&set);
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&set, sig);
    pthread_sigmask(SIG_BLOCK, &set, &previous_);
  }
  ~InterruptsHeld() { pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }
  InterruptsHeld(const InterruptsHeld&) = delete;
  InterruptsHeld& operator=(const InterruptsHeld&) = delete;

 private:
  sigset_t previous_;
};

}  // namespace

StdoutConsole::StdoutConsole(int fd) : StdoutConsole(fd, localeCharacterSetIsUtf8()) {}

StdoutConsole::StdoutConsole(int fd, bool utf8)
    : fd_(fd),
      utf8_(utf8),
      terminal_(isatty(fd) == 1),
      pipeSignalIgnored_(pipeSignalIgnored()) {}

StdoutConsole::~StdoutConsole() {
  flush();
  StdoutConsole* self = this;
  if (gHeldConsole.compare_exchange_strong(self, nullptr)) {
    setHeldConsoleTextRelease(nullptr);
  }
}

void StdoutConsole::holdForWaysOut() {
  gHeldConsoleThread = pthread_self();
  gHeldConsole.store(this);
  setHeldConsoleTextRelease(&StdoutConsole::releaseHeld);
}

void StdoutConsole::releaseHeld() {
  StdoutConsole* console = gHeldConsole.load();
  if (console != nullptr && pthread_equal(pthread_self(), gHeldConsoleThread)) {
    console->flush();
  }
}

void StdoutConsole::append(std::string_view bytes) {
  while (!bytes.empty()) {
    std::size_t fill = fill_.load(std::memory_order_relaxed);
    if (fill == kBufferSize) {
      flush();
      fill = 0;
    }
    const std::size_t n = std::min(bytes.size(), kBufferSize - fill);
    std::memcpy(buffer_ + fill, bytes.data(), n);
    fill_.store(fill + n, std::memory_order_release);
    bytes.remove_prefix(n);
  }
}

void StdoutConsole::write(std::string_view text) {
  if (utf8_) {
    converted_.clear();
    appendCp437AsUtf8(text, &converted_);
    append(converted_);
  } else {
    append(text);
  }
  if (terminal_ && text.find('\n') != std::string_view::npos) flush();
}

void StdoutConsole::beep() { append("\a"); }

void StdoutConsole::flushBeforeCommand() {
  if (terminal_) flush();
}

void StdoutConsole::flush() {
  if (fill_.load(std::memory_order_relaxed) == 0) return;
  InterruptsHeld held;
  const std::size_t fill = fill_.load(std::memory_order_relaxed);
  if (pipeSignalIgnored_) {
    writeOrDrop(fd_, buffer_, fill, nullptr);
  } else {
    SigpipeGuard guard;
    writeOrDrop(fd_, buffer_, fill, &guard);
  }
  fill_.store(0, std::memory_order_release);
}

void writeConsoleTextInSignalHandler() {
  StdoutConsole* console = gHeldConsole.load();
  if (console == nullptr) return;
  const char* data = console->buffer_;
  std::size_t left = console->fill_.load(std::memory_order_acquire);
  while (left > 0) {
    ssize_t written = ::write(console->fd_, data, left);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    data += written;
    left -= static_cast<std::size_t>(written);
  }
  console->fill_.store(0, std::memory_order_relaxed);
}

}  // namespace korvane
