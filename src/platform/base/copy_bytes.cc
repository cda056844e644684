/*
 * Moves bytes between two descriptors one buffer at a time, until the source ends or a Ctrl-Z
 * stops it, and reports which side failed together with its errno.
 */
#include "platform/base/copy_bytes.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/base/write_all.h"

namespace korvane {
namespace {

constexpr char kCtrlZ = 26;

}  // namespace

CopyOutcome copyBytes(int from, int to, bool stopAtCtrlZ, std::span<char> buffer) {
  for (;;) {
    ssize_t got = ::read(from, buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return {CopyOutcome::Failed::kReading, errno};
    if (got == 0) return {};
    auto size = static_cast<std::size_t>(got);
    const void* ctrlZ = stopAtCtrlZ ? std::memchr(buffer.data(), kCtrlZ, size) : nullptr;
    // With 100 bytes read and the Ctrl-Z at offset 40, 40 are written and the source moves back by
    // 60, so its next read begins at the Ctrl-Z itself.
    if (ctrlZ != nullptr) size = static_cast<const char*>(ctrlZ) - buffer.data();
    if (int err = writeAll(to, buffer.data(), size); err != 0) {
      return {CopyOutcome::Failed::kWriting, err};
    }
    if (ctrlZ != nullptr) {
      // The bytes read past the Ctrl-Z are given back.
      if (::lseek(from, static_cast<off_t>(size) - got, SEEK_CUR) < 0) {
        return {CopyOutcome::Failed::kReading, errno};
      }
      return {};
    }
  }
}

}  // namespace korvane
