// runAreas runs korvane on each area that can run: one process per area, started from
// an argument vector without a shell, in a private working directory of its own
// (removed after it; its name holds this process's id, so that the next run sweeps
// what a killed one left), in a process group of its own, with standard input from
// /dev/null, its console output to a pipe that is kept, COMSPEC out of its environment
// (unless one is given), its read-ahead threads capped, and its report (KORVANE_REPORT)
// in its private directory, where the area's outcome is read from. Up to `jobs` areas run
// at once, never two with one listing or with derived backup names that coincide. An area
// that runs past its time limit gets SIGTERM, then SIGKILL. SIGINT, SIGTERM and SIGHUP
// are passed to the running areas, no further area starts, and the runs are waited for.
#ifndef KORVANE_AREAS_AREA_RUNNER_H_
#define KORVANE_AREAS_AREA_RUNNER_H_

#include <csignal>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "areas/area.h"
#include "areas/child_report.h"

namespace korvane {

struct RunSettings {
  std::string korvane;  // host path of the program
  unsigned jobs = 1;
  std::optional<unsigned> timeLimitSeconds;
  unsigned killGraceSeconds = 5;  // from SIGTERM to SIGKILL
  std::optional<std::string> comspec;
  bool dryRun = false;  // KORVANE_DRY_RUN=1 for each run
  // Set in each run's environment: the drives given, KORVANE_READ_AHEAD.
  std::vector<std::pair<std::string, std::string>> variables;
};

struct AreaRun {
  std::size_t area = 0;  // its index in the list
  // From the run's report: "ok", "locked", "missing directory", "signal", "failed:
  // <its exit reason>"; without one, from how it ended: "timed out", "signal: <name>",
  // "failed: no report"; or "not run: interrupted", "failed: <why it did not start>".
  std::string outcome;
  bool ok = false;
  ChildSummary summary;  // found when the run left one
  std::string report;    // the run's report, JSON Lines
  std::string console;   // the last of what it printed
  double seconds = 0;
};

// Set by the signal handlers of the caller: the signal that asks the runs to end.
using StopSignal = volatile std::sig_atomic_t;

struct RunEvents {
  std::function<void(std::size_t area)> started;
  std::function<void(const AreaRun&)> ended;
};

// Runs the areas of `list` that can run, in order, telling `events` as each starts and
// ends; the runs in the order they ended.
std::vector<AreaRun> runAreas(const AreaList& list, const RunSettings& settings,
                              const StopSignal& stop, const RunEvents& events);

// The number of CPUs this process may run on (its affinity), at least 1.
unsigned usableCpus();

}  // namespace korvane

#endif  // KORVANE_AREAS_AREA_RUNNER_H_
