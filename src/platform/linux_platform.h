// LinuxPlatform builds the services of a run on Linux and owns them: the console on
// standard output, the keyboard on standard input (a terminal in key mode for the
// whole run), the DOS path resolver and the file system behind it, the signal
// handling, and the command interpreter: the program COMSPEC names, or else the
// built-in command layer with its archive extraction. Its destructor gives the
// terminal back.
#ifndef KORVANE_PLATFORM_LINUX_PLATFORM_H_
#define KORVANE_PLATFORM_LINUX_PLATFORM_H_

#include <memory>

#include "platform/archive_extraction.h"
#include "platform/command_interpreter.h"
#include "platform/dos_path_resolver.h"
#include "platform/host_file_system.h"
#include "platform/platform.h"
#include "platform/signals.h"
#include "platform/stdin_key_source.h"
#include "platform/stdout_console.h"

namespace korvane {

class LinuxPlatform {
 public:
  // Call openMissingStandardStreams first.
  LinuxPlatform();
  ~LinuxPlatform();
  LinuxPlatform(const LinuxPlatform&) = delete;
  LinuxPlatform& operator=(const LinuxPlatform&) = delete;

  Platform& platform() { return platform_; }

 private:
  // Readies the process before any service is made.
  struct ProcessSetup {
    ProcessSetup();
  };

  ProcessSetup setup_;
  DosPathResolver resolver_;
  HostFileSystem files_;
  StdoutConsole console_;
  StdinKeySource keys_;
  SignalInterrupts interrupts_;
  ChainedArchiveExtractor extractor_;
  std::unique_ptr<CommandInterpreter> interpreter_;
  Platform platform_;
};

}  // namespace korvane

#endif  // KORVANE_PLATFORM_LINUX_PLATFORM_H_
