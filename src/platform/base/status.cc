/*
 * Builds failures in layers: FromErrno words the message and passes it to NotFound or Failure, and
 * NotFound itself starts from Failure.
 */
#include "platform/base/status.h"

#include <cerrno>
#include <cstring>

namespace korvane {

Status Status::Failure(std::string message, int code) {
  Status s;
  s.failed_ = true;
  s.code_ = code;
  s.message_ = std::move(message);
  return s;
}

Status Status::NotFound(std::string message) {
  Status s = Failure(std::move(message));
  s.notFound_ = true;
  return s;
}

Status Status::FromErrno(std::string_view operation, std::string_view path, int err) {
  std::string message(operation);
  message += ' ';
  message += path;
  message += ": ";
  message += std::strerror(err);
  // ENOENT alone sets notFound_ here; EACCES, for one, gives a plain failure.
  Status s = err == ENOENT ? NotFound(std::move(message)) : Failure(std::move(message));
  s.systemError_ = err;
  return s;
}

}  // namespace korvane
