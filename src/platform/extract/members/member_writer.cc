/*
 * Writes one member's bytes to memory or to a file in the target directory, and copies regular
 * files into such a writer. A MemberWriter runs through begin, any number of appends and then
 * commit; whichever of bytes_, file_ or replacement_ is set decides where the bytes go. A writer
 * destroyed before commit discards what it holds. Failures to write to the directory are also
 * noted on the shared TargetDirectory, while failures to read a source are only returned.
 */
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
constexpr int kCreateFlags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;

// The default for `err` is evaluated at each call, so nothing that may change errno belongs
// between the failed system call and this one.
Status systemFailure(std::string_view operation, const std::string& path,
                     int err = errno) {
  return Status::FromErrno(operation, path, err);
}

}  // namespace

Status TargetDirectory::open(const MemberTarget& target) {
  // Memory takes precedence: when it is set, the directory is neither looked at nor opened.
  memory_ = target.memory;
  if (memory_ != nullptr) {
    path_ = "(memory)";
    return Status::Ok();
  }
  const std::string& hostPath = target.directory;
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

std::string MemberWriter::pathOf(const std::string& name) const {
  return target_.path() + "/" + name;
}

Status MemberWriter::begin() {
  // Beginning again drops whatever an earlier, uncommitted begin left and sets the byte count back
  // to zero.
  discard();
  if (target_.memory() != nullptr) {
    bytes_.emplace();
    return Status::Ok();
  }
  // A name nobody holds is taken at once: O_EXCL refuses whatever stands there, a link
  // included, and then the file is made beside it.
  file_.reset(::openat(target_.fd(), name_.c_str(), kCreateFlags, 0666));
  if (file_.valid()) return Status::Ok();
  // Only a name already taken leads to the replacement file; other errors, such as a missing
  // permission, end here.
  if (errno != EEXIST) return targetFailed(systemFailure("creating", pathOf(name_)));
  // Members go to memory or into the tools' fresh directories in a run, so there is
  // nothing abandoned to look for beside them.
  replacement_.emplace(target_.fd(), name_, nullptr);
  Status s = replacement_->create({"creating a file beside", pathOf(name_)});
  if (!s.ok()) {
    // With replacement_ empty again, a later append or commit reports "not begun".
    replacement_.reset();
    return targetFailed(std::move(s));
  }
  return Status::Ok();
}

Status MemberWriter::append(const char* data, std::size_t size) {
  if (bytes_) {
    // written_ never passes kMaxMemberBytes, so the subtraction cannot wrap. With room for 10
    // bytes, a call with 64 keeps 10, drops 54 and still succeeds.
    std::size_t kept = std::min(size, kMaxMemberBytes - written_);
    bytes_->append(data, kept);
    written_ += kept;
    return Status::Ok();
  }
  int fd = replacement_ ? replacement_->fd() : file_.get();
  if (fd < 0) return Status::Failure("writing " + name_ + ": not begun");
  std::size_t kept = std::min(size, kMaxMemberBytes - written_);
  written_ += kept;
  Status s =
      writeAll(fd, data, kept, pathOf(replacement_ ? replacement_->newPath() : name_));
  if (!s.ok()) return targetFailed(std::move(s));
  return Status::Ok();
}

// A description is a scratch file the run reads once, right away: it is not synced.
Status MemberWriter::commit() {
  // Once this returns, bytes_, file_ and replacement_ are all empty, so the destructor's discard
  // finds nothing to undo. For a plain file, release() gives up the descriptor before close, which
  // also rules out closing it twice.
  Status s;
  if (bytes_) {
    target_.memory()->put(name_, std::move(*bytes_));
    bytes_.reset();
    written_ = 0;
    return s;
  }
  if (replacement_) {
    // Writing is finished before the rename, so a failure here leaves the file already under that
    // name as it was.
    s = replacement_->finishWriting(false, {"writing", pathOf(replacement_->newPath())});
    if (s.ok()) s = replacement_->putInPlace(false, {"renaming to", pathOf(name_)});
  } else if (!file_.valid()) {
    return Status::Failure("writing " + name_ + ": not begun");
  } else if (::close(file_.release()) != 0) {
    // A write error may surface only at close. It is captured before unlinkat, which could
    // overwrite errno.
    s = systemFailure("writing", pathOf(name_));
    ::unlinkat(target_.fd(), name_.c_str(), 0);
  }
  replacement_.reset();
  written_ = 0;
  return s.ok() ? s : targetFailed(s);
}

Status MemberWriter::targetFailed(Status failure) {
  target_.noteFailure(failure);
  return failure;
}

void MemberWriter::discard() {
  bytes_.reset();
  // An open file_ means begin created the name itself under O_EXCL, so the unlink is not aimed at
  // a file that stood there earlier.
  if (file_.valid()) {
    file_.reset();
    ::unlinkat(target_.fd(), name_.c_str(), 0);
  }
  replacement_.reset();  // removes its file
  written_ = 0;
}

Status writeMember(TargetDirectory& target, const std::string& name,
                   std::string_view bytes) {
  // On an early return the writer's destructor removes the partial file.
  MemberWriter writer(target, name);
  Status s = writer.begin();
  if (s.ok()) s = writer.append(bytes.data(), bytes.size());
  if (s.ok()) s = writer.commit();
  return s;
}

// Leaves begin and commit to the caller, who can still discard a copy that failed halfway.
Status copyRegularFile(int directoryFd, const std::string& name, MemberWriter& writer) {
  // O_NONBLOCK keeps the open from hanging on a FIFO without a writer, and O_NOFOLLOW refuses a
  // link as the last component. The type is then checked on the open descriptor, so it describes
  // the very object being read.
  UniqueFd source(::openat(directoryFd, name.c_str(),
                           O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (!source.valid()) return systemFailure("opening", name);
  struct stat status {};
  if (::fstat(source.get(), &status) != 0) return systemFailure("reading", name);
  if (!S_ISREG(status.st_mode))
    return Status::Failure("reading " + name + ": not a file");
  char buffer[kCopyChunk];
  // A source longer than the limit is cut there and still counts as a success.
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
