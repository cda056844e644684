// LinuxPlatform builds the services of a run on Linux and owns them: the console on
// standard output, the keyboard on standard input (a terminal in key mode for the
// whole run), the DOS path resolver with the file system and the listing store behind
// it, the signal handling, and the command interpreter: the program COMSPEC names, or
// else the built-in command layer with its archive extraction; and the sweep of the
// names that killed runs left, for those that make such names. It is made once, first
// thing in main, and its destructor gives the terminal back.
#ifndef KORVANE_PLATFORM_LINUX_PLATFORM_H_
#define KORVANE_PLATFORM_LINUX_PLATFORM_H_

#include <chrono>
#include <memory>
#include <string>

#include "platform/base/abandoned_names.h"
#include "platform/command_interpreter.h"
#include "platform/extract/extractor_chain.h"
#include "platform/files/dos_path_resolver.h"
#include "platform/files/host_file_system.h"
#include "platform/files/host_listing_store.h"
#include "platform/files/host_run_lock.h"
#include "platform/files/report_file.h"
#include "platform/platform.h"
#include "platform/terminal/signals.h"
#include "platform/terminal/stdin_key_source.h"
#include "platform/terminal/stdout_console.h"

namespace korvane {

class LinuxPlatform {
 public:
  // `argc` and `argv` as main received them.
  LinuxPlatform(int argc, char** argv);
  ~LinuxPlatform();
  LinuxPlatform(const LinuxPlatform&) = delete;
  LinuxPlatform& operator=(const LinuxPlatform&) = delete;

  Platform& platform() { return platform_; }
  // The program's command line as one DOS command tail.
  const std::string& commandTail() const { return commandTail_; }

 private:
  // Readies the process before any service is made: the standard streams, the
  // signals, the time zone.
  struct ProcessSetup {
    ProcessSetup();
  };

  ProcessSetup setup_;
  std::string commandTail_;
  RunOptions options_;
  AbandonedNameSweep sweep_;
  DosPathResolver resolver_;
  // The scratch files of the current directory, in memory with the built-in layer.
  MemoryFiles scratch_;
  HostFileSystem files_;
  HostListingStore listings_;
  StdoutConsole console_;
  StdinKeySource keys_;
  SignalInterrupts interrupts_;
  HostRunLock locks_;
  ReportFile report_;
  std::chrono::milliseconds toolTimeLimit_;
  std::size_t readAheadWorkers_;
  Status settings_;
  ExtractorChain extractor_;
  std::unique_ptr<CommandInterpreter> interpreter_;
  Platform platform_;
};

}  // namespace korvane

#endif  // KORVANE_PLATFORM_LINUX_PLATFORM_H_
