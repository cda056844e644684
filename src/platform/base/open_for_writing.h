// Opening a file to write it from its start as a new file: whatever stands at the name
// (a symbolic link planted there, a hard link of another file, a file left by a killed
// run of another user) is removed and a new file made in its place with O_EXCL, so that
// a scratch file can never overwrite another file through its name. A folder at the
// name stays and the open fails. Failures are the open's (or the removal's) errno.
#ifndef KORVANE_PLATFORM_BASE_OPEN_FOR_WRITING_H_
#define KORVANE_PLATFORM_BASE_OPEN_FOR_WRITING_H_

namespace korvane {

// Makes `path` a new, empty file open for writing, with `flags` added to
// O_WRONLY | O_CREAT | O_EXCL (mode 0666 less the umask). A descriptor, or -1 with
// errno set.
int openNewForWriting(const char* path, int flags);

}  // namespace korvane

#endif  // KORVANE_PLATFORM_BASE_OPEN_FOR_WRITING_H_
