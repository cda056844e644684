// Status says whether an operation worked and, when it did not, what failed: which
// operation, which path and the system's reason, worded for the fatal error report.
// A command interpreter's failures also carry the DOS error code (5 or 7). A failure
// says whether it only means that the file is not there, which a report words apart.
// A Status must be looked at: one that is dropped on purpose says why, through
// dropBecause.
#ifndef KORVANE_PLATFORM_BASE_STATUS_H_
#define KORVANE_PLATFORM_BASE_STATUS_H_

#include <string>
#include <string_view>

namespace korvane {

// How a failed system call names what was being done, for a caller that words its own
// steps: "<operation> <name>" ("creating a copy beside" and "C:\PCB\DIR1").
struct FailureWording {
  std::string_view operation;
  std::string_view name;
};

class [[nodiscard]] Status {
 public:
  Status() = default;  // ok

  static Status Ok() { return Status(); }
  // A failure described in full by `message`.
  static Status Failure(std::string message, int code = 0);
  // Nothing (usable) stands at the path the operation was given.
  static Status NotFound(std::string message);
  // A failed system call: "<operation> <path>: <strerror(err)>"; ENOENT is NotFound.
  static Status FromErrno(std::string_view operation, std::string_view path, int err);
  static Status FromErrno(FailureWording wording, int err) {
    return FromErrno(wording.operation, wording.name, err);
  }

  bool ok() const { return failed_ == false; }
  const std::string& message() const { return message_; }
  // The DOS error code of a command interpreter failure; 0 for other failures.
  int code() const { return code_; }
  // The system's error number of a FromErrno failure (ENOSPC, ...); 0 for other
  // failures, for a caller that words some reasons of its own.
  int systemError() const { return systemError_; }
  // Drops the result on purpose; `reason` says why it may be dropped there.
  void dropBecause(std::string_view reason) const { static_cast<void>(reason); }
  // The failure means only that the file is not there.
  bool notFound() const { return notFound_; }

 private:
  bool failed_ = false;
  int code_ = 0;
  int systemError_ = 0;
  bool notFound_ = false;
  std::string message_;
};

}  // namespace korvane

#endif  // KORVANE_PLATFORM_BASE_STATUS_H_
