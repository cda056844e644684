#include "platform/commands/copy_command.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "platform/base/replacement_file.h"
#include "platform/base/unique_fd.h"
#include "platform/base/write_all.h"
#include "platform/files/dos_path_resolver.h"

namespace korvane {

namespace {

constexpr char kCtrlZ = 26;
constexpr std::size_t kChunk = 64 * 1024;
constexpr std::string_view kReadFault = "Read fault";
constexpr int kReadFailed = -1;  // in place of a write's errno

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

// Appends one source; a joined source ends at its first Ctrl-Z. `*err` is kReadFailed
// when a read failed, the write's errno when a write failed.
bool appendSource(int from, int to, bool joined, int* err) {
  std::vector<char> buffer(kChunk);
  for (;;) {
    ssize_t got = ::read(from, buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      *err = kReadFailed;
      return false;
    }
    if (got == 0) return true;
    auto size = static_cast<std::size_t>(got);
    const void* ctrlZ = joined ? std::memchr(buffer.data(), kCtrlZ, size) : nullptr;
    if (ctrlZ != nullptr) size = static_cast<const char*>(ctrlZ) - buffer.data();
    int written = writeAll(to, buffer.data(), size);
    if (written != 0) {
      *err = written;
      return false;
    }
    if (ctrlZ != nullptr) return true;
  }
}

bool isSpaceShortage(int err) { return err == ENOSPC || err == EFBIG || err == EDQUOT; }

// Fills the new file; false with `*err` as in appendSource.
bool fillCopy(int copy, std::vector<UniqueFd>& sources, bool joined, int* err) {
  for (UniqueFd& source : sources) {
    if (!appendSource(source.get(), copy, joined, err)) return false;
  }
  return true;
}

// Writes the sources into a new file beside `destination` and renames it over it.
void replaceDestination(CommandContext& context, const std::string& destination,
                        std::vector<UniqueFd>& sources, bool joined) {
  DosPathResolver& resolver = context.resolver();
  ReplacementFile copy(destination);
  if (copy.create() != 0) {
    context.writeLine(kFileCreationError);
    return;
  }
  const std::string temporary = copy.newPath();
  resolver.noteCreated(temporary);
  int err = 0;
  bool done = fillCopy(copy.fd(), sources, joined, &err);
  if (done) done = (err = copy.finishWriting(true)) == 0;
  if (done) done = (err = copy.putInPlace(true)) == 0;
  copy.discard();
  resolver.noteRemoved(temporary);
  if (!done) {
    context.writeLine(err == kReadFailed     ? kReadFault
                      : isSpaceShortage(err) ? kInsufficientDiskSpace
                                             : kFileCreationError);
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
  replaceDestination(context, destination, sources, plan.joined);
  return true;
}

}  // namespace korvane
