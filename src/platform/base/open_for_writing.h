// Opening a file to write it from its start without ever writing through a link: a
// symbolic link that stands at the name (planted there, or left by anyone) is removed
// and a new file made in its place, so that a scratch file can never overwrite the file
// a link points to. Failures are the open's errno.
#ifndef KORVANE_PLATFORM_BASE_OPEN_FOR_WRITING_H_
#define KORVANE_PLATFORM_BASE_OPEN_FOR_WRITING_H_

namespace korvane {

// Creates `path`, or empties the file standing there, for writing, with `flags` added
// to O_WRONLY | O_CREAT | O_TRUNC (mode 0666 less the umask). A descriptor, or -1 with
// errno set.
int openForWritingReplacingLink(const char* path, int flags);

}  // namespace korvane

#endif  // KORVANE_PLATFORM_BASE_OPEN_FOR_WRITING_H_
