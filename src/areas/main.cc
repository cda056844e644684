// korvane-areas: every file area of a PCBoard BBS, read from the BBS's own
// configuration.
#include <unistd.h>

#include <iostream>

#include "areas/areas_program.h"
#include "platform/terminal/standard_streams.h"

int main(int argc, char** argv) {
  korvane::openMissingStandardStreams();
  return korvane::runAreasProgram(argc, argv, std::cout, std::cerr, isatty(1) == 1);
}
