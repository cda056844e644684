// CommandInterpreter runs one command line to its end. Only whether it could be run
// comes back: no exit status and no output, which each command line redirects itself.
// The program's own command layer also tells what came of the extraction that the last
// line asked for; an outside interpreter cannot.
#ifndef KORVANE_PLATFORM_COMMAND_INTERPRETER_H_
#define KORVANE_PLATFORM_COMMAND_INTERPRETER_H_

#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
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

// The commands the program issues for every archive, in their parts. Each also knows
// the command line that says the same, for an interpreter that takes only lines, and
// for messages that name the line.
//
// "IF EXIST file DEL file >NUL": `file` goes, if it is there.
struct RemovalRequest {
  std::string_view file;
  std::function<std::string()> line;
};
// "ARCHIVER directory+name member... >NUL": the named members are taken out of the
// archive `name` of `directory` (a DOS path ending in a separator) into the current
// directory.
struct ExtractionRequest {
  std::string_view archiverCommand;  // of the archiver table: "PKUNZIP -O"
  std::string_view directory;
  std::string_view name;
  std::span<const std::string_view> members;
  std::function<std::string()> line;
};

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
  // False when prefetch() and announce() begin on nothing (an interpreter that does
  // each line only when it runs, nowhere to read ahead on): the caller then saves
  // itself the work of announcing.
  virtual bool readsAhead() const { return true; }

  // Whether the requests above are best handed over in their parts, through the three
  // members below, rather than as their lines through run() and prefetch(). Such an
  // interpreter takes a request whatever the length of its line; each path in it is
  // within commandLimits(). Each of the three gives what its line would have given;
  // these defaults run the line.
  virtual bool takesRequests() const { return false; }
  virtual Status remove(const RemovalRequest& request) { return run(request.line()); }
  virtual Status extract(const ExtractionRequest& request) { return run(request.line()); }
  // The extraction will be asked for soon, as prefetch() of its line says.
  virtual void announce(const ExtractionRequest& request) { prefetch(request.line()); }
};

}  // namespace korvane

#endif  // KORVANE_PLATFORM_COMMAND_INTERPRETER_H_
