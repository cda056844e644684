#include "platform/terminal/signals.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <string.h>
#include <unistd.h>

#include <atomic>
#include <iterator>
#include <utility>

#include "platform/base/absolute_path.h"
#include "platform/base/interrupt_record.h"
#include "platform/base/running_tool.h"
#include "platform/base/tool_directories.h"
#include "platform/terminal/stdout_console.h"
#include "platform/terminal/terminal_mode.h"

namespace korvane {

namespace {

constexpr int kInterruptSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGQUIT};

// A slot is written in full before the count that covers it is published, so the
// handler reads only finished paths.
char gScratchPaths[SignalInterrupts::kMaxScratchFiles][PATH_MAX];
std::atomic<int> gScratchCount{0};
static_assert(std::atomic<int>::is_always_lock_free, "the handler reads the count");

// Set once interrupts were first held: an interrupt from then on acts only after the
// listing was rebuilt whole, or left as it was.
std::atomic<bool> gMergeBegun{false};
static_assert(std::atomic<bool>::is_always_lock_free, "the handler reads the flag");

// What each crash signal did before, so that after the terminal is back the signal
// takes that course: the default, or a sanitizer's report.
struct sigaction gPreviousCrashActions[std::size(kCrashSignals)];

sigset_t interruptSet() {
  sigset_t set;
  sigemptyset(&set);
  for (int sig : kInterruptSignals) sigaddset(&set, sig);
  return set;
}

// The console would otherwise stop at whatever the run last printed. The line starts
// on a line of its own, since the console may be in the middle of one. A console that
// is gone raises no SIGPIPE here: the signal stays blocked until the process ends.
// Only write(2): the file layer's writeAll words its failures in an allocated Status.
void sayInterrupted() {
  static constexpr char kUnchanged[] = "\r\nInterrupted - the listing is unchanged.\r\n";
  static constexpr char kWhole[] = "\r\nInterrupted - the listing is whole.\r\n";
  sigset_t pipe;
  sigemptyset(&pipe);
  sigaddset(&pipe, SIGPIPE);
  sigprocmask(SIG_BLOCK, &pipe, nullptr);
  bool whole = gMergeBegun.load(std::memory_order_relaxed);
  const char* data = whole ? kWhole : kUnchanged;
  std::size_t left = whole ? sizeof kWhole - 1 : sizeof kUnchanged - 1;
  while (left > 0) {
    ssize_t written = ::write(STDOUT_FILENO, data, left);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    data += written;
    left -= static_cast<std::size_t>(written);
  }
}

void onInterrupt(int sig) {
  // An archiver still at work would go on writing after the program is gone, also
  // into its private directory: it and all it started end before that goes.
  killRunningTool();
  endToolDescendants();
  removeToolDirectories();
  int count = gScratchCount.load(std::memory_order_acquire);
  for (int i = 0; i < count; ++i) unlink(gScratchPaths[i]);
  writeInterruptRecord(sig);
  // What the console held back goes out before the process does.
  writeConsoleTextInSignalHandler();
  restoreTerminal();
  sayInterrupted();
  _exit(128 + sig);
}

void onStop(int) {
  int savedErrno = errno;
  suspendKeyMode();
  // Stop the way the default action does, so that the shell reports it as a stop by
  // the terminal; in an orphaned process group the kernel drops it and we go on.
  struct sigaction stop = {};
  stop.sa_handler = SIG_DFL;
  sigaction(SIGTSTP, &stop, nullptr);
  sigset_t tstp;
  sigemptyset(&tstp);
  sigaddset(&tstp, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &tstp, nullptr);
  raise(SIGTSTP);
  sigprocmask(SIG_BLOCK, &tstp, nullptr);
  struct sigaction handler = {};
  handler.sa_handler = onStop;
  handler.sa_flags = SA_RESTART;
  sigaction(SIGTSTP, &handler, nullptr);
  resumeKeyMode();
  errno = savedErrno;
}

void onContinue(int) { resumeKeyMode(); }

void onCrash(int sig, siginfo_t* info, void*) {
  // What runs for the program (an archiver, the command interpreter) ends with it.
  killRunningTool();
  writeConsoleTextInSignalHandler();
  restoreTerminal();
  for (std::size_t i = 0; i < std::size(kCrashSignals); ++i) {
    if (kCrashSignals[i] == sig) sigaction(sig, &gPreviousCrashActions[i], nullptr);
  }
  // A fault comes back by itself when the faulting instruction runs again. A signal
  // that was sent (kill, abort, the terminal's quit key) is sent again; it is blocked
  // in here, so it acts as soon as this handler returns.
  bool fault = info != nullptr && info->si_code > 0 && info->si_code != SI_KERNEL &&
               sig != SIGABRT && sig != SIGQUIT;
  if (!fault) raise(sig);
}

bool startedIgnored(int sig) {
  struct sigaction current;
  return sigaction(sig, nullptr, &current) == 0 && current.sa_handler == SIG_IGN;
}

void installInterruptHandlers() {
  struct sigaction action = {};
  action.sa_handler = onInterrupt;
  action.sa_mask = interruptSet();
  sigaddset(&action.sa_mask, SIGTSTP);
  sigaddset(&action.sa_mask, SIGCONT);
  for (int sig : kInterruptSignals) {
    if (!startedIgnored(sig)) sigaction(sig, &action, nullptr);
  }
}

void installJobControlHandlers() {
  struct sigaction action = {};
  action.sa_flags = SA_RESTART;
  if (!startedIgnored(SIGTSTP)) {
    action.sa_handler = onStop;
    sigaction(SIGTSTP, &action, nullptr);
  }
  action.sa_handler = onContinue;
  sigaction(SIGCONT, &action, nullptr);
}

void installCrashHandlers() {
  struct sigaction action = {};
  action.sa_sigaction = onCrash;
  action.sa_flags = SA_SIGINFO | SA_ONSTACK;
  for (std::size_t i = 0; i < std::size(kCrashSignals); ++i) {
    int sig = kCrashSignals[i];
    if (sig == SIGQUIT && startedIgnored(sig)) continue;
    sigaction(sig, &action, &gPreviousCrashActions[i]);
  }
}

}  // namespace

SignalInterrupts::SignalInterrupts(HostPathOf hostPathOf)
    : hostPathOf_(std::move(hostPathOf)) {}

void SignalInterrupts::noteScratchFile(const std::string& dosPath) {
  std::string host = absoluteHostPath(hostPathOf_(dosPath));
  if (host.empty() || host.size() >= PATH_MAX) return;
  int count = gScratchCount.load(std::memory_order_relaxed);
  for (int i = 0; i < count; ++i) {
    if (host == gScratchPaths[i]) return;
  }
  if (count == kMaxScratchFiles) return;
  memcpy(gScratchPaths[count], host.c_str(), host.size() + 1);
  gScratchCount.store(count + 1, std::memory_order_release);
}

void SignalInterrupts::holdInterrupts() {
  gMergeBegun.store(true, std::memory_order_relaxed);
  sigset_t set = interruptSet();
  sigprocmask(SIG_BLOCK, &set, nullptr);
}

void SignalInterrupts::releaseInterrupts() {
  sigset_t set = interruptSet();
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
}

void installSignalHandlers() {
  // Twice would record our own crash handler as the course to take after it.
  static bool installed = false;
  if (installed) return;
  installed = true;
  installInterruptHandlers();
  installJobControlHandlers();
  installCrashHandlers();
}

}  // namespace korvane
