// unreduce decodes data packed with the Reduce method of PKZIP 0.9 (ZIP methods 2 to 5,
// compression factors 1 to 4): follower sets first, then bytes coded against the set of
// the byte before, among them DLE sequences that copy from up to 4 KiB back. It pulls the
// packed data from a source and pushes what it decodes to a sink; damaged data comes back
// as a failure, and nothing outside its own buffers is read or written whatever the input.
#ifndef KORVANE_PLATFORM_ZIP_UNREDUCE_H_
#define KORVANE_PLATFORM_ZIP_UNREDUCE_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string_view>

#include "platform/status.h"

namespace korvane {

inline constexpr int kFirstReduceFactor = 1;  // ZIP method 2
inline constexpr int kLastReduceFactor = 4;   // ZIP method 5

// Fills the start of `buffer` with the next packed bytes and sets `*filled`; 0 means the
// data ended. A failure (an unreadable file) is passed up as it is.
using ReducedSource = std::function<Status(std::span<unsigned char> buffer, std::size_t* filled)>;
// Takes the next decoded bytes; setting `*stop` ends decoding early, as a full sink does.
using UnreducedSink = std::function<Status(std::span<const unsigned char> data, bool* stop)>;

struct ReducedData {
  int factor = kFirstReduceFactor;
  std::uint64_t size = 0;  // decoded size: decoding stops there
  std::string_view name;   // names the data in failures: "decoding <name>: ..."
};

// Decodes `data.size` bytes, or fewer when the sink stops it. Packed data that ends
// before that, a follower set longer than 32 and an index past the end of its set are
// damage; distances that reach before the start of the output copy zeros.
Status unreduce(const ReducedData& data, const ReducedSource& source,
                const UnreducedSink& sink);

}  // namespace korvane

#endif  // KORVANE_PLATFORM_ZIP_UNREDUCE_H_
