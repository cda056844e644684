/*
 * Starts the program under test as a child process with chosen input, environment and directory,
 * and collects its standard output and exit status. It also prepares and inspects the scratch tree
 * and builds console text for tests to compare with. runKorvane spawns the child, reads the pipe
 * to its end and only then waits for it; a failing program comes back as a Result for the test to
 * judge. runTool spawns in a similar way but discards the output and throws when the tool fails.
 */
#include "e2e/e2e_support.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <stdexcept>

#include "support/local_time.h"

extern char** environ;

namespace korvane::e2e {
namespace fs = std::filesystem;

// The permissions replace those the file had, leaving read, write and execute for the owner and
// nothing for others.
void ScratchDir::writeProgram(const std::string& relative,
                              const std::string& text) const {
  write(relative, text);
  fs::permissions(file(relative), fs::perms::owner_all);
}

// Links are not followed, so a link whose target is missing still counts as existing. A path that
// cannot be examined gives false rather than an exception.
bool ScratchDir::exists(const std::string& relative) const {
  std::error_code ignored;
  return fs::exists(fs::symlink_status(fs::path(path()) / relative, ignored));
}

// Names only, one level deep, folders included. The lock files are left out, so a test can expect
// an empty folder after a run. The names are sorted because directory_iterator promises no order.
std::vector<std::string> ScratchDir::list(const std::string& relative) const {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(fs::path(path()) / relative)) {
    std::string name = entry.path().filename().string();
    if (!name.starts_with(".korvane-lock")) names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

void ScratchDir::setDate(const std::string& relative, int year, int month,
                         int day) const {
  const std::time_t noon = localTime(year, month, day);
  timespec times[2] = {{noon, 0}, {noon, 0}};
  std::string file = (fs::path(path()) / relative).string();
  // With flags 0 a link is followed, so its target gets the date, and a dangling link throws.
  if (utimensat(AT_FDCWD, file.c_str(), times, 0) != 0) {
    throw std::runtime_error("cannot set the date of " + file);
  }
}

namespace {

// The environment of the tests' own process without what would change the program's
// behaviour, plus a locale that leaves the console's bytes as they are.
std::vector<std::string> cleanEnvironment(const std::vector<std::string>& added) {
  // The "=" stays in the name, so PATH= does not match PATHEXT=.
  auto nameOf = [](const std::string& entry) {
    return entry.substr(0, entry.find('=') + 1);
  };
  auto isAdded = [&](const std::string& entry) {
    return std::any_of(added.begin(), added.end(),
                       [&](const std::string& a) { return nameOf(a) == nameOf(entry); });
  };
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    std::string entry = *e;
    // rfind from position 0 tests for a prefix. An inherited variable that is also in added must
    // go, or the child would have two entries of that name and could find the old one first.
    if (entry.rfind("COMSPEC=", 0) == 0 || entry.rfind("KORVANE_", 0) == 0 ||
        entry.rfind("LC_", 0) == 0 || entry.rfind("LANG=", 0) == 0 ||
        entry.rfind("FAKE_", 0) == 0 || isAdded(entry)) {
      continue;
    }
    env.push_back(entry);
  }
  env.push_back("LC_ALL=C");
  for (const std::string& entry : added) env.push_back(entry);
  return env;
}

// The pointers lead into the strings of texts, which must stay alive and unchanged until the spawn
// has returned. The closing null ends the array, as posix_spawnp requires.
std::vector<char*> pointers(std::vector<std::string>& texts) {
  std::vector<char*> result;
  for (std::string& t : texts) result.push_back(t.data());
  result.push_back(nullptr);
  return result;
}

// The interrupt a run asks for: sent once its file exists, or SIGKILL when it does not
// come in time. True once nothing is left to send.
bool sendInterrupt(const Run& run, pid_t pid,
                   std::chrono::steady_clock::time_point giveUp) {
  if (access(run.interruptWhenExists.c_str(), F_OK) == 0) {
    kill(pid, run.interruptSignal);
    return true;
  }
  if (std::chrono::steady_clock::now() < giveUp) return false;
  kill(pid, SIGKILL);
  return true;
}

}  // namespace

Result runKorvane(const Run& run) {
  // Stays empty when the input is closed, which later tells that there is no file to unlink.
  std::string keysFile;
  if (!run.closedInput) {
    char pattern[] = "/tmp/korvane-keys-XXXXXX";
    int fd = mkstemp(pattern);
    if (fd < 0) throw std::runtime_error("mkstemp failed");
    keysFile = pattern;
    if (::write(fd, run.keys.data(), run.keys.size()) != ssize_t(run.keys.size())) {
      close(fd);
      unlink(keysFile.c_str());
      throw std::runtime_error("cannot write the keys");
    }
    close(fd);
  }
  int out[2];
  if (pipe(out) != 0) throw std::runtime_error("pipe failed");

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (run.closedInput) {
    posix_spawn_file_actions_addclose(&actions, 0);
  } else {
    posix_spawn_file_actions_addopen(&actions, 0, keysFile.c_str(), O_RDONLY, 0);
  }
  // The actions run in this order in the child: the pipe must be on descriptor 1 before both
  // original ends are closed. Standard error is not redirected, so it does not reach
  // Result::console.
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  posix_spawn_file_actions_addclose(&actions, out[1]);
  if (!run.directory.empty()) {
    posix_spawn_file_actions_addchdir_np(&actions, run.directory.c_str());
  }

  // A wrapper comes first and gets the program and its arguments as its own last arguments;
  // without one the program itself is argv[0].
  std::vector<std::string> argv = run.wrapper;
  argv.push_back(run.program.empty() ? std::string(KORVANE_BINARY) : run.program);
  argv.insert(argv.end(), run.arguments.begin(), run.arguments.end());
  std::vector<std::string> env = cleanEnvironment(run.environment);
  std::vector<char*> argvPointers = pointers(argv), envPointers = pointers(env);
  pid_t pid;
  // The limit passes to the program through this process's own during the spawn.
  struct rlimit own = {};
  getrlimit(RLIMIT_FSIZE, &own);
  if (run.fileSizeLimit > 0) {
    // Only the soft limit is lowered. The hard one keeps its value, so this process may raise its
    // own limit again after the spawn.
    struct rlimit limited = {static_cast<rlim_t>(run.fileSizeLimit), own.rlim_max};
    setrlimit(RLIMIT_FSIZE, &limited);
  }
  int err = posix_spawnp(&pid, argv[0].c_str(), &actions, nullptr, argvPointers.data(),
                         envPointers.data());
  if (run.fileSizeLimit > 0) setrlimit(RLIMIT_FSIZE, &own);
  posix_spawn_file_actions_destroy(&actions);
  // The program has the keys open once the spawn has returned: the name can go now,
  // so that a test run cut short leaves no file behind.
  if (!keysFile.empty()) unlink(keysFile.c_str());
  // While this process held the writing end open, the read loop below would never see the end of
  // the output.
  close(out[1]);
  if (err != 0) throw std::runtime_error(std::string("spawn: ") + std::strerror(err));

  Result result;
  char buffer[65536];
  // Signal 0 means that no interrupt is wanted, and the loop then does plain blocking reads.
  bool interrupted = run.interruptSignal == 0;
  auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  for (;;) {
    if (!interrupted) {
      interrupted = sendInterrupt(run, pid, giveUp);
      // Until the signal is sent, a wait of at most 10 ms replaces the blocking read, so that a
      // silent program does not keep the file from being looked for. A closed pipe also ends the
      // wait, and the read then finds the end.
      struct pollfd output = {out[0], POLLIN, 0};
      if (!interrupted && poll(&output, 1, 10) == 0) continue;
    }
    ssize_t n = ::read(out[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    // The end comes only when the last holder of the writing end is gone, so a child of the
    // program that keeps its console open prolongs the run even after the program was killed.
    if (n <= 0) break;
    result.console.append(buffer, size_t(n));
  }
  close(out[0]);
  int status = 0;
  // Waiting comes after reading, since a program blocked on a full pipe would never exit.
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // An exit code is passed on as it is, and a death by signal becomes 128 plus its number, as in a
  // shell: SIGKILL, 9, gives 137.
  result.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

// Unlike runKorvane, this hands on the tests' environment unfiltered.
void runTool(const std::vector<std::string>& argv, const std::string& directory) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
  std::vector<std::string> args = argv;
  std::vector<char*> argvPointers = pointers(args);
  pid_t pid;
  int err = posix_spawnp(&pid, args[0].c_str(), &actions, nullptr, argvPointers.data(),
                         environ);
  posix_spawn_file_actions_destroy(&actions);
  if (err != 0)
    throw std::runtime_error("cannot run " + args[0] + ": " + std::strerror(err));
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    throw std::runtime_error(args[0] + " failed in " + directory);
  }
}

// Meant as an entry of Run::environment, where cleanEnvironment drops the inherited PATH in its
// favour. Programs in dir are then found before others of the same name.
std::string pathFirst(const std::string& dir) {
  const char* path = std::getenv("PATH");
  return "PATH=" + dir + ":" + (path ? path : "/usr/bin:/bin");
}

std::string consoleLines(std::initializer_list<std::string> lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

std::string rule(int width) { return std::string(size_t(width), static_cast<char>(196)); }

// The text is padded to 27 characters: DEMO.ZIP gives 11 + 8 + 3 = 22 and five blanks. A name of
// more than 13 characters would lose the end of its dots.
std::string progress(const std::string& name) {
  std::string text = "Working on " + name + "...";
  text.resize(27, ' ');
  return text + "Searching... ";
}

// Tests compare this byte for byte with the start of the console, so a change to the program's
// banner must be made here too.
std::string titleBlock() {
  return consoleLines({
      "",
      rule(78),
      "KORVANE v4.00 - The DIZ/SDI Description Import Utility for PCBoard - 02/07/96",
      rule(78),
      rule(78),
      "",
  });
}

}  // namespace korvane::e2e
