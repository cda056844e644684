#include "platform/linux_platform.h"

#include <csignal>
#include <cstdlib>

#include "platform/commands/builtin_interpreter.h"
#include "platform/commands/comspec_interpreter.h"
#include "platform/environment_options.h"
#include "platform/extract/read_ahead.h"
#include "platform/terminal/command_tail.h"
#include "platform/terminal/standard_streams.h"
#include "platform/terminal/terminal_mode.h"

namespace korvane {
namespace {

// The program COMSPEC names, or null for none.
const char* comspecProgram() {
  const char* comspec = std::getenv("COMSPEC");
  return comspec != nullptr && *comspec != '\0' ? comspec : nullptr;
}

// The program COMSPEC names, as under DOS; without one, the built-in command layer,
// which keeps the run's scratch files in `memory`.
std::unique_ptr<CommandInterpreter> interpreterFor(DosPathResolver& resolver,
                                                   ArchiveExtractor& extractor,
                                                   MemoryFiles& memory,
                                                   AbandonedNameSweep& sweep,
                                                   std::chrono::milliseconds timeLimit) {
  if (const char* comspec = comspecProgram()) {
    // The tools' time limit holds for each line, whatever the line runs.
    return std::make_unique<ComspecInterpreter>(comspec, timeLimit);
  }
  return std::make_unique<BuiltinInterpreter>(
      resolver, standardBuiltinCommands(extractor), &memory, &sweep);
}

const char* environmentVariable(const char* name) { return std::getenv(name); }

// The sysop's settings in the environment; the first one that is wrong fails the run
// before anything is done.
Status readSettings(std::chrono::milliseconds* toolTimeLimit,
                    std::size_t* readAheadWorkers) {
  Status s = toolTimeLimitFrom(std::getenv(kToolTimeLimitVariable), toolTimeLimit);
  if (!s.ok()) return s;
  return capReadAheadWorkers(std::getenv(kReadAheadVariable), readAheadWorkers);
}

}  // namespace

LinuxPlatform::ProcessSetup::ProcessSetup() {
  openMissingStandardStreams();
  // A write past a file size limit or to a closed pipe fails with an error code
  // instead of ending the process, so that the run can still report it and leave the
  // listing intact.
  std::signal(SIGXFSZ, SIG_IGN);
  std::signal(SIGPIPE, SIG_IGN);
  // Without TZ the C library looks at /etc/localtime again at every time conversion
  // (libarchive makes several per archive); naming it keeps the same zone, read once.
  setenv("TZ", ":/etc/localtime", 0);
  installSignalHandlers();
}

LinuxPlatform::LinuxPlatform(int argc, char** argv)
    : commandTail_(commandTailFromArguments(argc, argv)),
      options_(runOptionsFrom(environmentVariable)),
      sweep_(!options_.dryRun),
      files_(resolver_, comspecProgram() == nullptr ? &scratch_ : nullptr, &sweep_),
      listings_(resolver_, &sweep_),
      interrupts_([this](const std::string& dosPath) {
        std::string host;
        return resolver_.resolve(dosPath, &host).ok() ? host : std::string();
      }),
      locks_(resolver_),
      report_(reportPathFrom(environmentVariable),
              [this](const std::string& dosPath) {
                std::string host;
                return resolver_.resolve(dosPath, &host).ok() ? host : std::string();
              }),
      readAheadWorkers_(defaultPrefetchWorkers()),
      settings_(readSettings(&toolTimeLimit_, &readAheadWorkers_)),
      extractor_(environmentToolLocator(), toolTimeLimit_, readAheadWorkers_, &sweep_),
      interpreter_(
          interpreterFor(resolver_, extractor_, scratch_, sweep_, toolTimeLimit_)),
      platform_{console_,    keys_,  files_,  listings_, *interpreter_,
                interrupts_, locks_, report_, settings_, options_} {
  console_.holdForWaysOut();
  enterKeyMode(0);
}

LinuxPlatform::~LinuxPlatform() {
  console_.flush();
  restoreTerminal();
}

}  // namespace korvane
