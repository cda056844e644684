// fake_comspec: a command interpreter for tests, called as "fake_comspec /C <line>".
// It logs the line and carries it out with the commands of fake_comspec_commands.h.
// Two settings let a test make a step go wrong: FAKE_SKIP names one command line that
// is logged but not carried out, and FAKE_SIGNAL_ON names one before which the double
// sends SIGTERM to the program that started it.
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "platform/base/dos_case.h"
#include "platform/commands/builtin_command.h"
#include "platform/commands/builtin_interpreter.h"
#include "platform/files/dos_path_resolver.h"
#include "support/fake_comspec_commands.h"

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
  return interpreter.run(argv[2]).ok() ? 0 : 1;
}
