// korvane FileList DiskDir [Maximum Lines] [-V]: brings a PCBoard file listing up to
// date with the archives in its file area.
#include "platform/linux_platform.h"
#include "run/run_program.h"

int main(int argc, char** argv) {
  korvane::LinuxPlatform host(argc, argv);
  return korvane::runProgram(host.platform(), host.commandTail());
}
