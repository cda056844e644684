// CommandContext is what one built-in command works with: the DOS path resolver, and
// the command's output, which is its redirection target or standard output. Paths and
// their status are looked up once per command line. What goes wrong is reported as DOS
// reports it, as one of the messages below on the command's output.
#ifndef KORVANE_PLATFORM_COMMANDS_COMMAND_CONTEXT_H_
#define KORVANE_PLATFORM_COMMANDS_COMMAND_CONTEXT_H_

#include <sys/stat.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/abandoned_names.h"
#include "platform/base/directory_capture.h"
#include "platform/base/memory_files.h"
#include "platform/base/status.h"
#include "platform/base/unique_fd.h"
#include "platform/command_interpreter.h"
#include "platform/vocabulary/extraction_outcome.h"

namespace korvane {

class DosPathResolver;

// The layer's messages, each one line, worded as DOS words them.
inline constexpr std::string_view kBadCommand = "Bad command or file name";
inline constexpr std::string_view kFileNotFound = "File not found";
inline constexpr std::string_view kAccessDenied = "Access denied";
inline constexpr std::string_view kInvalidDrive = "Invalid drive specification";
inline constexpr std::string_view kFileCreationError = "File creation error";
inline constexpr std::string_view kInsufficientDiskSpace = "Insufficient disk space";

// The output is opened on the first write at the latest, so a command that writes
// nothing and is not opened leaves no file behind.
class CommandContext {
 public:
  // `redirection` is the DOS path written after ">", "NUL" included. With `memory`,
  // the scratch files it keeps are written and found there instead of on disk; it
  // must outlive the context; so must `sweep`, when given, which removes what ended runs
  // left beside a file that is replaced.
  CommandContext(DosPathResolver& resolver, std::optional<std::string> redirection,
                 MemoryFiles* memory = nullptr, AbandonedNameSweep* sweep = nullptr);
  ~CommandContext();
  CommandContext(const CommandContext&) = delete;
  CommandContext& operator=(const CommandContext&) = delete;

  DosPathResolver& resolver() { return resolver_; }
  // The files kept in memory, or null when every file is on disk.
  MemoryFiles* memory() const { return memory_; }
  // The sweep of abandoned names, or null.
  AbandonedNameSweep* sweep() const { return sweep_; }
  // Whether `dosPath` names a file kept in memory that is there.
  bool inMemory(std::string_view dosPath) const;
  // Whether the disk may hold a file at `dosPath`: false for a name kept in memory once
  // the disk is known to hold none, so that it need not be asked again.
  bool diskMayHold(std::string_view dosPath) const;
  // The disk was found to hold no file at `dosPath` (or its file was removed).
  void noteAbsentFromDisk(std::string_view dosPath);

  // Creates or empties the redirection target (NUL discards). False, with the reason on
  // standard output, when it cannot be created; the command must then not run.
  bool openOutput();
  // Writes to the output. A redirection target that takes no more (a full disk) drops
  // the rest, as under DOS, and the failure is kept for the caller.
  void write(std::string_view text);
  // Writes the line and CR LF.
  void writeLine(std::string_view line);
  // When the output is a scratch file kept in memory, keeps what DIR found there as
  // records, in place of its text, and returns true; otherwise the caller writes the
  // text. Nothing must have been written before.
  bool keepCapture(std::shared_ptr<DirectoryCapture> capture);

  // The host path of `dosPath`; on an unmapped drive, false with the DOS message.
  bool resolve(std::string_view dosPath, std::string* hostPath);
  // The same without a message. A path met twice in one command line (IF EXIST X DEL
  // X) is looked up once: nothing changes between the test and the command.
  bool lookUp(std::string_view dosPath, std::string* hostPath);
  // lstat of `hostPath`, asked once per command line for the same reason.
  bool entryStatus(const std::string& hostPath, struct stat* status);
  // resolve of `directory` + `name` (DosPathResolver::resolveEntryIn), for a request
  // that names the two apart.
  bool resolveIn(std::string_view directory, std::string_view name,
                 std::string* hostPath);
  // The lstat of `hostPath` that a lookup or entryStatus took in this line, when it
  // found an entry there; null when none was taken.
  const struct stat* statusTaken(const std::string& hostPath) const;

  // A file the command had to write could not be written; the first such failure is
  // kept. DOS would only show a message and go on, but a description or a listing
  // written in part must not be taken for a whole one.
  void noteWriteFailure(Status failure);
  const Status& writeFailure() const { return writeFailure_; }

  // What came of the extraction an archiver command carried out; kUnknown until one
  // has.
  void noteExtraction(ExtractionOutcome outcome) { extraction_ = std::move(outcome); }
  const ExtractionOutcome& extraction() const { return extraction_; }
  // The archive file that extraction read, when it read one.
  void noteArchiveRead(std::optional<ArchiveFacts> read) { archiveRead_ = read; }
  const std::optional<ArchiveFacts>& archiveRead() const { return archiveRead_; }
  // An entry DIR could not show.
  void noteLeftOut(LeftOutEntry entry) { leftOut_.push_back(std::move(entry)); }
  std::vector<LeftOutEntry>& leftOut() { return leftOut_; }

 private:
  enum class OutputState {
    kUnopened,
    kFile,
    kMemory,
    kStandardOutput,
    kDiscard,
    kFailed
  };

  DosPathResolver& resolver_;
  std::optional<std::string> redirection_;
  MemoryFiles* memory_;
  AbandonedNameSweep* sweep_;
  std::string memoryOutput_;  // what goes into memory when the command is done
  std::shared_ptr<DirectoryCapture> memoryCapture_;  // or this, kept as records
  OutputState state_ = OutputState::kUnopened;
  UniqueFd fd_;
  std::string outputName_;  // the redirection target as messages name it
  Status writeFailure_;
  ExtractionOutcome extraction_;
  std::optional<ArchiveFacts> archiveRead_;
  std::vector<LeftOutEntry> leftOut_;
  std::string lastDosPath_;
  std::string lastHostPath_;
  std::string statusPath_;
  bool statusExists_ = false;
  struct stat status_ {};
};

}  // namespace korvane

#endif  // KORVANE_PLATFORM_COMMANDS_COMMAND_CONTEXT_H_
