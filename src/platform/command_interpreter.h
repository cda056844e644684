// CommandInterpreter runs one command line to its end. Only whether it could be run
// comes back: no exit status and no output, which each command line redirects itself.
// The program's own command layer also tells what came of the extraction that the last
// line asked for; an outside interpreter cannot.
#ifndef KORVANE_PLATFORM_COMMAND_INTERPRETER_H_
#define KORVANE_PLATFORM_COMMAND_INTERPRETER_H_

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/status.h"
#include "platform/vocabulary/extraction_outcome.h"

namespace korvane {

// DOS error codes of a command interpreter that cannot be started.
inline constexpr int kIllegalFunctionCall = 5;
inline constexpr int kOutOfMemory = 7;
// Not a DOS code: the code of a line that ran past its time limit and was ended with
// all it started. What it wrote may be incomplete.
inline constexpr int kLineTimedOut = -1;

// An entry of a directory that DIR did not show, because DOS could not show it: a name
// that is no DOS name (too long, a blank, a second dot), or something other than a
// file or a directory (a FIFO, a device, a socket, a link that leads nowhere).
struct LeftOutEntry {
  enum class Why { kNotADosName, kNotARegularFile };
  std::string name;  // as the directory holds it
  Why why = Why::kNotADosName;

  bool operator==(const LeftOutEntry&) const = default;
};

// How long a command line, and each path in it, may be for an interpreter.
struct CommandLimits {
  std::size_t longestLine;  // characters of a whole line
  std::size_t longestPath;  // characters of one path in it
};

// A DOS command interpreter takes 124 characters a line, whatever paths they hold.
inline constexpr CommandLimits kDosCommandLimits = {124, 124};

class CommandInterpreter {
 public:
  virtual ~CommandInterpreter() = default;
  // Runs `commandLine` and waits for it. A failure carries kIllegalFunctionCall or
  // kOutOfMemory as its code when the interpreter could not be started, kLineTimedOut
  // when an outside interpreter ran past its time limit. The program's
  // own command layer also fails, with code 0, when a command could not write what it
  // had to (a full disk, a file size limit): DOS would go on as if nothing happened.
  virtual Status run(const std::string& commandLine) = 0;
  // Whether this is the program's own command layer rather than an outside
  // interpreter: it takes every character of a line literally, and its DIR of a
  // directory that does not exist lists nothing, so the run judges such things itself.
  virtual bool isBuiltIn() const = 0;
  // How long the lines this interpreter is handed, and the paths in them, may be: the
  // run checks the longest lines it will compose against them before any work, and
  // refuses a longer line (error 5). An outside interpreter has DOS's limits.
  virtual CommandLimits commandLimits() const { return kDosCommandLimits; }
  // What came of the archiver command of the last line run: a description member
  // written, or why none was. kUnknown when that line ran no archiver command, or when
  // the interpreter cannot see into what it runs.
  virtual ExtractionOutcome lastExtraction() const = 0;
  // The size and time of the archive file the last line's archiver command read, when
  // it read one; never from an outside interpreter.
  virtual std::optional<ArchiveFacts> lastArchiveRead() const { return std::nullopt; }
  // The entries that the last line's DIR left out, in the order the directory holds
  // them; none for a line that was no DIR, and none from an outside interpreter, which
  // cannot tell.
  virtual std::vector<LeftOutEntry> leftOutOfDirectory() const { return {}; }
  // `commandLine` will be run soon, unchanged: an interpreter may begin on it early
  // (on other threads), as long as running it then gives what it would have given
  // anyway. Nothing comes back; the line still runs through run().
  virtual void prefetch(const std::string& commandLine) { (void)commandLine; }
};

}  // namespace korvane

#endif  // KORVANE_PLATFORM_COMMAND_INTERPRETER_H_
