#include "platform/base/copy_bytes.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <optional>

#include "platform/base/write_all.h"
#include "platform/vocabulary/listing_text.h"

namespace korvane {

namespace {

// Without a Ctrl-Z to look for, or once it is found, the kernel copies (a reflink
// where the file system has them): no bytes through the process. `limit` bytes at
// most, when given. Anything it refuses, or a failure part of the way, is left to the
// loop of reads and writes from where the copy stands, which then tells a failure of
// the reading side from one of the writing side.
//
// With `writeBack` the copy goes in pieces, each handed to the disk as soon as it is
// written, so that the sync that follows waits for the last piece alone.
void copyInTheKernel(int from, int to, std::optional<std::uint64_t>* limit,
                     bool writeBack) {
  constexpr std::size_t kWriteBackPiece = std::size_t{4} << 20;
  off_t written = writeBack ? ::lseek(to, 0, SEEK_CUR) : -1;
  for (;;) {
    std::size_t wanted = written >= 0 ? kWriteBackPiece : std::size_t{1} << 30;
    if (limit->has_value()) {
      if (**limit == 0) return;
      wanted = static_cast<std::size_t>(std::min<std::uint64_t>(wanted, **limit));
    }
    ssize_t copied = ::copy_file_range(from, nullptr, to, nullptr, wanted, 0);
    if (copied > 0) {
      if (limit->has_value()) **limit -= static_cast<std::uint64_t>(copied);
      if (written >= 0) {
        // Only a start: what it cannot do the sync does.
        ::sync_file_range(to, written, copied, SYNC_FILE_RANGE_WRITE);
        written += copied;
      }
      continue;
    }
    if (copied < 0 && errno == EINTR) continue;
    return;  // the end (0), or a refusal the loop looks into
  }
}

CopyOutcome readingFailed(const CopyNames& names, int err) {
  return {CopyOutcome::Failed::kReading,
          Status::FromErrno(names.reading, names.from, err)};
}

// How many bytes from where `from` stands come before its first Ctrl-Z (or its end),
// read at offsets through `buffer` so that `from` stays where it is. Nothing when
// `from` cannot be read at an offset (a pipe): the loop finds the Ctrl-Z as it copies.
// `*readError` is set when a read fails.
std::optional<std::uint64_t> textAhead(int from, std::span<char> buffer, int* readError) {
  off_t start = ::lseek(from, 0, SEEK_CUR);
  if (start < 0) return std::nullopt;
  std::uint64_t length = 0;
  for (;;) {
    ssize_t got =
        ::pread(from, buffer.data(), buffer.size(), start + static_cast<off_t>(length));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      if (errno != ESPIPE) *readError = errno;
      return std::nullopt;
    }
    if (got == 0) return length;
    auto size = static_cast<std::size_t>(got);
    std::size_t text = textEnd(std::string_view(buffer.data(), size));
    length += text;
    if (text < size) return length;
  }
}

}  // namespace

CopyOutcome copyBytes(int from, int to, bool stopAtCtrlZ, std::span<char> buffer,
                      const CopyNames& names, bool writeBack) {
  // The bytes left to copy, once the Ctrl-Z is found ahead of the copy.
  std::optional<std::uint64_t> limit;
  if (stopAtCtrlZ) {
    int readError = 0;
    limit = textAhead(from, buffer, &readError);
    if (readError != 0) return readingFailed(names, readError);
  }
  if (!stopAtCtrlZ || limit.has_value()) copyInTheKernel(from, to, &limit, writeBack);
  // Found ahead, the Ctrl-Z ends the copy by the count; otherwise the loop finds it.
  const bool lookForCtrlZ = stopAtCtrlZ && !limit.has_value();
  for (;;) {
    if (limit.has_value() && *limit == 0) return {};
    std::size_t wanted = buffer.size();
    if (limit.has_value()) {
      wanted = static_cast<std::size_t>(std::min<std::uint64_t>(wanted, *limit));
    }
    ssize_t got = ::read(from, buffer.data(), wanted);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return readingFailed(names, errno);
    if (got == 0) return {};
    auto size = static_cast<std::size_t>(got);
    if (lookForCtrlZ) size = textEnd(std::string_view(buffer.data(), size));
    if (Status s = writeAll(to, buffer.data(), size, names.to); !s.ok()) {
      return {CopyOutcome::Failed::kWriting,
              Status::FromErrno(names.writing, names.to, s.systemError())};
    }
    if (limit.has_value()) *limit -= size;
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
