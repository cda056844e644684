#include "platform/extract/members/member_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "platform/base/write_all.h"

namespace korvane {

namespace {

constexpr std::size_t kCopyChunk = 64 * 1024;
constexpr int kCreateAttempts = 100;
constexpr int kCreateFlags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;

// The one place this unit turns errno into a Status.
Status systemFailure(std::string_view operation, const std::string& path,
                     int err = errno) {
  return Status::FromErrno(operation, path, err);
}

Status systemFailure(std::string_view operation, const std::string& directory,
                     const std::string& name) {
  return systemFailure(operation, directory + "/" + name);
}

// A name the directory listing of the command layer never shows (it starts with a dot
// and holds more than one), unique within the process.
std::string temporaryNameFor(const std::string& name) {
  static unsigned counter = 0;
  return "." + name + "." + std::to_string(::getpid()) + "-" + std::to_string(++counter);
}

}  // namespace

Status TargetDirectory::open(const std::string& hostPath) {
  path_ = hostPath;
  current_ = hostPath == ".";
  if (current_) return Status::Ok();
  fd_.reset(::open(hostPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!fd_.valid()) return systemFailure("opening directory", hostPath);
  return Status::Ok();
}

MemberWriter::MemberWriter(TargetDirectory& target, std::string name)
    : target_(target), name_(std::move(name)) {}

MemberWriter::~MemberWriter() { discard(); }

Status MemberWriter::begin() {
  discard();
  // A name nobody holds is taken at once: O_EXCL refuses whatever stands there, a link
  // included, and then the file is made beside it.
  file_.reset(::openat(target_.fd(), name_.c_str(), kCreateFlags, 0666));
  if (file_.valid()) {
    fileName_ = name_;
    return Status::Ok();
  }
  if (errno != EEXIST) return systemFailure("creating", target_.path(), name_);
  std::string temporaryName;
  for (int attempt = 0; attempt < kCreateAttempts; ++attempt) {
    temporaryName = temporaryNameFor(name_);
    file_.reset(::openat(target_.fd(), temporaryName.c_str(), kCreateFlags, 0666));
    if (file_.valid()) {
      fileName_ = temporaryName;
      return Status::Ok();
    }
    if (errno != EEXIST) break;
  }
  return systemFailure("creating", target_.path(), temporaryName);
}

Status MemberWriter::append(const char* data, std::size_t size) {
  if (!file_.valid()) return Status::Failure("writing " + name_ + ": not begun");
  std::size_t kept = std::min(size, kMaxMemberBytes - written_);
  written_ += kept;
  int err = writeAll(file_.get(), data, kept);
  if (err != 0) return systemFailure("writing", target_.path() + "/" + fileName_, err);
  return Status::Ok();
}

Status MemberWriter::commit() {
  if (!file_.valid()) return Status::Failure("writing " + name_ + ": not begun");
  if (::close(file_.release()) != 0) {
    Status failed = systemFailure("writing", target_.path(), fileName_);
    discard();
    return failed;
  }
  if (fileName_ != name_ &&
      ::renameat(target_.fd(), fileName_.c_str(), target_.fd(), name_.c_str()) != 0) {
    Status failed = systemFailure("renaming to", target_.path(), name_);
    discard();
    return failed;
  }
  fileName_.clear();
  return Status::Ok();
}

void MemberWriter::discard() {
  file_.reset();
  if (!fileName_.empty()) ::unlinkat(target_.fd(), fileName_.c_str(), 0);
  fileName_.clear();
  written_ = 0;
}

Status copyRegularFile(int directoryFd, const std::string& name, MemberWriter& writer) {
  UniqueFd source(::openat(directoryFd, name.c_str(),
                           O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (!source.valid()) return systemFailure("opening", name);
  struct stat status {};
  if (::fstat(source.get(), &status) != 0) return systemFailure("reading", name);
  if (!S_ISREG(status.st_mode))
    return Status::Failure("reading " + name + ": not a file");
  char buffer[kCopyChunk];
  while (!writer.full()) {
    ssize_t n = ::read(source.get(), buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return systemFailure("reading", name);
    if (n == 0) break;
    Status s = writer.append(buffer, static_cast<std::size_t>(n));
    if (!s.ok()) return s;
  }
  return Status::Ok();
}

}  // namespace korvane
