// Running an outside archiver so that it can do no harm: PrivateDirectory is a fresh
// directory of its own (mkdtemp) that is removed with everything in it, links never
// followed; runTool starts a program from an argument vector, without a shell, in a
// new session with no controlling terminal, standard input from /dev/null, and kills
// its whole process group, and every descendant that left it for a session of its
// own, once it ends or the time limit passes. Failures name the program and the
// system's reason. A private directory is noted where an interrupt finds it, so that
// a run cut short removes it too. Its name is the program's own ("korvane-PID-RANDOM",
// abandoned_names.h), and it holds the marker ".korvane-live", whose lock tells every
// sweep that it is in use, so that the sweep of the next run removes what a killed
// one left, and nothing else.
#ifndef KORVANE_PLATFORM_EXTRACT_TOOLS_TOOL_PROCESS_H_
#define KORVANE_PLATFORM_EXTRACT_TOOLS_TOOL_PROCESS_H_

#include <chrono>
#include <string>
#include <vector>

#include "platform/base/abandoned_names.h"
#include "platform/base/status.h"
#include "platform/base/unique_fd.h"

namespace korvane {

class PrivateDirectory {
 public:
  // create() has `sweep`, when given, remove first what ended runs left where it makes
  // the directory; it must outlive this object.
  explicit PrivateDirectory(AbandonedNameSweep* sweep) : sweep_(sweep) {}
  ~PrivateDirectory();
  PrivateDirectory(const PrivateDirectory&) = delete;
  PrivateDirectory& operator=(const PrivateDirectory&) = delete;

  // Makes the directory under $TMPDIR (or /tmp), readable by its owner only.
  Status create();
  const std::string& path() const { return path_; }
  int fd() const { return fd_.get(); }
  // How many names create() tries.
  static constexpr int kCreateAttempts = 100;
  // Removes the directory and everything below it.
  void remove();

 private:
  AbandonedNameSweep* sweep_;
  std::string path_;
  UniqueFd fd_;
  UniqueFd marker_;  // holds the lock while the directory lives
  int slot_ = -1;    // where an interrupt finds it
};

struct ToolInvocation {
  std::string program;                 // host path of the executable
  std::vector<std::string> arguments;  // argv[1] onwards
  std::string workDirectory;           // its current directory
  std::string homeDirectory;           // HOME and TMPDIR in its environment
  int standardOutput = -1;             // where its output goes; -1 for /dev/null
  // In namespaces of its own where the system allows (tool_start.h); false starts it
  // as a plain child, whose process ids are those this process sees.
  bool ownNamespace = true;
};

// A file a tool writes stops growing here; the tool then fails (SIGXFSZ) instead of
// filling the disk with a member that decompresses without end.
inline constexpr long long kToolFileSizeLimit = 64LL << 20;

// Whether a tool's files stop at kToolFileSizeLimit itself rather than at a lower
// limit this process was started with (RLIMIT_FSIZE), which the tool inherits.
bool toolsGetTheWholeFileSizeLimit();

// How the tool of runTool ended, so that a caller can tell the system's fault from
// the tool's.
enum class ToolEnd {
  kExited,      // by itself, with its exit status
  kNotStarted,  // it could not be started: no process, no memory, no exec
  kTimedOut,    // killed at the time limit
  kSignaled,    // by the signal in `signal`
};
struct ToolEnding {
  ToolEnd how = ToolEnd::kExited;
  int signal = 0;
};

// Runs the tool and waits for it, at most `timeLimit`. OK with `*exitStatus` set when
// it exited by itself; a failure when it could not start, was killed at the limit or
// died of a signal. Standard error is discarded; its environment holds only PATH,
// HOME, TMPDIR and LC_ALL=C, so that no option variable (UNZIP, ARJ_SW) reaches it.
// The tool starts with no descriptor beyond 0-2, every signal unblocked and at its
// default action, its file size capped at kToolFileSizeLimit (or this process's lower
// limit) and its CPU time at twice `timeLimit`. It dies with the thread that starts
// it, and runs in namespaces of its own where the system allows (tool_start.h): call
// it from the main thread, while the process has no other child: every child found
// after the tool is taken for one of its descendants and killed.
// `ending`, when given, is told how the tool ended.
Status runTool(const ToolInvocation& invocation, std::chrono::milliseconds timeLimit,
               int* exitStatus, ToolEnding* ending = nullptr);

}  // namespace korvane

#endif  // KORVANE_PLATFORM_EXTRACT_TOOLS_TOOL_PROCESS_H_
