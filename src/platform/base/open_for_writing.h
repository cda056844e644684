// Opening a file to write it from its start as a new file: whatever stands at the name
// (a symbolic link planted there, a hard link of another file, a file left by a killed
// run of another user) is removed and a new file made in its place with O_EXCL, so that
// a scratch file can never overwrite another file through its name. A folder at the
// name stays and the open fails. A failure is "<operation> <name>: <the system's
// reason>" in the caller's words, the reason the open's (or the removal's).
#ifndef KORVANE_PLATFORM_BASE_OPEN_FOR_WRITING_H_
#define KORVANE_PLATFORM_BASE_OPEN_FOR_WRITING_H_

#include "platform/base/status.h"
#include "platform/base/unique_fd.h"

namespace korvane {

// Makes `path` a new, empty file open for writing, with `flags` added to
// O_WRONLY | O_CREAT | O_EXCL (mode 0666 less the umask), into `fd`.
Status openNewForWriting(const char* path, int flags, FailureWording wording,
                         UniqueFd* fd);

}  // namespace korvane

#endif  // KORVANE_PLATFORM_BASE_OPEN_FOR_WRITING_H_
