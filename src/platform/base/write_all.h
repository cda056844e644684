// Writing a whole buffer to a descriptor, going on after interruptions and partial
// writes: the one loop the platform's files use. A failure is "writing <path>: <the
// system's reason>", with the errno kept (Status::systemError) for callers that word
// some reasons of their own.
#ifndef KORVANE_PLATFORM_BASE_WRITE_ALL_H_
#define KORVANE_PLATFORM_BASE_WRITE_ALL_H_

#include <cstddef>
#include <string_view>

#include "platform/base/status.h"

namespace korvane {

// Writes all `size` bytes of `data` to `fd`; `path` names the file in the failure (EIO
// for a write that took nothing).
Status writeAll(int fd, const char* data, std::size_t size, std::string_view path);

}  // namespace korvane

#endif  // KORVANE_PLATFORM_BASE_WRITE_ALL_H_
