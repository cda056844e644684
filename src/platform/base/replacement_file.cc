#include "platform/base/replacement_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

namespace korvane {
namespace {

constexpr int kCreateAttempts = 100;

}  // namespace

ReplacementFile::ReplacementFile(int directoryFd, std::string name,
                                 AbandonedNameSweep* sweep)
    : directoryFd_(directoryFd), sweep_(sweep), name_(std::move(name)) {}

ReplacementFile::ReplacementFile(const std::string& path, AbandonedNameSweep* sweep)
    : directoryFd_(-1), sweep_(sweep) {
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) {
    directoryFd_ = AT_FDCWD;
    name_ = path;
  } else {
    directoryPath_ = path.substr(0, slash + 1);
    name_ = path.substr(slash + 1);
  }
}

Status ReplacementFile::openDirectory(FailureWording wording) {
  if (directoryFd_ != -1) return Status::Ok();
  ownDirectory_.reset(::open(directoryPath_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!ownDirectory_.valid()) return Status::FromErrno(wording, errno);
  directoryFd_ = ownDirectory_.get();
  return Status::Ok();
}

Status ReplacementFile::create(FailureWording wording) {
  discard();
  Status s = openDirectory(wording);
  if (!s.ok()) return s;
  // A run killed while it wrote a replacement left the new file behind.
  if (sweep_ != nullptr) sweep_->removeReplacementFiles(directoryFd_);
  // The name begins with a dot and holds more than one, so that no DOS listing shows
  // it; one that is taken, or that a sweep took between the creation and the lock, is
  // passed over.
  for (int attempt = 0; attempt < kCreateAttempts; ++attempt) {
    std::string candidate = freshOwnName(kReplacementPrefix);
    s = createLiveFile(directoryFd_, candidate, 0666, wording, &file_);
    int err = s.systemError();
    if (err == EEXIST || err == EINTR || err == EAGAIN) continue;
    if (!s.ok()) return s;
    held_.reset(::fcntl(file_.get(), F_DUPFD_CLOEXEC, 0));
    if (!held_.valid()) {
      err = errno;
      file_.reset();
      ::unlinkat(directoryFd_, candidate.c_str(), 0);
      return Status::FromErrno(wording, err);
    }
    newName_ = std::move(candidate);
    newPath_ = directoryPath_ + newName_;
    return Status::Ok();
  }
  return Status::FromErrno(wording, EEXIST);
}

void ReplacementFile::takeIdentityOf(int source) {
  struct stat st;
  if (::fstat(source, &st) != 0) return;
  // The owner first: changing it clears the set-id bits that the mode then puts back.
  if (::fchown(file_.get(), st.st_uid, st.st_gid) != 0) {
    [[maybe_unused]] int ignored =
        ::fchown(file_.get(), static_cast<uid_t>(-1), st.st_gid);
  }
  // What this process may not set is left as create() made it (see the header): the
  // mode on a file system that keeps none, an attribute the target does not hold.
  [[maybe_unused]] int moded = ::fchmod(file_.get(), st.st_mode & 07777);
  std::vector<char> names(4096);
  ssize_t length = ::flistxattr(source, names.data(), names.size());
  if (length < 0 && errno == ERANGE) {
    length = ::flistxattr(source, nullptr, 0);
    if (length > 0) {
      names.resize(static_cast<std::size_t>(length));
      length = ::flistxattr(source, names.data(), names.size());
    }
  }
  std::vector<char> value;
  for (ssize_t at = 0; at < length;) {
    const char* name = names.data() + at;
    at += static_cast<ssize_t>(std::strlen(name)) + 1;
    ssize_t size = ::fgetxattr(source, name, nullptr, 0);
    if (size < 0) continue;
    value.resize(static_cast<std::size_t>(size));
    size = ::fgetxattr(source, name, value.data(), value.size());
    if (size < 0) continue;
    [[maybe_unused]] int set =
        ::fsetxattr(file_.get(), name, value.data(), static_cast<std::size_t>(size), 0);
  }
}

Status ReplacementFile::finishWriting(bool durable, FailureWording wording) {
  if (durable && ::fsync(file_.get()) != 0) return Status::FromErrno(wording, errno);
  if (::close(file_.release()) != 0) return Status::FromErrno(wording, errno);
  return Status::Ok();
}

Status ReplacementFile::putInPlace(bool durable, FailureWording wording) {
  if (::renameat(directoryFd_, newName_.c_str(), directoryFd_, name_.c_str()) != 0) {
    return Status::FromErrno(wording, errno);
  }
  newName_.clear();
  newPath_.clear();
  held_.reset();
  if (durable) {
    // Only the file's data matters for what a reader sees, so a failure here is not
    // one of the replacement.
    UniqueFd directory(directoryFd_ == AT_FDCWD
                           ? ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)
                           : ::dup(directoryFd_));
    if (directory.valid()) ::fsync(directory.get());
  }
  return Status::Ok();
}

void ReplacementFile::discard() {
  file_.reset();
  if (!newName_.empty()) ::unlinkat(directoryFd_, newName_.c_str(), 0);
  held_.reset();
  newName_.clear();
  newPath_.clear();
}

}  // namespace korvane
