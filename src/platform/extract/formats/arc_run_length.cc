/*
 * Expands runs in data that may arrive cut at any point, since the byte to repeat and a pending
 * marker are kept in members between calls.
 */
#include "platform/extract/formats/arc_run_length.h"

#include <algorithm>
#include <array>

namespace korvane {

namespace {

constexpr unsigned char kMarker = 0x90;

}  // namespace

bool RunLengthExpander::put(const unsigned char* bytes, std::size_t size) {
  const unsigned char* end = bytes + size;
  while (bytes != end) {
    if (marked_) {
      marked_ = false;
      unsigned count = *bytes++;
      if (count == 0) {
        // A run straight after an escaped 0x90 repeats 0x90.
        previous_ = kMarker;
        if (!out_.put(&kMarker, 1)) return false;
        continue;
      }
      if (previous_ < 0) {
        damaged_ = true;
        return false;
      }
      std::array<unsigned char, 255> run;
      // The first copy went out as a plain byte: 'A' 0x90 4 adds 3 more, and 0x90 1 adds none.
      std::fill_n(run.begin(), count - 1, static_cast<unsigned char>(previous_));
      if (!out_.put(run.data(), count - 1)) return false;
      continue;
    }
    // The bytes up to the next marker go on as they are.
    const unsigned char* marker = std::find(bytes, end, kMarker);
    if (marker != bytes) {
      previous_ = marker[-1];
      if (!out_.put(bytes, static_cast<std::size_t>(marker - bytes))) return false;
    }
    if (marker != end) marked_ = true;
    bytes = marker == end ? end : marker + 1;
  }
  return true;
}

}  // namespace korvane
