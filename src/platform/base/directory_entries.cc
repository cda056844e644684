/*
 * Hands out names straight from the kernel's records: next() refills the buffer once at_ reaches
 * size_, and rewind() empties it so that the following call reads afresh.
 */
#include "platform/base/directory_entries.h"

#include <dirent.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace korvane {
namespace {

// The record getdents64 writes, as the kernel lays it out.
struct KernelDirent {
  std::uint64_t inode;
  std::int64_t offset;
  unsigned short length;
  unsigned char type;
  char name[1];
};

bool isDotOrDotDot(const char* name) {
  return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

}  // namespace

const char* DirectoryEntries::next(unsigned char* type) {
  for (;;) {
    if (at_ >= size_) {
      long n = 0;
      do {
        n = ::syscall(SYS_getdents64, fd_, buffer_, sizeof buffer_);
      } while (n < 0 && errno == EINTR);
      if (n <= 0) return nullptr;
      size_ = n;
      at_ = 0;
    }
    const auto* entry = reinterpret_cast<const KernelDirent*>(buffer_ + at_);
    // Records vary in length, so each one's own length leads to the next. at_ moves before the dot
    // test, or its continue would meet the same record forever.
    at_ += entry->length;
    if (isDotOrDotDot(entry->name)) continue;
    *type = entry->type;
    return entry->name;
  }
}

bool DirectoryEntries::rewind() {
  size_ = 0;
  at_ = 0;
  return ::lseek(fd_, 0, SEEK_SET) == 0;
}

}  // namespace korvane
