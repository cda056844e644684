/*
 * Carries a command's output to one of four places (a disk file, a memory file, the console or
 * nowhere) and remembers the last path and status looked up. The first write settles the
 * destination through openOutput, and the state set there steers later calls. Text for a memory
 * file is gathered here and handed over when the context is destroyed. Lookups share one
 * remembered status, keyed by host path, so a status learnt while resolving spares a later lstat.
 */
#include "platform/commands/command_context.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/base/dos_case.h"
#include "platform/base/held_console_text.h"
#include "platform/base/open_for_writing.h"
#include "platform/base/write_all.h"
#include "platform/files/dos_path_resolver.h"

namespace korvane {

namespace {

constexpr int kStandardOutput = 1;

bool isNulDevice(std::string_view dosPath) { return sameIgnoringCase(dosPath, "NUL"); }

// Writes all of `text` to the console; a console that has gone is not the command's
// failure, so what it would not take is dropped. What the console holds back stands
// before anything a command writes to standard output.
void writeToConsole(std::string_view text) {
  releaseHeldConsoleText();
  writeAll(kStandardOutput, text.data(), text.size(), "standard output")
      .dropBecause("a console that has gone is not the command's failure");
}

}  // namespace

CommandContext::CommandContext(DosPathResolver& resolver,
                               std::optional<std::string> redirection,
                               MemoryFiles* memory, AbandonedNameSweep* sweep)
    : resolver_(resolver),
      redirection_(std::move(redirection)),
      memory_(memory),
      sweep_(sweep) {}

// Only memory output needs handing over. Until this runs, the memory file is the empty one that
// openOutput put there, so the context must be gone before the output can be read back.
CommandContext::~CommandContext() {
  if (state_ != OutputState::kMemory) return;
  if (memoryCapture_ != nullptr) {
    memory_->put(*redirection_, std::move(memoryCapture_));
  } else {
    memory_->put(*redirection_, std::move(memoryOutput_));
  }
}

bool CommandContext::inMemory(std::string_view dosPath) const {
  return memory_ != nullptr && MemoryFiles::keeps(dosPath) && memory_->holds(dosPath);
}

// Doubt counts as true: without memory files, or for a name they do not keep, the caller has to
// ask the disk.
bool CommandContext::diskMayHold(std::string_view dosPath) const {
  return memory_ == nullptr || !MemoryFiles::keeps(dosPath) ||
         !memory_->knownAbsentFromDisk(dosPath);
}

void CommandContext::noteAbsentFromDisk(std::string_view dosPath) {
  if (memory_ != nullptr && MemoryFiles::keeps(dosPath)) {
    memory_->noteAbsentFromDisk(dosPath);
  }
}

// Settles the destination once. Later calls return the first result, so the target is not emptied
// a second time.
bool CommandContext::openOutput() {
  if (state_ != OutputState::kUnopened) return state_ != OutputState::kFailed;
  // Stands when there is no redirection; each branch below replaces it.
  state_ = OutputState::kStandardOutput;
  if (!redirection_) return true;
  // Tested before memory and the resolver, so NUL in any letter case creates no file.
  if (isNulDevice(*redirection_)) {
    state_ = OutputState::kDiscard;
    return true;
  }
  if (memory_ != nullptr && MemoryFiles::keeps(*redirection_)) {
    // Made (or emptied) at once, like a file, even when nothing is written into it.
    memory_->put(*redirection_, "");
    state_ = OutputState::kMemory;
    return true;
  }
  std::string hostPath;
  Status resolved = resolver_.resolve(*redirection_, &hostPath);
  Status opened;
  if (resolved.ok()) {
    // Set before opening, as both a failed opening and a later failed write name the target this
    // way.
    outputName_ = pathInMessages(*redirection_, hostPath);
    opened = openNewForWriting(hostPath.c_str(), 0, {"creating", outputName_}, &fd_);
  } else {
    opened = Status::Failure("creating " + resolved.message());
  }
  if (!opened.ok()) {
    // The command's own output has nowhere to go; the reason goes where DOS shows it.
    writeToConsole(std::string(resolved.ok() ? kFileCreationError : kInvalidDrive) +
                   "\r\n");
    noteWriteFailure(std::move(opened));
    state_ = OutputState::kFailed;
    return false;
  }
  resolver_.noteCreated(hostPath);
  state_ = OutputState::kFile;
  return true;
}

void CommandContext::write(std::string_view text) {
  // The result can be ignored here: a failure leaves kFailed, which the next line turns into a
  // silent return.
  if (state_ == OutputState::kUnopened) openOutput();
  if (state_ == OutputState::kDiscard || state_ == OutputState::kFailed) return;
  if (state_ == OutputState::kMemory) {
    memoryOutput_ += text;
    return;
  }
  if (state_ == OutputState::kStandardOutput) {
    writeToConsole(text);
    return;
  }
  Status s = writeAll(fd_.get(), text.data(), text.size(), outputName_);
  if (!s.ok()) {
    // A full disk cuts the output short; the command goes on, as under DOS.
    noteWriteFailure(std::move(s));
    // Not kFailed: the target was opened, so openOutput goes on returning true while further
    // writes are dropped.
    state_ = OutputState::kDiscard;
  }
}

// The output is opened first because only then is its kind known. On false the target therefore
// exists already, empty unless something was written, and is ready for the caller's text.
bool CommandContext::keepCapture(std::shared_ptr<DirectoryCapture> capture) {
  if (state_ == OutputState::kUnopened) openOutput();
  if (state_ != OutputState::kMemory || !memoryOutput_.empty()) return false;
  memoryCapture_ = std::move(capture);
  return true;
}

void CommandContext::noteWriteFailure(Status failure) {
  if (writeFailure_.ok()) writeFailure_ = std::move(failure);
}

// Joined first so that line and ending go out in one write: "File not found" becomes a single
// write of 16 bytes.
void CommandContext::writeLine(std::string_view line) {
  std::string text(line);
  text += "\r\n";
  write(text);
}

bool CommandContext::resolve(std::string_view dosPath, std::string* hostPath) {
  if (lookUp(dosPath, hostPath)) return true;
  writeLine(kInvalidDrive);
  return false;
}

// A missing entry is remembered too, so asking again for the same path returns false without
// another lstat. `*status` means something only when the result is true.
bool CommandContext::entryStatus(const std::string& hostPath, struct stat* status) {
  if (statusPath_.empty() || hostPath != statusPath_) {
    statusPath_ = hostPath;
    statusExists_ = ::lstat(hostPath.c_str(), &status_) == 0;
  }
  *status = status_;
  return statusExists_;
}

bool CommandContext::resolveIn(std::string_view directory, std::string_view name,
                               std::string* hostPath) {
  DosPathResolver::Entry entry;
  if (!resolver_.resolveEntryIn(directory, name, hostPath, &entry).ok()) {
    writeLine(kInvalidDrive);
    return false;
  }
  // When the entry is not known, the older status stays; it is still matched against its own path,
  // so it cannot be taken for this one.
  if (entry.known) {
    statusPath_ = *hostPath;
    statusExists_ = entry.exists;
    status_ = entry.status;
  }
  return true;
}

// Never asks the disk itself; null may mean that the entry is missing or that another path was
// looked up since.
const struct stat* CommandContext::statusTaken(const std::string& hostPath) const {
  if (!statusExists_ || statusPath_.empty() || hostPath != statusPath_) return nullptr;
  return &status_;
}

bool CommandContext::lookUp(std::string_view dosPath, std::string* hostPath) {
  // Only the last successful lookup is kept, compared letter for letter: "A.TXT" followed by
  // "a.txt" is resolved twice. A failed lookup leaves the remembered pair as it was.
  if (!lastHostPath_.empty() && dosPath == lastDosPath_) {
    *hostPath = lastHostPath_;
    return true;
  }
  DosPathResolver::Entry entry;
  if (!resolver_.resolveEntry(dosPath, hostPath, &entry).ok()) return false;
  lastDosPath_ = dosPath;
  lastHostPath_ = *hostPath;
  // The lookup may have seen the entry already: no need to ask again in this line.
  if (entry.known) {
    statusPath_ = *hostPath;
    statusExists_ = entry.exists;
    status_ = entry.status;
  }
  return true;
}

}  // namespace korvane
