#include "platform/base/copy_bytes.h"

#include <unistd.h>

#include <cerrno>

#include "platform/base/write_all.h"
#include "platform/vocabulary/listing_text.h"

namespace korvane {

namespace {

// Without a Ctrl-Z to look for, the kernel copies (a reflink where the file system
// has them): no bytes through the process. Anything it refuses, or a failure part of
// the way, is left to the loop of reads and writes from where the copy stands, which
// then tells a failure of the reading side from one of the writing side.
void copyInTheKernel(int from, int to) {
  for (;;) {
    ssize_t copied =
        ::copy_file_range(from, nullptr, to, nullptr, std::size_t{1} << 30, 0);
    if (copied > 0) continue;
    if (copied < 0 && errno == EINTR) continue;
    return;  // the end (0), or a refusal the loop looks into
  }
}

CopyOutcome readingFailed(const CopyNames& names, int err) {
  return {CopyOutcome::Failed::kReading,
          Status::FromErrno(names.reading, names.from, err)};
}

}  // namespace

CopyOutcome copyBytes(int from, int to, bool stopAtCtrlZ, std::span<char> buffer,
                      const CopyNames& names) {
  if (!stopAtCtrlZ) copyInTheKernel(from, to);
  for (;;) {
    ssize_t got = ::read(from, buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return readingFailed(names, errno);
    if (got == 0) return {};
    auto size = static_cast<std::size_t>(got);
    if (stopAtCtrlZ) size = textEnd(std::string_view(buffer.data(), size));
    if (Status s = writeAll(to, buffer.data(), size, names.to); !s.ok()) {
      return {CopyOutcome::Failed::kWriting,
              Status::FromErrno(names.writing, names.to, s.systemError())};
    }
    if (size < static_cast<std::size_t>(got)) {
      // The bytes read past the Ctrl-Z are given back.
      if (::lseek(from, static_cast<off_t>(size) - got, SEEK_CUR) < 0) {
        return readingFailed(names, errno);
      }
      return {};
    }
  }
}

}  // namespace korvane
