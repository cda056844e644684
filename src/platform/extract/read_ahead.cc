#include "platform/extract/read_ahead.h"

#include <sched.h>

#include <algorithm>
#include <charconv>
#include <fstream>
#include <sstream>
#include <string>

namespace korvane {
namespace {

// Enough for any machine the program will meet; a larger one counts as this many.
constexpr int kMostProcessors = 4096;
// More digits than this in the setting could only be a mistake.
constexpr std::size_t kMostDigits = 4;

std::size_t affinityProcessors() {
  cpu_set_t* set = CPU_ALLOC(kMostProcessors);
  if (set == nullptr) return 1;
  std::size_t size = CPU_ALLOC_SIZE(kMostProcessors);
  int count = sched_getaffinity(0, size, set) == 0 ? CPU_COUNT_S(size, set) : 1;
  CPU_FREE(set);
  return static_cast<std::size_t>(std::max(count, 1));
}

std::string firstLineOf(const std::string& path) {
  std::ifstream file(path);
  std::string line;
  std::getline(file, line);
  return line;
}

// The tightest quota of the cgroup at `path` under `root` and of its parents, as
// cpu.max texts: cgroup v2 keeps one file, v1 the quota and the period apart.
std::size_t quotaProcessors(const std::string& root, std::string path, bool v2) {
  std::size_t tightest = 0;
  for (;;) {
    std::string dir = root + path;
    std::string text = v2 ? firstLineOf(dir + "/cpu.max")
                          : firstLineOf(dir + "/cpu.cfs_quota_us") + " " +
                                firstLineOf(dir + "/cpu.cfs_period_us");
    std::size_t allowed = processorsOfQuota(text);
    if (allowed != 0) tightest = tightest == 0 ? allowed : std::min(tightest, allowed);
    if (path.empty() || path == "/") return tightest;
    std::size_t slash = path.rfind('/');
    path.erase(slash == std::string::npos ? 0 : slash);
  }
}

// The quota of the process's cgroup, from /proc/self/cgroup: "0::/path" for v2,
// "N:...cpu...:/path" for v1. A container sees its own cgroup as the mount's root.
std::size_t cgroupProcessors() {
  std::ifstream cgroups("/proc/self/cgroup");
  std::string line;
  std::size_t tightest = 0;
  auto take = [&](std::size_t allowed) {
    if (allowed != 0) tightest = tightest == 0 ? allowed : std::min(tightest, allowed);
  };
  while (std::getline(cgroups, line)) {
    std::size_t first = line.find(':');
    std::size_t second = line.find(':', first + 1);
    if (first == std::string::npos || second == std::string::npos) continue;
    std::string controllers = line.substr(first + 1, second - first - 1);
    std::string path = line.substr(second + 1);
    if (line.starts_with("0::")) {
      take(quotaProcessors("/sys/fs/cgroup", path, true));
      take(quotaProcessors("/sys/fs/cgroup/unified", path, true));
      continue;
    }
    std::stringstream names(controllers);
    std::string name;
    bool cpu = false;
    while (std::getline(names, name, ',')) cpu = cpu || name == "cpu";
    if (!cpu) continue;
    for (const char* root : {"/sys/fs/cgroup/cpu", "/sys/fs/cgroup/cpu,cpuacct"}) {
      take(quotaProcessors(root, path, false));
      take(quotaProcessors(root, "", false));
    }
  }
  return tightest;
}

bool wholeNumber(std::string_view text, long long* value) {
  if (text.empty()) return false;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), *value);
  return error == std::errc() && end == text.data() + text.size() && *value >= 0;
}

}  // namespace

std::size_t processorsOfQuota(std::string_view cpuMax) {
  std::size_t blank = cpuMax.find(' ');
  if (blank == std::string_view::npos) return 0;
  long long quota = 0, period = 0;
  if (!wholeNumber(cpuMax.substr(0, blank), &quota) ||
      !wholeNumber(cpuMax.substr(blank + 1), &period) || quota <= 0 || period <= 0) {
    return 0;  // "max", v1's -1, or nothing readable
  }
  return static_cast<std::size_t>((quota + period - 1) / period);
}

std::size_t usableProcessors() {
  std::size_t processors = affinityProcessors();
  std::size_t quota = cgroupProcessors();
  return quota != 0 ? std::min(processors, quota) : processors;
}

std::size_t readAheadWorkersFor(std::size_t processors) {
  return std::min(processors > 0 ? processors - 1 : 0, kMaxReadAheadWorkers);
}

Status capReadAheadWorkers(const char* setting, std::size_t* workers) {
  if (setting == nullptr || *setting == '\0') return Status::Ok();
  std::string_view text(setting);
  long long cap = 0;
  if (text.size() > kMostDigits || text.find_first_not_of("0123456789") != text.npos ||
      !wholeNumber(text, &cap)) {
    return Status::Failure(std::string(kReadAheadVariable) + " is \"" +
                           std::string(text) +
                           "\": it must be the most worker threads that read archives "
                           "ahead, a whole number from 0 to 9999");
  }
  *workers = std::min(*workers, static_cast<std::size_t>(cap));
  return Status::Ok();
}

}  // namespace korvane
