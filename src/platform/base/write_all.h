// Writing a whole buffer to a descriptor, going on after interruptions and partial
// writes: the one loop the platform's files use.
#ifndef KORVANE_PLATFORM_BASE_WRITE_ALL_H_
#define KORVANE_PLATFORM_BASE_WRITE_ALL_H_

#include <cstddef>

namespace korvane {

// 0 when all `size` bytes were written, else the errno of the write that failed (EIO
// for one that took nothing).
int writeAll(int fd, const char* data, std::size_t size);

}  // namespace korvane

#endif  // KORVANE_PLATFORM_BASE_WRITE_ALL_H_
