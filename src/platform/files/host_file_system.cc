#include "platform/files/host_file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

#include "platform/base/absolute_path.h"
#include "platform/base/copy_bytes.h"
#include "platform/base/dos_case.h"
#include "platform/base/each_entry.h"
#include "platform/base/open_for_writing.h"
#include "platform/base/replacement_file.h"
#include "platform/base/unique_fd.h"
#include "platform/base/write_all.h"
#include "platform/files/dos_path_resolver.h"

namespace korvane {
namespace {

// The program writes many short lines.
constexpr std::size_t kSinkBufferSize = 64 * 1024;
constexpr std::size_t kCopyChunkSize = 64 * 1024;

// A directory or a device where a file is expected counts as no file at all.
Status notRegular(std::string_view operation, const std::string& name) {
  return Status::NotFound(std::string(operation) + " " + name + ": not a regular file");
}

class HostByteSource final : public ByteSource {
 public:
  HostByteSource(int fd, std::string name) : fd_(fd), name_(std::move(name)) {}
  ~HostByteSource() override { ::close(fd_); }
  HostByteSource(const HostByteSource&) = delete;
  HostByteSource& operator=(const HostByteSource&) = delete;

  Status read(char* buffer, std::size_t capacity, std::size_t* got) override {
    ssize_t n;
    do {
      n = ::read(fd_, buffer, capacity);
    } while (n < 0 && errno == EINTR);
    if (n < 0) {
      *got = 0;
      return Status::FromErrno("reading", name_, errno);
    }
    *got = static_cast<std::size_t>(n);
    return Status::Ok();
  }

 private:
  int fd_;
  std::string name_;
};

// Collects short writes into one system call. The first failure is kept: every later
// write returns it, and close() reports it even when no write saw it.
class HostByteSink final : public ByteSink {
 public:
  HostByteSink(int fd, std::string name) : fd_(fd), name_(std::move(name)) {
    buffer_.reserve(kSinkBufferSize);
  }
  ~HostByteSink() override {
    close().dropBecause(
        "a sink dropped unclosed was abandoned on a failure already reported");
  }
  HostByteSink(const HostByteSink&) = delete;
  HostByteSink& operator=(const HostByteSink&) = delete;

  Status write(std::string_view bytes) override {
    if (!failure_.ok()) return failure_;
    if (fd_ < 0) return Status::Failure("writing " + name_ + ": the file is closed");
    if (buffer_.size() + bytes.size() > kSinkBufferSize) flush();
    if (bytes.size() >= kSinkBufferSize) {
      put(bytes.data(), bytes.size());
    } else if (failure_.ok()) {
      buffer_.append(bytes);
    }
    return failure_;
  }

  Status close() override {
    if (fd_ < 0) return failure_;
    flush();
    if (::close(fd_) != 0 && failure_.ok()) {
      failure_ = Status::FromErrno("writing", name_, errno);
    }
    fd_ = -1;
    return failure_;
  }

 private:
  void flush() {
    put(buffer_.data(), buffer_.size());
    buffer_.clear();
  }

  void put(const char* data, std::size_t size) {
    if (!failure_.ok()) return;
    failure_ = writeAll(fd_, data, size, name_);
  }

  int fd_;
  std::string name_;
  std::string buffer_;
  Status failure_;
};

// Opens `host` only when it is a regular file. Looking first keeps a device from being
// opened at all (an open can have effects); O_NONBLOCK keeps a FIFO put in its place
// meanwhile from holding up the open, and the fstat after it turns that away too.
// `looked` is what the path's lookup saw of the entry, when it saw it: a regular file
// needs no second look, and a missing one no open.
Status openRegular(const std::string& host, int flags, const std::string& name,
                   const DosPathResolver::Entry& looked, int* fd) {
  struct stat st;
  bool seenRegular = looked.known && looked.exists && S_ISREG(looked.status.st_mode);
  if (looked.known && !looked.exists && (flags & O_CREAT) == 0) {
    return Status::FromErrno("opening", name, ENOENT);
  }
  // A file written from its start replaces a link at its name; one read follows it.
  bool writing = (flags & O_CREAT) != 0;
  if (!seenRegular &&
      (writing ? lstat(host.c_str(), &st) : stat(host.c_str(), &st)) == 0 &&
      !S_ISREG(st.st_mode) && !(writing && S_ISLNK(st.st_mode))) {
    return notRegular("opening", name);
  }
  UniqueFd opened;
  if (writing) {
    Status s = openNewForWriting(host.c_str(), O_NOCTTY | O_NONBLOCK, {"opening", name},
                                 &opened);
    if (!s.ok()) return s;
  } else {
    int got;
    do {
      got = ::open(host.c_str(), flags | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666);
    } while (got < 0 && errno == EINTR);
    if (got < 0) return Status::FromErrno("opening", name, errno);
    opened.reset(got);
  }
  if (fstat(opened.get(), &st) != 0) return Status::FromErrno("opening", name, errno);
  // O_NONBLOCK kept a FIFO from hanging the open; a regular file ignores it.
  if (!S_ISREG(st.st_mode)) return notRegular("opening", name);
  *fd = opened.release();
  return Status::Ok();
}

// A host path as the kernel walks it: the deepest part that exists, its links
// resolved, then the names below it that do not exist yet. Those are kept upper-cased,
// since a file created under one spelling is found again under any other.
struct WalkedPath {
  std::string existing;
  std::vector<std::string> missing;
};

void descend(WalkedPath* walked, const std::string& part) {
  if (part == ".") return;
  if (part != "..") {
    walked->missing.push_back(dosUpper(part));
  } else if (!walked->missing.empty()) {
    walked->missing.pop_back();
  } else {
    std::size_t slash = walked->existing.rfind('/');
    walked->existing.resize(slash == 0 ? 1 : slash);
  }
}

bool walk(const std::string& host, WalkedPath* walked) {
  std::string absolute = host;
  if (absolute.empty() || absolute.front() != '/') {
    char* cwd = getcwd(nullptr, 0);
    if (cwd == nullptr) return false;
    absolute = std::string(cwd) + "/" + host;
    std::free(cwd);
  }
  std::vector<std::string> parts;
  for (std::size_t start = 0; start < absolute.size();) {
    std::size_t end = absolute.find('/', start);
    if (end == std::string::npos) end = absolute.size();
    if (end > start) parts.push_back(absolute.substr(start, end - start));
    start = end + 1;
  }
  // realpath() walks ".." after a link the way the kernel does, which a textual
  // clean-up of the path would not.
  for (std::size_t keep = parts.size();; --keep) {
    std::string prefix;
    for (std::size_t i = 0; i < keep; ++i) prefix += "/" + parts[i];
    char* real = realpath(prefix.empty() ? "/" : prefix.c_str(), nullptr);
    if (real != nullptr) {
      walked->existing = real;
      std::free(real);
      for (std::size_t i = keep; i < parts.size(); ++i) descend(walked, parts[i]);
      return true;
    }
    if (keep == 0) return false;
  }
}

}  // namespace

namespace {

// The bytes of a file kept in memory, copied so that they stay valid whatever the
// command layer does with the file meanwhile.
class MemoryByteSource final : public ByteSource {
 public:
  explicit MemoryByteSource(std::string bytes) : bytes_(std::move(bytes)) {}
  Status read(char* buffer, std::size_t capacity, std::size_t* got) override {
    *got = bytes_.copy(buffer, capacity, next_);
    next_ += *got;
    return Status::Ok();
  }

 private:
  std::string bytes_;
  std::size_t next_ = 0;
};

// A directory capture kept as records: a reader that takes the records never has its
// text made; one that reads bytes gets the text, made at the first read.
class CaptureByteSource final : public ByteSource, public DirectoryRecords {
 public:
  explicit CaptureByteSource(std::shared_ptr<DirectoryCapture> capture)
      : capture_(std::move(capture)) {}
  Status read(char* buffer, std::size_t capacity, std::size_t* got) override {
    *got = capture_->text().copy(buffer, capacity, next_);
    next_ += *got;
    return Status::Ok();
  }
  DirectoryRecords* directoryRecords() override { return this; }

  std::size_t count() const override { return capture_->count(); }
  const DirectoryRecord& record(std::size_t index) const override {
    return capture_->record(index);
  }
  std::string line(std::size_t index) override { return capture_->line(index); }

 private:
  std::shared_ptr<DirectoryCapture> capture_;
  std::size_t next_ = 0;
};

}  // namespace

HostFileSystem::HostFileSystem(DosPathResolver& resolver, const MemoryFiles* memory,
                               AbandonedNameSweep* sweep)
    : resolver_(resolver), memory_(memory), sweep_(sweep) {}

bool HostFileSystem::keptInMemory(const std::string& dosPath) const {
  return memory_ != nullptr && MemoryFiles::keeps(dosPath);
}

namespace {

Status notInMemory(std::string_view operation, const std::string& dosPath) {
  return Status::FromErrno(operation, dosPath, ENOENT);
}

}  // namespace

Status HostFileSystem::resolve(std::string_view operation, const std::string& dosPath,
                               std::string* host, std::string* name,
                               DosPathResolver::Entry* entry) {
  Status s = resolver_.resolveEntry(dosPath, host, entry);
  if (!s.ok()) return Status::Failure(std::string(operation) + " " + s.message());
  *name = pathInMessages(dosPath, *host);
  return Status::Ok();
}

Status HostFileSystem::openForReading(const std::string& dosPath,
                                      std::unique_ptr<ByteSource>* file) {
  if (keptInMemory(dosPath)) {
    if (std::shared_ptr<DirectoryCapture> capture = memory_->capture(dosPath)) {
      *file = std::make_unique<CaptureByteSource>(std::move(capture));
      return Status::Ok();
    }
    const std::string* bytes = memory_->find(dosPath);
    if (bytes == nullptr) return notInMemory("opening", dosPath);
    *file = std::make_unique<MemoryByteSource>(*bytes);
    return Status::Ok();
  }
  std::string host, name;
  DosPathResolver::Entry entry;
  Status s = resolve("opening", dosPath, &host, &name, &entry);
  if (!s.ok()) return s;
  int fd = -1;
  s = openRegular(host, O_RDONLY, name, entry, &fd);
  if (!s.ok()) return s;
  *file = std::make_unique<HostByteSource>(fd, name);
  return Status::Ok();
}

Status HostFileSystem::openForWriting(const std::string& dosPath,
                                      std::unique_ptr<ByteSink>* file) {
  std::string host, name;
  Status s = resolve("opening", dosPath, &host, &name);
  if (!s.ok()) return s;
  int fd = -1;
  s = openRegular(host, O_WRONLY | O_CREAT | O_TRUNC, name, DosPathResolver::Entry{},
                  &fd);
  if (!s.ok()) return s;
  resolver_.noteCreated(host);
  *file = std::make_unique<HostByteSink>(fd, name);
  return Status::Ok();
}

Status HostFileSystem::fileSize(const std::string& dosPath, std::uint64_t* size) {
  if (keptInMemory(dosPath)) {
    const std::string* bytes = memory_->find(dosPath);
    if (bytes == nullptr) return notInMemory("getting the size of", dosPath);
    *size = bytes->size();
    return Status::Ok();
  }
  std::string host, name;
  Status s = resolve("getting the size of", dosPath, &host, &name);
  if (!s.ok()) return s;
  struct stat st;
  if (stat(host.c_str(), &st) != 0) {
    return Status::FromErrno("getting the size of", name, errno);
  }
  if (!S_ISREG(st.st_mode)) return notRegular("getting the size of", name);
  *size = static_cast<std::uint64_t>(st.st_size);
  return Status::Ok();
}

Status HostFileSystem::checkDirectory(const std::string& dosPath) {
  std::string host, name;
  Status s = resolve("finding", dosPath, &host, &name);
  if (!s.ok()) return s;
  struct stat st;
  if (stat(host.c_str(), &st) != 0) {
    // A file where a directory of the path should be is one more directory not there.
    int err = errno == ENOTDIR ? ENOENT : errno;
    return Status::FromErrno("finding", name, err);
  }
  if (!S_ISDIR(st.st_mode))
    return Status::NotFound("finding " + name + ": not a directory");
  return Status::Ok();
}

bool HostFileSystem::exists(const std::string& dosPath) {
  if (keptInMemory(dosPath)) return memory_->holds(dosPath);
  std::string host;
  struct stat st;
  return resolver_.resolve(dosPath, &host).ok() && lstat(host.c_str(), &st) == 0;
}

namespace {

std::vector<std::string> splitNames(std::string_view path, std::string_view separators) {
  std::vector<std::string> names;
  std::size_t at = 0;
  while (at <= path.size()) {
    std::size_t end = path.find_first_of(separators, at);
    if (end == std::string_view::npos) end = path.size();
    if (end > at) names.emplace_back(path.substr(at, end - at));
    at = end + 1;
  }
  return names;
}

// The names in `directory` that DOS takes for `upper`, sorted.
std::vector<std::string> namesMatching(const std::string& directory,
                                       const std::string& upper) {
  std::vector<std::string> names;
  forEachEntry(directory, [&](const char* entry, unsigned char, int) {
    if (sameIgnoringCase(entry, upper)) names.emplace_back(entry);
    return true;
  });
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

std::vector<std::string> HostFileSystem::caseTwins(const std::string& dosPath,
                                                   bool everyComponent) {
  std::string host;
  if (!resolver_.resolve(dosPath, &host).ok()) return {};
  // The last names of the host path are the DOS path's; those before them come from a
  // drive's mapping or the current directory and are taken as they are spelt.
  std::string_view dos = dosPath;
  if (dos.size() >= 2 && dos[1] == ':') dos.remove_prefix(2);
  std::vector<std::string> dosNames = splitNames(dos, "\\/");
  std::vector<std::string> hostNames = splitNames(host, "/");
  if (dosNames.empty() || hostNames.size() < dosNames.size()) return {};
  std::size_t from = hostNames.size() - (everyComponent ? dosNames.size() : 1);
  std::string directory = host.front() == '/' ? "/" : "";
  for (std::size_t i = 0; i < hostNames.size(); ++i) {
    const std::string& name = hostNames[i];
    if (i >= from && name != "." && name != "..") {
      // The listing the lookups keep answers when it can: the current directory may
      // hold thousands of names, and the listing, its backup and its scratch output
      // are each asked about.
      const std::string upper = dosUpper(name);
      std::optional<std::vector<std::string>> kept =
          resolver_.spellingsIn(directory, upper);
      std::vector<std::string> twins =
          kept ? std::move(*kept)
               : namesMatching(directory.empty() ? "." : directory, upper);
      if (twins.size() > 1) {
        for (std::string& twin : twins) twin = directory + twin;
        return twins;
      }
    }
    directory += name + "/";
  }
  return {};
}

void HostFileSystem::forEachNameBeside(
    const std::string& dosPath, const std::function<void(std::string_view)>& take) {
  std::string dir;
  if (!resolver_.resolveFolder(dosPath, &dir).ok()) return;
  forEachEntry(dir, [&](const char* entry, unsigned char type, int fd) {
    struct stat st;
    if (type == DT_REG ||
        (type == DT_UNKNOWN && ::fstatat(fd, entry, &st, AT_SYMLINK_NOFOLLOW) == 0 &&
         S_ISREG(st.st_mode))) {
      take(entry);
    }
    return true;
  });
}

bool HostFileSystem::sameFile(const std::string& dosPathA, const std::string& dosPathB) {
  std::string hostA, hostB;
  if (!resolver_.resolve(dosPathA, &hostA).ok()) return false;
  if (!resolver_.resolve(dosPathB, &hostB).ok()) return false;
  struct stat a, b;
  if (stat(hostA.c_str(), &a) == 0 && stat(hostB.c_str(), &b) == 0) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
  }
  WalkedPath walkedA, walkedB;
  if (!walk(hostA, &walkedA) || !walk(hostB, &walkedB)) return false;
  return walkedA.existing == walkedB.existing && walkedA.missing == walkedB.missing;
}

Status HostFileSystem::copyFile(const std::string& from, const std::string& to) {
  std::string fromHost, fromName;
  DosPathResolver::Entry entry;
  Status s = resolve("opening", from, &fromHost, &fromName, &entry);
  if (!s.ok()) return s;
  int fd = -1;
  s = openRegular(fromHost, O_RDONLY, fromName, entry, &fd);
  if (!s.ok()) return s;
  UniqueFd source(fd);
  std::string host, name;
  s = resolve("copying to", to, &host, &name);
  if (!s.ok()) return s;
  // Through a symbolic link the file it names is replaced, not the link.
  return writeCopy(source.get(), fromName, followLink(host), name);
}

Status HostFileSystem::writeCopy(int sourceFd, const std::string& sourceName,
                                 const std::string& destination,
                                 const std::string& name) {
  ReplacementFile copy(destination, sweep_);
  Status s = copy.create({"creating a copy beside", name});
  if (s.systemError() == EEXIST) {
    return Status::Failure("creating a copy beside " + name + ": no free temporary name");
  }
  if (!s.ok()) return s;
  const std::string temporary = copy.newPath();
  resolver_.noteCreated(temporary);
  copy.takeIdentityOf(sourceFd);
  std::vector<char> buffer(kCopyChunkSize);
  s = copyBytes(sourceFd, copy.fd(), false, buffer,
                {.from = sourceName, .writing = "writing the copy to", .to = name})
          .status;
  if (s.ok()) s = copy.finishWriting(true, {"writing the copy to", name});
  if (s.ok()) s = copy.putInPlace(true, {"replacing", name});
  copy.discard();
  resolver_.noteRemoved(temporary);
  if (s.ok()) resolver_.noteCreated(destination);
  return s;
}

}  // namespace korvane
