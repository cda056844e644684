// Copying what is left of one open file to another, the way COPY joins text when asked:
// up to the first Ctrl-Z, which is then the next byte to read. The one loop the
// built-in COPY, the host file system's copy and the rebuild of the listing share. A
// failure says whether reading or writing failed, with the errno.
#ifndef KORVANE_PLATFORM_BASE_COPY_BYTES_H_
#define KORVANE_PLATFORM_BASE_COPY_BYTES_H_

#include <span>

namespace korvane {

struct CopyOutcome {
  enum class Failed { kNothing, kReading, kWriting };
  Failed failed = Failed::kNothing;
  int err = 0;
  bool ok() const { return failed == Failed::kNothing; }
};

// Copies from `from` to `to` through `buffer`. With `stopAtCtrlZ` the copy ends where
// the text ends (textEnd, before the first Ctrl-Z), and `from` is left at the Ctrl-Z.
CopyOutcome copyBytes(int from, int to, bool stopAtCtrlZ, std::span<char> buffer);

}  // namespace korvane

#endif  // KORVANE_PLATFORM_BASE_COPY_BYTES_H_
