// korvane FileList DiskDir [Maximum Lines] [-V]: brings a PCBoard file listing up to
// date with the archives in its file area.
#include "platform/command_tail.h"
#include "platform/linux_platform.h"
#include "platform/signals.h"
#include "run/run_program.h"

int main(int argc, char** argv) {
  korvane::openMissingStandardStreams();
  korvane::LinuxPlatform host;
  return korvane::runProgram(host.platform(),
                             korvane::commandTailFromArguments(argc, argv));
}
