// LockHolder is another process that holds the open-file-description write lock a live
// run holds on its scratch names: a child that opens the file, locks it and keeps it
// until the holder is destroyed. Its process id is never in the file's name, as for a
// run in another PID namespace.
#ifndef KORVANE_TESTS_SUPPORT_LOCK_HOLDER_H_
#define KORVANE_TESTS_SUPPORT_LOCK_HOLDER_H_

#include <sys/types.h>

#include <string>

namespace korvane {

class LockHolder {
 public:
  explicit LockHolder(const std::string& path);
  ~LockHolder();
  LockHolder(const LockHolder&) = delete;
  LockHolder& operator=(const LockHolder&) = delete;

  // Whether the child took the lock.
  bool holding() const { return holding_; }

 private:
  pid_t child_ = -1;
  int release_ = -1;  // closed to let the child end
  bool holding_ = false;
};

}  // namespace korvane

#endif  // KORVANE_TESTS_SUPPORT_LOCK_HOLDER_H_
