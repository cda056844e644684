// The signal side of the process on Linux. An interrupt (SIGINT, SIGTERM, SIGHUP)
// ends the running outside tool with all it started, removes the tools' private
// directories and the scratch files this run noted, puts the terminal back, says on
// standard output that the run was interrupted and whether the listing is unchanged
// (before interrupts were first held) or whole (after), and ends the process with
// status 128 + signal, unless it is held, in which case it acts on release. A stop gives
// the terminal back to the shell, a continue takes it again, and a crash signal puts the
// terminal back and then takes its usual course. Scratch paths live in static storage the
// handlers can walk; there is one set per process, however many SignalInterrupts exist.
// The handlers make only async-signal-safe calls. SignalInterrupts and
// installSignalHandlers are for the main thread: holdInterrupts blocks signals for the
// calling thread only, which holds them for the process because the key source's clock
// thread blocks every signal. Nothing here reports a failure.
#ifndef KORVANE_PLATFORM_TERMINAL_SIGNALS_H_
#define KORVANE_PLATFORM_TERMINAL_SIGNALS_H_

#include <functional>
#include <string>

#include "platform/interrupts.h"

namespace korvane {

class SignalInterrupts : public Interrupts {
 public:
  // The host path of a DOS path, as the file system layer resolves it; empty when it
  // has none.
  using HostPathOf = std::function<std::string(const std::string& dosPath)>;

  explicit SignalInterrupts(HostPathOf hostPathOf);

  // The host path is taken now (made absolute against the current directory), so
  // the handler needs no resolving. A path noted twice is kept once. Up to
  // kMaxScratchFiles paths are kept; further ones, and paths of PATH_MAX bytes or
  // more, are not removed by an interrupt.
  void noteScratchFile(const std::string& dosPath) override;
  void holdInterrupts() override;
  void releaseInterrupts() override;

  static constexpr int kMaxScratchFiles = 32;

 private:
  HostPathOf hostPathOf_;
};

// Installs the handlers for interrupts, stops, continues and crash signals. An
// interrupt or stop signal that the process was started ignoring (nohup, a
// background job of a shell without job control) stays ignored. Call it before
// enterKeyMode; a second call does nothing.
void installSignalHandlers();

}  // namespace korvane

#endif  // KORVANE_PLATFORM_TERMINAL_SIGNALS_H_
