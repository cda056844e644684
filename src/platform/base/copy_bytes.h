// Copying what is left of one open file to another, the way COPY joins text when asked:
// up to the first Ctrl-Z, which is then the next byte to read. The one loop the
// built-in COPY, the host file system's copy and the rebuild of the listing share. A
// failure says whether reading or writing failed, with the Status worded by the names
// the caller gives.
#ifndef KORVANE_PLATFORM_BASE_COPY_BYTES_H_
#define KORVANE_PLATFORM_BASE_COPY_BYTES_H_

#include <span>
#include <string_view>

#include "platform/base/status.h"

namespace korvane {

// How a failure names the files: "<reading> <from>: <reason>" or "<writing> <to>:
// <reason>".
struct CopyNames {
  std::string_view reading = "reading";
  std::string_view from;
  std::string_view writing = "writing";
  std::string_view to;
};

struct [[nodiscard]] CopyOutcome {
  enum class Failed { kNothing, kReading, kWriting };
  Failed failed = Failed::kNothing;
  Status status;
  bool ok() const { return failed == Failed::kNothing; }
};

// Copies from `from` to `to` through `buffer`. With `stopAtCtrlZ` the copy ends where
// the text ends (textEnd, before the first Ctrl-Z), and `from` is left at the Ctrl-Z.
// The Ctrl-Z of a file that can be read at offsets is looked for ahead, so that the
// kernel copies the text too; that of a pipe as the loop copies.
// With `writeBack`, for a file about to be synced, what the kernel copies is handed to
// the disk piece by piece as it goes.
CopyOutcome copyBytes(int from, int to, bool stopAtCtrlZ, std::span<char> buffer,
                      const CopyNames& names, bool writeBack = false);

}  // namespace korvane

#endif  // KORVANE_PLATFORM_BASE_COPY_BYTES_H_
