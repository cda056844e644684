// UniqueFd owns one file descriptor and closes it when it goes, so that every way out
// of a function that opened something gives it back. It holds -1 when it owns none.
#ifndef KORVANE_PLATFORM_BASE_UNIQUE_FD_H_
#define KORVANE_PLATFORM_BASE_UNIQUE_FD_H_

#include <unistd.h>

#include <utility>

namespace korvane {

class UniqueFd {
 public:
  explicit UniqueFd(int fd = -1) : fd_(fd) {}
  UniqueFd(UniqueFd&& other) noexcept : fd_(other.release()) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept {
    reset(other.release());
    return *this;
  }
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  ~UniqueFd() { reset(); }

  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  int release() { return std::exchange(fd_, -1); }
  void reset(int fd = -1) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }

 private:
  int fd_;
};

}  // namespace korvane

#endif  // KORVANE_PLATFORM_BASE_UNIQUE_FD_H_
