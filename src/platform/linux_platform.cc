#include "platform/linux_platform.h"

#include <csignal>
#include <cstdlib>

#include "platform/comspec_interpreter.h"
#include "platform/terminal_mode.h"

namespace korvane {
namespace {

// Stands in for the command interpreter when there is none to run.
class MissingInterpreter : public CommandInterpreter {
 public:
  Status run(const std::string& commandLine) override {
    return Status::Failure("running \"" + commandLine +
                               "\": no command interpreter, since COMSPEC is not set",
                           kIllegalFunctionCall);
  }
};

std::unique_ptr<CommandInterpreter> interpreterFromEnvironment() {
  const char* comspec = std::getenv("COMSPEC");
  if (comspec != nullptr && *comspec != '\0') {
    return std::make_unique<ComspecInterpreter>(comspec);
  }
  return std::make_unique<MissingInterpreter>();
}

}  // namespace

// A write past a file size limit or to a closed pipe fails with an error code instead
// of ending the process, so that the run can still report it and leave the listing
// intact.
LinuxPlatform::ProcessSetup::ProcessSetup() {
  std::signal(SIGXFSZ, SIG_IGN);
  std::signal(SIGPIPE, SIG_IGN);
  installSignalHandlers();
}

LinuxPlatform::LinuxPlatform()
    : files_(resolver_),
      interrupts_([this](const std::string& dosPath) {
        std::string host;
        return resolver_.resolve(dosPath, &host).ok() ? host : std::string();
      }),
      interpreter_(interpreterFromEnvironment()),
      platform_{console_, keys_, files_, *interpreter_, interrupts_} {
  enterKeyMode(0);
}

LinuxPlatform::~LinuxPlatform() {
  console_.flush();
  restoreTerminal();
}

}  // namespace korvane
