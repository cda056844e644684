#include "platform/terminal/stdout_console.h"

#include <errno.h>
#include <langinfo.h>
#include <locale.h>
#include <poll.h>
#include <signal.h>
#include <strings.h>
#include <time.h>
#include <unistd.h>

#include <cstddef>

#include "platform/base/sigpipe_guard.h"
#include "platform/terminal/cp437.h"

namespace korvane {

namespace {

// Large enough that a listing's worth of progress lines costs a handful of writes.
constexpr std::size_t kBufferSize = 64 * 1024;

// Writes all of `data`, going on after interruptions and partial writes. Returns false
// when the descriptor takes no more; the caller drops the rest.
bool writeAll(int fd, const char* data, std::size_t size, SigpipeGuard* guard) {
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
    return false;
  }
  return true;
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

StdoutConsole::StdoutConsole(int fd) : StdoutConsole(fd, localeCharacterSetIsUtf8()) {}

StdoutConsole::StdoutConsole(int fd, bool utf8)
    : fd_(fd),
      utf8_(utf8),
      terminal_(isatty(fd) == 1),
      pipeSignalIgnored_(pipeSignalIgnored()) {
  buffer_.reserve(kBufferSize + 1024);
}

StdoutConsole::~StdoutConsole() { flush(); }

void StdoutConsole::write(std::string_view text) {
  if (utf8_) {
    appendCp437AsUtf8(text, &buffer_);
  } else {
    buffer_.append(text);
  }
  if (buffer_.size() >= kBufferSize ||
      (terminal_ && text.find('\n') != std::string_view::npos)) {
    flush();
  }
}

void StdoutConsole::beep() { buffer_.push_back('\a'); }

void StdoutConsole::flush() {
  if (buffer_.empty()) return;
  if (pipeSignalIgnored_) {
    writeAll(fd_, buffer_.data(), buffer_.size(), nullptr);
  } else {
    SigpipeGuard guard;
    writeAll(fd_, buffer_.data(), buffer_.size(), &guard);
  }
  buffer_.clear();
}

}  // namespace korvane
