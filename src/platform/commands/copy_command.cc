#include "platform/commands/copy_command.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <utility>
#include <vector>

#include "platform/base/copy_bytes.h"
#include "platform/base/replacement_file.h"
#include "platform/base/unique_fd.h"
#include "platform/files/dos_path_resolver.h"

namespace korvane {

namespace {

constexpr std::size_t kChunk = 64 * 1024;
constexpr std::string_view kReadFault = "Read fault";

struct CopyPlan {
  std::vector<std::string> sources;  // DOS paths
  std::string destination;           // DOS path
  bool joined = false;
};

bool planCopy(CommandArguments args, CopyPlan* plan) {
  if (args.size() == 2) {
    *plan = {{args[0]}, args[1], false};
    return true;
  }
  if (args.size() == 4 && args[1] == "+") {
    *plan = {{args[0], args[2]}, args[3], true};
    return true;
  }
  return false;
}

// Opens every source before anything is written, so a missing one leaves the
// destination untouched.
bool openSources(CommandContext& context, const CopyPlan& plan,
                 std::vector<UniqueFd>* sources) {
  for (const std::string& dosPath : plan.sources) {
    std::string hostPath;
    if (!context.resolve(dosPath, &hostPath)) return false;
    UniqueFd fd(::open(hostPath.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat status {};
    if (fd.get() < 0 || ::fstat(fd.get(), &status) != 0 || !S_ISREG(status.st_mode)) {
      context.writeLine(kFileNotFound);
      return false;
    }
    sources->push_back(std::move(fd));
  }
  return true;
}

// Why a copy failed: the step, and the failure worded for the report.
struct CopyFailure {
  enum class Step { kCreating, kReading, kWriting, kReplacing };
  Step step = Step::kWriting;
  Status status;
};

bool isSpaceShortage(int err) { return err == ENOSPC || err == EFBIG || err == EDQUOT; }

// Fills the new file; `name` is how messages name the destination.
bool fillCopy(int copy, const std::string& name, std::vector<UniqueFd>& sources,
              bool joined, CopyFailure* failure) {
  std::vector<char> buffer(kChunk);
  const CopyNames names{.reading = "reading a source of the copy to",
                        .from = name,
                        .writing = "writing the copy to",
                        .to = name};
  for (UniqueFd& source : sources) {
    CopyOutcome copied = copyBytes(source.get(), copy, joined, buffer, names);
    if (!copied.ok()) {
      *failure = {copied.failed == CopyOutcome::Failed::kReading
                      ? CopyFailure::Step::kReading
                      : CopyFailure::Step::kWriting,
                  std::move(copied.status)};
      return false;
    }
  }
  return true;
}

// A copy that failed leaves its destination as it was, with a message as DOS words
// it, and fails the command line: whoever relies on the copy must not go on.
void reportFailure(CommandContext& context, const CopyFailure& failure) {
  using Step = CopyFailure::Step;
  context.writeLine(failure.step == Step::kReading ? kReadFault
                    : isSpaceShortage(failure.status.systemError())
                        ? kInsufficientDiskSpace
                        : kFileCreationError);
  context.noteWriteFailure(failure.status);
}

// Writes the sources into a new file beside `destination` and renames it over it;
// `name` is how messages name the destination.
void replaceDestination(CommandContext& context, const std::string& destination,
                        const std::string& name, std::vector<UniqueFd>& sources,
                        bool joined) {
  DosPathResolver& resolver = context.resolver();
  ReplacementFile copy(destination, context.sweep());
  if (Status s = copy.create({"creating a copy beside", name}); !s.ok()) {
    reportFailure(context, {CopyFailure::Step::kCreating, std::move(s)});
    return;
  }
  const std::string temporary = copy.newPath();
  resolver.noteCreated(temporary);
  // The backup of a listing is a listing too: it keeps the listing's mode and owner.
  copy.takeIdentityOf(sources.front().get());
  CopyFailure failure;
  bool done = fillCopy(copy.fd(), name, sources, joined, &failure);
  // The copy is put in place in one rename, but its bytes are left to the system to
  // put on disk, as DOS's COPY did: the copy the program makes is the backup of the
  // listing, which the merge's marker records the size of, and which a recovery puts
  // back only at that size; the listing itself is replaced durably.
  if (done) {
    if (Status s = copy.finishWriting(false, {"writing the copy to", name}); !s.ok()) {
      done = false;
      failure = {CopyFailure::Step::kWriting, std::move(s)};
    }
  }
  if (done) {
    if (Status s = copy.putInPlace(false, {"replacing", name}); !s.ok()) {
      done = false;
      failure = {CopyFailure::Step::kReplacing, std::move(s)};
    }
  }
  copy.discard();
  resolver.noteRemoved(temporary);
  if (!done) {
    reportFailure(context, failure);
    return;
  }
  resolver.noteCreated(destination);
  context.writeLine("        1 file(s) copied");
}

}  // namespace

bool runCopy(CommandContext& context, CommandArguments args) {
  CopyPlan plan;
  if (!planCopy(args, &plan)) return false;
  std::vector<UniqueFd> sources;
  if (!openSources(context, plan, &sources)) return true;
  std::string destination;
  if (!context.resolve(plan.destination, &destination)) return true;
  replaceDestination(context, destination, pathInMessages(plan.destination, destination),
                     sources, plan.joined);
  return true;
}

}  // namespace korvane
