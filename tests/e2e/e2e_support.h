// Support for the end-to-end tests: a scratch directory tree, and a way to run the
// built program in it with chosen arguments, environment and keyboard input, keeping
// everything it writes to the console.
#ifndef KORVANE_TESTS_E2E_E2E_SUPPORT_H_
#define KORVANE_TESTS_E2E_E2E_SUPPORT_H_

#include <initializer_list>
#include <string>
#include <vector>

#include "support/process_end.h"
#include "support/temp_directory.h"

namespace korvane::e2e {

// The scratch tree of one run, with the looks at it the end-to-end tests take.
class ScratchDir : public TempDirectory {
 public:
  // Writes file `relative`, as write does, as a program only its owner may run.
  void writeProgram(const std::string& relative, const std::string& text) const;
  // True for a link too, even one that leads nowhere.
  bool exists(const std::string& relative) const;
  // The names in the directory `relative`, sorted, without "." and ".." and without
  // the lock files that runs leave (.korvane-lock...).
  std::vector<std::string> list(const std::string& relative = "") const;
  // Sets the modification time to noon, local time, of the given day.
  void setDate(const std::string& relative, int year, int month, int day) const;
};

struct Run {
  std::vector<std::string> arguments;
  std::string directory;                 // the current directory of the program
  std::vector<std::string> environment;  // NAME=VALUE added to a clean environment
  std::string keys;                      // standard input, a file of key bytes
  bool closedInput = false;              // standard input closed instead
  // The size a file the program writes may reach (RLIMIT_FSIZE); 0 for no limit. A
  // full disk that root cannot get around.
  long long fileSizeLimit = 0;
  // When set, the program is sent this signal as soon as `interruptWhenExists` names
  // a file that exists (within twenty seconds; after that it is killed).
  int interruptSignal = 0;
  std::string interruptWhenExists;
  // A program (found in PATH) and its arguments that start the program under test,
  // which they are given as their last arguments.
  std::vector<std::string> wrapper;
  // The program under test: korvane when empty.
  std::string program;
};

struct Result {
  std::string console;  // everything written to standard output
  int exitStatus = -1;  // 128 + signal when it was killed
};

Result runKorvane(const Run& run);

// Runs a tool (found in PATH) in `directory` with its output discarded; throws when it
// cannot be run or fails.
void runTool(const std::vector<std::string>& argv, const std::string& directory);

// "PATH=" with `dir` first, then the tests' own PATH: programs in `dir` stand in for
// the real ones.
std::string pathFirst(const std::string& dir);

// The lines joined, each ended by CR LF as the console ends them.
std::string consoleLines(std::initializer_list<std::string> lines);
// A rule of `width` characters of code 196.
std::string rule(int width);
// The title block the program starts with.
std::string titleBlock();
// How the line of an archive begins, up to what its search found.
std::string progress(const std::string& name);
inline constexpr char kBell = '\a';

// The sanitizers' runtime needs descriptors and address space of its own: a test that
// starves the program of them is for the plain build.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kSanitizedBuild = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kSanitizedBuild = true;
#else
inline constexpr bool kSanitizedBuild = false;
#endif
#else
inline constexpr bool kSanitizedBuild = false;
#endif

}  // namespace korvane::e2e

#endif  // KORVANE_TESTS_E2E_E2E_SUPPORT_H_
