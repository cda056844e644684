/*
 * Appends report lines to one descriptor that open() obtains and the object keeps until it is
 * destroyed. Until then write() does nothing and returns Ok. Whether the target is a regular file,
 * noted in open(), decides how writeWhole() handles a short write: cut it off again or hand the
 * remainder to writeRest(). The same descriptor is lent to the interrupt record, so a record
 * prepared before open() is not kept.
 */
#include "platform/files/report_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <utility>

#include "platform/base/absolute_path.h"
#include "platform/base/blocked_signals.h"
#include "platform/base/interrupt_record.h"
#include "platform/base/sigpipe_guard.h"

namespace korvane {

ReportFile::ReportFile(std::string path, HostPathOf hostPathOf)
    : path_(std::move(path)), hostPathOf_(std::move(hostPathOf)) {}

std::string ReportFile::hostPath(const std::string& dosPath) {
  std::string host = hostPathOf_ ? hostPathOf_(dosPath) : std::string();
  // The normalization works on the text alone: /a/./b/../c becomes /a/c without a look at the
  // disk.
  if (host.empty()) return dosPath;
  // "." and ".." of a relative path are taken out; links stay as the path names them.
  return std::filesystem::path(absoluteHostPath(host)).lexically_normal().string();
}

ReportFile::~ReportFile() {
  BlockedSignals blocked;
  // fd_ closes only after this body ends, so the record is withdrawn first; an interrupt must not
  // write to a closed or reused descriptor number.
  korvane::prepareInterruptRecord(-1, {}, {}, {});
}

Status ReportFile::open() {
  if (!requested() || fd_.valid()) return Status::Ok();
  int fd;
  do {
    fd = ::open(path_.c_str(),
                O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    if (errno == ENXIO) {
      return Status::Failure("opening the report " + path_ +
                             ": no process reads this FIFO (or it is a socket)");
    }
    return Status::FromErrno("opening the report", path_, errno);
  }
  fd_.reset(fd);
  struct stat st;
  if (::fstat(fd, &st) != 0) return Status::FromErrno("opening the report", path_, errno);
  regular_ = S_ISREG(st.st_mode);
  // Only the open must not wait; a pipe's reader is waited for like any other.
  int flags = ::fcntl(fd, F_GETFL);
  // Clearing just this bit keeps O_APPEND, which F_SETFL would otherwise drop.
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    return Status::FromErrno("opening the report", path_, errno);
  }
  return Status::Ok();
}

Status ReportFile::write(std::string_view line) {
  if (!fd_.valid()) return Status::Ok();
  // Line and line end are joined first so that a single write carries both.
  std::string record(line);
  record += '\n';
  return writeWhole(record);
}

Status ReportFile::writeWhole(const std::string& record) {
  SigpipeGuard guard;
  ssize_t written;
  do {
    written = ::write(fd_.get(), record.data(), record.size());
  } while (written < 0 && errno == EINTR);
  if (written < 0) {
    if (errno == EPIPE) guard.noteBrokenPipe();
    return Status::FromErrno("writing the report", path_, errno);
  }
  const auto size = static_cast<std::size_t>(written);
  if (size == record.size()) return Status::Ok();
  if (!regular_) return writeRest(record.data() + size, record.size() - size);
  // The rest would not fit: what went in is cut off again, so the file ends with the
  // last whole line.
  int err = ENOSPC;
  struct stat st;
  if (::fstat(fd_.get(), &st) == 0) {
    // If 40 bytes of a 100-byte record reach a 1000-byte file, st_size is 1040 and the cut goes
    // back to 1000.
    if (::ftruncate(fd_.get(), st.st_size - written) != 0) err = errno;
  }
  return Status::FromErrno("writing the report", path_, err);
}

Status ReportFile::writeRest(const char* data, std::size_t size) {
  SigpipeGuard guard;
  while (size > 0) {
    ssize_t written = ::write(fd_.get(), data, size);
    if (written < 0 && errno == EINTR) continue;
    // A write of 0 bytes counts as failure, or the loop could spin forever; it sets no errno,
    // hence EIO.
    if (written <= 0) {
      if (written < 0 && errno == EPIPE) guard.noteBrokenPipe();
      return Status::FromErrno("writing the report", path_, written < 0 ? errno : EIO);
    }
    data += written;
    size -= static_cast<std::size_t>(written);
  }
  return Status::Ok();
}

void ReportFile::prepareInterruptRecord(std::string_view before, std::string_view middle,
                                        std::string_view after) {
  BlockedSignals blocked;
  korvane::prepareInterruptRecord(fd_.valid() && !before.empty() ? fd_.get() : -1, before,
                                  middle, after);
}

}  // namespace korvane
