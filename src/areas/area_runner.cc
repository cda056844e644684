/*
 * Runs korvane on the runnable areas as parallel child processes and collects how each ended.
 * runAreas moves each area from `pending` to `running` and then into the results, in a
 * single-threaded loop that starts what fits, polls the pipes, reaps children and checks time
 * limits. start sets up the directory, pipe and process of a run; finish reads its report and must
 * come after waitpid has reaped it. The caller's stop signal is looked at in the loop and ends the
 * starting of areas, not the waiting for those that run.
 */
#include "areas/area_runner.h"

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <deque>
#include <memory>
#include <set>

#include "areas/area_paths.h"
#include "areas/config/config_text.h"
#include "platform/base/dos_case.h"
#include "platform/base/unique_fd.h"
#include "platform/extract/tools/tool_process.h"

// POSIX leaves the declaration of environ to the program.
extern char** environ;

namespace korvane {
namespace {

using Clock = std::chrono::steady_clock;

// What is kept of a run's console: its end, where korvane reports why it stopped.
constexpr std::size_t kKeptConsole = 64 * 1024;
// This bounds how late an exit or a passed time limit is noticed while no output arrives.
constexpr int kPollMilliseconds = 100;
// How soon a run that closed its output is looked at again.
constexpr int kEndingPollMilliseconds = 2;

// One area on its way through runAreas. While it is pending only `area` and the two keys are set;
// start fills in the process, pipe, directory and start time.
struct Running {
  std::size_t area = 0;
  pid_t pid = -1;
  UniqueFd output;
  std::unique_ptr<PrivateDirectory> directory;
  std::string console;
  Clock::time_point started;
  std::optional<Clock::time_point> terminated;  // when SIGTERM was sent
  // Stays set once the limit has passed, so finish says "timed out" even if the run still wrote a
  // report.
  bool timedOut = false;
  std::string listingKey;
  std::string backupKey;
};

// Device and inode make two paths to one file compare equal, whether they differ by links or by
// spelling. If stat fails, the path itself serves as the key.
std::string identityOf(const std::string& hostPath) {
  struct stat status;
  if (stat(hostPath.c_str(), &status) != 0) return hostPath;
  return std::to_string(status.st_dev) + ":" + std::to_string(status.st_ino);
}

// Where korvane puts the listing's backup: beside it, under its name without the
// extension (a dot among the last four characters of its own name), in any case.
std::string backupKeyOf(const Area& area) {
  const std::string& host = area.listingHost;
  const std::size_t slash = host.rfind('/');
  const std::string dir = slash == std::string::npos ? "." : host.substr(0, slash);
  std::string name = slash == std::string::npos ? host : host.substr(slash + 1);
  // "DIR1.LST" has 8 characters, so the search starts at 4, finds the dot there and leaves "DIR1";
  // "DIR1.TXT" beside it gets the same key. In "A.LIST" the search starts at 2, past the dot, and
  // the name stays whole.
  const std::size_t from = name.size() > 4 ? name.size() - 4 : 0;
  const std::size_t dot = name.find('.', from);
  if (dot != std::string::npos) name.resize(dot);
  return identityOf(dir) + "/" + dosUpper(name);
}

// The report each run writes in its private directory.
constexpr const char* kReportName = "report.jsonl";

// Inherited values of the names set here are dropped first, so no name of ours stands twice with
// two values. KORVANE_REPORT is dropped too, but start adds it, since its path differs for each
// run.
std::vector<std::string> environmentFor(const RunSettings& settings) {
  std::set<std::string> replaced = {"COMSPEC", "KORVANE_REPORT", "KORVANE_DRY_RUN"};
  for (const auto& [name, value] : settings.variables) replaced.insert(name);
  std::vector<std::string> environment;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    std::string_view text = *entry;
    if (!replaced.contains(std::string(text.substr(0, text.find('='))))) {
      environment.emplace_back(text);
    }
  }
  for (const auto& [name, value] : settings.variables) {
    environment.push_back(name + "=" + value);
  }
  if (settings.comspec) environment.push_back("COMSPEC=" + *settings.comspec);
  if (settings.dryRun) environment.push_back("KORVANE_DRY_RUN=1");
  return environment;
}

// The pointers lead into the strings' own buffers, so `texts` must stay unchanged until
// posix_spawn has returned. The null at the end is what the exec family expects of argv and envp.
std::vector<char*> pointersTo(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (std::string& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

// Starts korvane on `area` in a fresh private directory.
Status start(const Area& area, const RunSettings& settings,
             const std::vector<std::string>& inherited, AbandonedNameSweep* sweep,
             Running* run) {
  // The directory has to exist before the rest: the report path in the environment and the child's
  // working directory are both made from it.
  run->directory = std::make_unique<PrivateDirectory>(sweep);
  Status s = run->directory->create();
  if (!s.ok()) return s;
  std::vector<std::string> environment = inherited;
  environment.push_back("KORVANE_REPORT=" + run->directory->path() + "/" + kReportName);
  int ends[2];
  // O_CLOEXEC keeps these descriptors out of other children, where a stray write end would hold
  // the pipe open. The copies that dup2 makes as 1 and 2 do not carry the flag, so this child
  // keeps its output.
  if (pipe2(ends, O_CLOEXEC) != 0) return Status::FromErrno("creating", "a pipe", errno);
  // The write end closes here when start returns, so the pipe reports its end once the child's
  // side has closed it.
  UniqueFd readEnd(ends[0]), writeEnd(ends[1]);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, writeEnd.get(), 1);
  posix_spawn_file_actions_adddup2(&actions, writeEnd.get(), 2);
  posix_spawn_file_actions_addchdir_np(&actions, run->directory->path().c_str());
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  // Group 0 gives the child a new process group whose id is its pid, so kill(-pid) also reaches
  // helpers that stay in that group. The empty mask and the defaults undo blocked or ignored
  // signals, which a child would otherwise inherit through exec.
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK |
                                            POSIX_SPAWN_SETSIGDEF);
  posix_spawnattr_setpgroup(&attributes, 0);
  sigset_t none, defaults;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attributes, &none);
  sigemptyset(&defaults);
  for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE}) {
    sigaddset(&defaults, signal);
  }
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  std::vector<std::string> arguments = {settings.korvane, area.listingArgument,
                                        area.directoryArgument};
  if (area.maxLines) arguments.push_back(std::to_string(*area.maxLines));
  std::vector<char*> argv = pointersTo(arguments);
  std::vector<char*> envp = pointersTo(environment);
  const int failed = posix_spawn(&run->pid, settings.korvane.c_str(), &actions,
                                 &attributes, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  // posix_spawn returns the error number itself and need not set errno.
  if (failed != 0)
    return Status::FromErrno("starting", printable(settings.korvane), failed);
  // Only the read end is non-blocking: readOutput can stop when the pipe is empty, while the
  // child's writes still wait for room.
  fcntl(readEnd.get(), F_SETFL, O_NONBLOCK);
  run->output = std::move(readEnd);
  run->started = Clock::now();
  return Status::Ok();
}

// Reads what waits on the run's pipe; false once it is closed.
bool readOutput(Running& run) {
  char buffer[8192];
  for (;;) {
    const ssize_t got = read(run.output.get(), buffer, sizeof buffer);
    if (got > 0) {
      run.console.append(buffer, static_cast<std::size_t>(got));
      // Trims only past 128 KiB, and then back to 64 KiB, so that a chatty run does not shift the
      // buffer on each read. finish makes the final cut to 64 KiB.
      if (run.console.size() > 2 * kKeptConsole) {
        run.console.erase(0, run.console.size() - kKeptConsole);
      }
      continue;
    }
    if (got < 0 && errno == EINTR) continue;
    // An empty pipe ends the round with the run still open; end of file and other errors both
    // close it.
    if (got < 0 && errno == EAGAIN) return true;
    run.output.reset();
    return false;
  }
}

// The last line with text of what the run printed.
std::string lastLine(const std::string& console) {
  // Trailing blanks and line ends are passed over first, so for "one", "two " and an empty line
  // the result is "two".
  std::size_t end = console.find_last_not_of(" \r\n");
  if (end == std::string::npos) return std::string();
  std::size_t start = console.find_last_of("\r\n", end);
  start = start == std::string::npos ? 0 : start + 1;
  return printable(std::string(trimmed(console.substr(start, end - start + 1))));
}

// Takes the output still in the pipe, then picks the outcome by rank: a time-out, then the run's
// own report, then the signal that ended it, then its exit status with the last console line.
AreaRun finish(Running& run, int status) {
  if (run.output.valid()) readOutput(run);
  AreaRun ended;
  ended.area = run.area;
  ended.seconds = std::chrono::duration<double>(Clock::now() - run.started).count();
  ended.console = run.console.size() > kKeptConsole
                      ? run.console.substr(run.console.size() - kKeptConsole)
                      : run.console;
  std::string report;
  if (!readWholeFile(run.directory->path() + "/" + kReportName, &report).ok()) {
    report.clear();
  }
  ended.summary = readChildSummary(report);
  ended.report = std::move(report);
  if (run.timedOut) {
    ended.outcome = "timed out";
  } else if (ended.summary.found) {
    ended.outcome = outcomeOf(ended.summary);
  } else if (WIFSIGNALED(status)) {
    ended.outcome = std::string("signal: ") + strsignal(WTERMSIG(status));
  } else {
    const std::string last = lastLine(run.console);
    ended.outcome = "failed: no report (exit status " +
                    std::to_string(WEXITSTATUS(status)) + ")" +
                    (last.empty() ? std::string() : ": " + last);
  }
  ended.ok = ended.outcome == "ok";
  // Comes after the report has been read, since the report lies in this directory.
  run.directory->remove();
  return ended;
}

// With a limit of 60 seconds and a grace of 5, SIGTERM goes out once at the first check from 60
// seconds on, and SIGKILL at checks 5 seconds or more after that, until the run is reaped. No
// limit means no check at all.
void checkTime(Running& run, const RunSettings& settings) {
  if (!settings.timeLimitSeconds) return;
  const Clock::time_point now = Clock::now();
  if (!run.terminated &&
      now - run.started >= std::chrono::seconds(*settings.timeLimitSeconds)) {
    run.timedOut = true;
    run.terminated = now;
    kill(-run.pid, SIGTERM);
  } else if (run.terminated &&
             now - *run.terminated >= std::chrono::seconds(settings.killGraceSeconds)) {
    kill(-run.pid, SIGKILL);
  }
}

// Either clash would have two processes working on one file, the listing or the backup made from
// it.
bool keysFree(const Running& candidate,
              const std::vector<std::unique_ptr<Running>>& running) {
  for (const auto& other : running) {
    if (other->listingKey == candidate.listingKey ||
        other->backupKey == candidate.backupKey) {
      return false;
    }
  }
  return true;
}

}  // namespace

// Falls back to 1 when the affinity cannot be read.
unsigned usableCpus() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
  const int count = CPU_COUNT(&set);
  return count > 0 ? static_cast<unsigned>(count) : 1;
}

std::vector<AreaRun> runAreas(const AreaList& list, const RunSettings& settings,
                              const StopSignal& stop, const RunEvents& events) {
  std::vector<std::string> environment = environmentFor(settings);
  // What a killed run of this program or of korvane left where the private
  // directories are made goes first; it outlives every run below.
  AbandonedNameSweep sweep;
  std::vector<AreaRun> runs;
  auto report = [&](AreaRun run) {
    // The event comes before the move, which would leave it an emptied run.
    events.ended(run);
    runs.push_back(std::move(run));
  };
  std::deque<std::unique_ptr<Running>> pending;
  for (std::size_t i = 0; i < list.areas.size(); ++i) {
    if (list.areas[i].state != AreaState::kRuns) continue;
    auto run = std::make_unique<Running>();
    run->area = i;
    // The keys are worked out once, before any area starts, and stay fixed while runs change
    // files.
    run->listingKey = identityOf(list.areas[i].listingHost);
    run->backupKey = backupKeyOf(list.areas[i]);
    pending.push_back(std::move(run));
  }
  std::vector<std::unique_ptr<Running>> running;
  bool forwarded = false;
  while (!pending.empty() || !running.empty()) {
    // The signal is passed on once. Areas still pending are reported as not run, while the outer
    // loop keeps going until the running ones have been reaped.
    if (stop != 0 && !forwarded) {
      forwarded = true;
      for (const auto& run : running) kill(-run->pid, stop);
      for (const auto& run : pending) {
        report({run->area, "not run: interrupted", false, {}, "", "", 0});
      }
      pending.clear();
    }
    while (stop == 0 && running.size() < settings.jobs) {
      // Takes the first pending area whose keys are free, not simply the first. With two jobs, if
      // areas 1 and 2 share a listing, 1 and 3 start and 2 waits until 1 has ended.
      auto next = pending.begin();
      while (next != pending.end() && !keysFree(**next, running)) ++next;
      if (next == pending.end()) break;
      std::unique_ptr<Running> run = std::move(*next);
      pending.erase(next);
      Status s = start(list.areas[run->area], settings, environment, &sweep, run.get());
      if (!s.ok()) {
        // An area that cannot start takes no job slot and gets an ended event without a started
        // one.
        report({run->area, "failed: " + s.message(), false, {}, "", "", 0});
        continue;
      }
      events.started(run->area);
      running.push_back(std::move(run));
    }
    std::vector<pollfd> fds;
    bool ending = false;  // a run closed its output and is about to end
    for (const auto& run : running) {
      if (run->output.valid()) {
        fds.push_back({run->output.get(), POLLIN, 0});
      } else {
        ending = true;
      }
    }
    // A run with a closed pipe has no descriptor that could wake poll, hence the shorter wait. The
    // result is not needed, because each run is read and checked below anyway.
    poll(fds.data(), fds.size(), ending ? kEndingPollMilliseconds : kPollMilliseconds);
    for (auto it = running.begin(); it != running.end();) {
      Running& run = **it;
      if (run.output.valid()) readOutput(run);
      int status = 0;
      // The exit, not the closing of the pipe, ends a run: a helper may hold the pipe open after
      // korvane has gone, and korvane may close it early.
      if (waitpid(run.pid, &status, WNOHANG) == run.pid) {
        report(finish(run, status));
        it = running.erase(it);
        continue;
      }
      // Reached only while the child is not yet reaped, so its pid cannot have passed to another
      // process when checkTime signals the group.
      checkTime(run, settings);
      ++it;
    }
  }
  return runs;
}

}  // namespace korvane
