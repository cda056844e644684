#include "support/process_end.h"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

namespace korvane {

namespace {

// What a file of /proc holds; empty when it cannot be read, as when its process
// ends while it is read (which a stream would report by throwing).
std::string procFile(const std::string& path) {
  std::string text;
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return text;
  char buffer[4096];
  for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) text.append(buffer, n);
  ::close(fd);
  return text;
}

// Ended, or only waiting to be reaped.
bool endedNow(int pid) {
  std::string text = procFile("/proc/" + std::to_string(pid) + "/stat");
  std::size_t close = text.rfind(')');
  return text.empty() || (close != std::string::npos && text.substr(close + 2, 1) == "Z");
}

// Whether `text` holds `token` with no digit right before or after it, so that the
// token 30.12 of one test is not found in the 30.123 of another.
bool holdsWord(const std::string& text, const std::string& token) {
  auto digit = [](char c) { return c >= '0' && c <= '9'; };
  for (std::size_t at = text.find(token); at != std::string::npos;
       at = text.find(token, at + 1)) {
    std::size_t end = at + token.size();
    if ((at == 0 || !digit(text[at - 1])) && (end == text.size() || !digit(text[end]))) {
      return true;
    }
  }
  return false;
}

}  // namespace

bool goneSoon(int pid) {
  auto gone = [pid] { return endedNow(pid); };
  for (int i = 0; i < 100 && !gone(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return gone();
}

int runningWith(const std::string& token) {
  int count = 0;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
    std::string name = entry.path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    if (name == std::to_string(::getpid())) continue;
    std::string text = procFile(entry.path() / "cmdline");
    if (holdsWord(text, token) && !endedNow(std::stoi(name))) ++count;
  }
  return count;
}

bool allGoneSoon(const std::string& token) {
  for (int i = 0; i < 100; ++i) {
    if (runningWith(token) == 0) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return runningWith(token) == 0;
}

bool pidNamespacesWork() { return std::system("unshare -Up true >/dev/null 2>&1") == 0; }

}  // namespace korvane
