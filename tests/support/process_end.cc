/*
 * Polls a process's entry in /proc every 10 ms until it is gone or a zombie, or 100 waits have
 * passed.
 */
#include "support/process_end.h"

#include <chrono>
#include <cstddef>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

namespace korvane {

bool goneSoon(int pid) {
  auto gone = [pid] {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), {});
    // The name in parentheses may itself hold ')', so the last one counts: "7 (a) b) Z 1" yields
    // "Z".
    std::size_t close = text.rfind(')');
    return text.empty() ||
           (close != std::string::npos && text.substr(close + 2, 1) == "Z");
  };
  for (int i = 0; i < 100 && !gone(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return gone();
}

}  // namespace korvane
