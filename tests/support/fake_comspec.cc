// fake_comspec: a command interpreter for tests, called as "fake_comspec /C <line>".
// It logs the line and carries it out with the commands of fake_comspec_commands.h.
// Settings let a test make a step go wrong: FAKE_SKIP names one command line that is
// logged but not carried out, FAKE_SIGNAL_ON names one before which the double sends
// SIGTERM to the program that started it, and FAKE_HANG_ON names one after which the
// double never returns: it starts a child, and both ignore SIGTERM and wait for
// ever; FAKE_HANG_PIDS names a file that gets both process ids, one per line.
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/base/dos_case.h"
#include "platform/commands/builtin_command.h"
#include "platform/commands/builtin_interpreter.h"
#include "platform/files/dos_path_resolver.h"
#include "support/fake_comspec_commands.h"

namespace {

// Never returns: this process and a child of its own in its process group ignore
// SIGTERM and wait, so that only a kill of the whole group with SIGKILL ends them.
[[noreturn]] void hangForEver() {
  signal(SIGTERM, SIG_IGN);
  pid_t child = fork();
  if (child > 0) {
    // Written beside and renamed, so that whoever sees the file sees both ids.
    if (const char* pids = std::getenv("FAKE_HANG_PIDS")) {
      std::string written = std::string(pids) + ".new";
      if (FILE* file = std::fopen(written.c_str(), "w")) {
        std::fprintf(file, "%d\n%d\n", static_cast<int>(getpid()),
                     static_cast<int>(child));
        std::fclose(file);
        std::rename(written.c_str(), pids);
      }
    }
  }
  for (;;) pause();
}

}  // namespace

int main(int argc, char** argv) {
  using namespace korvane;
  if (argc != 3 || dosUpper(argv[1]) != "/C") {
    std::fprintf(stderr, "usage: fake_comspec /C <command line>\n");
    return 2;
  }
  if (const char* log = std::getenv("FAKE_COMSPEC_LOG")) appendToCommandLog(log, argv[2]);
  const char* signalOn = std::getenv("FAKE_SIGNAL_ON");
  if (signalOn != nullptr && std::string_view(signalOn) == argv[2])
    kill(getppid(), SIGTERM);
  const char* skip = std::getenv("FAKE_SKIP");
  if (skip != nullptr && std::string_view(skip) == argv[2]) return 0;
  DosPathResolver resolver;
  BuiltinInterpreter interpreter(resolver, fakeComspecCommands());
  bool ran = interpreter.run(argv[2]).ok();
  const char* hang = std::getenv("FAKE_HANG_ON");
  if (hang != nullptr && std::string_view(hang) == argv[2]) hangForEver();
  return ran ? 0 : 1;
}
