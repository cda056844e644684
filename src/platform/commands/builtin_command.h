// A built-in command is one entry of the built-in command layer's table: the words that
// name it ("ATTRIB -H -R -S") and the function that carries it out. A command reports
// what goes wrong as DOS does, as a message on its output; it returns false, having done
// nothing, when its arguments do not have the shape of its form.
#ifndef KORVANE_PLATFORM_COMMANDS_BUILTIN_COMMAND_H_
#define KORVANE_PLATFORM_COMMANDS_BUILTIN_COMMAND_H_

#include <sys/stat.h>

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/dos_case.h"

namespace korvane {

class DosPathResolver;

// The layer's messages, each one line, worded as DOS words them.
inline constexpr std::string_view kBadCommand = "Bad command or file name";
inline constexpr std::string_view kFileNotFound = "File not found";
inline constexpr std::string_view kAccessDenied = "Access denied";
inline constexpr std::string_view kInvalidDrive = "Invalid drive specification";
inline constexpr std::string_view kFileCreationError = "File creation error";
inline constexpr std::string_view kInsufficientDiskSpace = "Insufficient disk space";

// What one command works with: the resolver, and its output, which is the redirection
// target or standard output. The output is opened on the first write at the latest, so
// a command that writes nothing and is not opened leaves no file behind.
class CommandContext {
 public:
  // `redirection` is the DOS path written after ">", "NUL" included.
  CommandContext(DosPathResolver& resolver, std::optional<std::string> redirection);
  ~CommandContext();
  CommandContext(const CommandContext&) = delete;
  CommandContext& operator=(const CommandContext&) = delete;

  DosPathResolver& resolver() { return resolver_; }

  // Creates or empties the redirection target (NUL discards). False, with the reason on
  // standard output, when it cannot be created; the command must then not run.
  bool openOutput();
  void write(std::string_view text);
  // Writes the line and CR LF.
  void writeLine(std::string_view line);

  // The host path of `dosPath`; on an unmapped drive, false with the DOS message.
  bool resolve(std::string_view dosPath, std::string* hostPath);
  // The same without a message. A path met twice in one command line (IF EXIST X DEL
  // X) is looked up once: nothing changes between the test and the command.
  bool lookUp(std::string_view dosPath, std::string* hostPath);
  // lstat of `hostPath`, asked once per command line for the same reason.
  bool entryStatus(const std::string& hostPath, struct stat* status);

 private:
  enum class OutputState { kUnopened, kFile, kStandardOutput, kDiscard, kFailed };

  DosPathResolver& resolver_;
  std::optional<std::string> redirection_;
  OutputState state_ = OutputState::kUnopened;
  int fd_ = -1;
  std::string lastDosPath_;
  std::string lastHostPath_;
  std::string statusPath_;
  bool statusExists_ = false;
  struct stat status_ {};
};

using CommandArguments = std::span<const std::string>;
// Carries out the command with the words after its name.
using CommandFunction = std::function<bool(CommandContext&, CommandArguments)>;

struct BuiltinCommand {
  // Upper-case words, one blank between them; matched without regard to letter case.
  std::string name;
  CommandFunction run;
  // Normally the output is opened before the command runs, as DOS creates the
  // redirection target first; a command that must be able to leave no file opens it
  // itself, through its first write.
  bool opensOutputItself = false;
};

using BuiltinCommandTable = std::vector<BuiltinCommand>;

// Whether `name` is a DOS 8.3 file name: one dot at most, a stem of 1 to 8 and an
// extension of 1 to 3 characters (no dot when there is none), and none of
// " * + , / : ; < = > ? [ \ ] |, blank, or a control character.
bool isDosName(std::string_view name);

}  // namespace korvane

#endif  // KORVANE_PLATFORM_COMMANDS_BUILTIN_COMMAND_H_
