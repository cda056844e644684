// How many worker threads read archives ahead: one fewer than the processors the run
// may use (its CPU affinity, and its cgroup's CPU quota where one is set), at most
// eight, and none on a single processor, where a worker could only take turns with the
// main thread. The sysop caps the number with KORVANE_READ_AHEAD (0: none); a program
// that runs several areas at once sets it for each.
#ifndef KORVANE_PLATFORM_EXTRACT_READ_AHEAD_H_
#define KORVANE_PLATFORM_EXTRACT_READ_AHEAD_H_

#include <cstddef>
#include <string_view>

#include "platform/base/status.h"

namespace korvane {

inline constexpr const char* kReadAheadVariable = "KORVANE_READ_AHEAD";
inline constexpr std::size_t kMaxReadAheadWorkers = 8;

// The processors the calling thread may run on, bounded by the CPU quota of the
// process's cgroup; at least one.
std::size_t usableProcessors();

// The processors a quota allows, rounded up, from the text of a cgroup's cpu.max
// ("150000 100000" allows 2); 0 for no quota ("max 100000") or a text that says none.
std::size_t processorsOfQuota(std::string_view cpuMax);

// The workers for `processors` processors, before any cap.
std::size_t readAheadWorkersFor(std::size_t processors);

// Caps `*workers` by `setting`, the variable's value (null when it is not set); none
// or an empty one leaves it. A value that is not a whole number fails, saying what it
// should be.
Status capReadAheadWorkers(const char* setting, std::size_t* workers);

}  // namespace korvane

#endif  // KORVANE_PLATFORM_EXTRACT_READ_AHEAD_H_
