// A tiny program for the pseudo-terminal test: puts standard input into key mode,
// prints "READY", then polls the keyboard and prints "K<code>" for every poll that
// returns a key other than 0. It ends at the key 'q', or on its own after the number
// of milliseconds given as its argument, and always with the terminal as it found it.
#include <stdlib.h>
#include <time.h>

#include <cstdint>
#include <string>

#include "platform/terminal/signals.h"
#include "platform/terminal/standard_streams.h"
#include "platform/terminal/stdin_key_source.h"
#include "platform/terminal/stdout_console.h"
#include "platform/terminal/terminal_mode.h"

namespace {

std::int64_t millisecondsNow() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return std::int64_t{now.tv_sec} * 1000 + now.tv_nsec / 1'000'000;
}

}  // namespace

int main(int argc, char** argv) {
  korvane::openMissingStandardStreams();
  korvane::installSignalHandlers();
  korvane::enterKeyMode(0);
  const std::int64_t limit = argc > 1 ? std::atoll(argv[1]) : 60'000;
  const std::int64_t deadline = millisecondsNow() + limit;
  {
    korvane::StdoutConsole console(1, false);
    korvane::StdinKeySource keys;
    console.write("READY\r\n");
    while (millisecondsNow() < deadline) {
      int key = keys.pollKey();
      if (key != 0) {
        std::string line = "K";
        line += std::to_string(key);
        line += "\r\n";
        console.write(line);
      }
      if (key == 'q') break;
      const timespec pause{0, 200'000};
      nanosleep(&pause, nullptr);
    }
  }
  korvane::restoreTerminal();
  return 0;
}
