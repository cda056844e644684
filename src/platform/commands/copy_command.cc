#include "platform/commands/copy_command.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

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

std::string directoryOf(const std::string& hostPath) {
  std::size_t slash = hostPath.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : hostPath.substr(0, slash);
}

// A new file beside the destination. Its name is not a DOS name, so DIR never shows
// one that a crash left behind.
UniqueFd createTemporary(const std::string& destination, std::string* temporaryPath) {
  std::string base =
      directoryOf(destination) + "/.korvane-copy-" + std::to_string(::getpid()) + "-";
  for (int attempt = 0; attempt < 100; ++attempt) {
    *temporaryPath = base + std::to_string(attempt);
    int fd =
        ::open(temporaryPath->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return UniqueFd(fd);
  }
  return UniqueFd();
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

// Fills the temporary and puts it on disk; false with `*err` as in appendSource.
bool fillTemporary(int temporary, std::vector<UniqueFd>& sources, bool joined, int* err) {
  for (UniqueFd& source : sources) {
    if (!appendSource(source.get(), temporary, joined, err)) return false;
  }
  if (::fsync(temporary) != 0) {
    *err = errno;
    return false;
  }
  return true;
}

void syncDirectory(const std::string& path) {
  UniqueFd dir(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.get() >= 0) ::fsync(dir.get());
}

// Writes the sources into a temporary beside `destination` and renames it over it.
void replaceDestination(CommandContext& context, const std::string& destination,
                        std::vector<UniqueFd>& sources, bool joined) {
  DosPathResolver& resolver = context.resolver();
  std::string temporaryPath;
  UniqueFd temporary = createTemporary(destination, &temporaryPath);
  if (temporary.get() < 0) {
    context.writeLine(kFileCreationError);
    return;
  }
  resolver.noteCreated(temporaryPath);
  int err = 0;
  bool written = fillTemporary(temporary.get(), sources, joined, &err);
  if (written && ::close(temporary.release()) != 0) {
    written = false;
    err = errno;
  }
  if (!written || ::rename(temporaryPath.c_str(), destination.c_str()) != 0) {
    if (written) err = errno;
    ::unlink(temporaryPath.c_str());
    resolver.noteRemoved(temporaryPath);
    context.writeLine(err == kReadFailed     ? kReadFault
                      : isSpaceShortage(err) ? kInsufficientDiskSpace
                                             : kFileCreationError);
    return;
  }
  resolver.noteRemoved(temporaryPath);
  resolver.noteCreated(destination);
  syncDirectory(directoryOf(destination));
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
