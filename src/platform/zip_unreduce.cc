#include "platform/zip_unreduce.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

namespace korvane {

namespace {

constexpr unsigned kDle = 144;  // starts a copy from the output; DLE 0 is a DLE itself
constexpr unsigned kMaxFollowers = 32;
constexpr std::size_t kInputChunk = 64 * 1024;
constexpr std::size_t kOutputChunk = 64 * 1024;
// The farthest copy with factor 4: upper 4 bits of V, times 256, plus 255, plus 1.
constexpr std::size_t kHistory = 4096;
// The longest copy with factor 1: 127 from V, 255 more, plus 3.
constexpr std::size_t kLongestCopy = 127 + 255 + 3;
static_assert(((((1u << kLastReduceFactor) - 1) << 8) + 255 + 1) == kHistory);

// The fewest bits that index a follower set of each size; a set of one still takes a
// bit, as PKZIP writes it.
constexpr std::array<unsigned char, kMaxFollowers + 1> kIndexBits = {
    0, 1, 1, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 4, 4, 4, 4,
    5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5};

struct FollowerSet {
  unsigned size = 0;
  std::array<unsigned char, kMaxFollowers> bytes{};
};

// The packed bits, low bit of each byte first, through a buffer of the source.
class BitInput {
 public:
  explicit BitInput(const ReducedSource& source) : source_(source), buffer_(kInputChunk) {}

  // False when the data ends first or the source fails (then `failure()` says why).
  bool read(unsigned count, unsigned* value) {
    if (count_ < count && !fill(count)) return false;
    *value = static_cast<unsigned>(bits_ & ((1u << count) - 1));
    bits_ >>= count;
    count_ -= count;
    return true;
  }
  const Status& failure() const { return failure_; }

 private:
  bool fill(unsigned count) {
    while (count_ <= 56) {
      if (at_ == filled_) {
        at_ = 0;
        filled_ = 0;
        if (ended_) break;
        failure_ = source_(buffer_, &filled_);
        filled_ = std::min(filled_, buffer_.size());
        ended_ = !failure_.ok() || filled_ == 0;
        if (ended_) break;
      }
      bits_ |= static_cast<std::uint64_t>(buffer_[at_++]) << count_;
      count_ += 8;
    }
    return count_ >= count;
  }

  const ReducedSource& source_;
  std::vector<unsigned char> buffer_;
  std::size_t at_ = 0;
  std::size_t filled_ = 0;
  bool ended_ = false;
  std::uint64_t bits_ = 0;
  unsigned count_ = 0;
  Status failure_;
};

class Unreducer {
 public:
  Unreducer(const ReducedData& data, const ReducedSource& source, const UnreducedSink& sink)
      : data_(data),
        input_(source),
        sink_(sink),
        sets_(256),
        // The zeros in front of the first output byte are what a copy from before the
        // start reads.
        output_(kHistory + kOutputChunk + kLongestCopy, 0) {}

  Status run();

 private:
  Status damage(std::string_view what) const {
    return Status::Failure("decoding " + std::string(data_.name) + ": " + std::string(what));
  }
  Status endedEarly() const {
    return input_.failure().ok() ? damage("Reduced data ends early") : input_.failure();
  }
  Status readFollowerSets();
  Status nextByte(unsigned* byte);
  void expand(unsigned byte);
  void copy(std::size_t distance, std::size_t length);
  Status flush(bool* stop);

  const ReducedData& data_;
  BitInput input_;
  const UnreducedSink& sink_;
  std::vector<FollowerSet> sets_;
  unsigned last_ = 0;  // the byte before, whose follower set codes the next one
  // The DLE state: 0 plain bytes, 1 after a DLE, 2 a length byte follows, 3 a distance.
  unsigned state_ = 0;
  unsigned v_ = 0;
  std::size_t length_ = 0;
  // Bytes not yet given to the sink run from kHistory to at_; the kHistory bytes before
  // them are the end of what went before, so every copy stays inside output_.
  std::vector<unsigned char> output_;
  std::size_t at_ = kHistory;
  std::uint64_t produced_ = 0;
};

Status Unreducer::readFollowerSets() {
  for (int j = 255; j >= 0; --j) {
    FollowerSet& set = sets_[static_cast<std::size_t>(j)];
    if (!input_.read(6, &set.size)) return endedEarly();
    if (set.size > kMaxFollowers) return damage("a Reduce follower set holds over 32 bytes");
    for (unsigned i = 0; i < set.size; ++i) {
      unsigned follower = 0;
      if (!input_.read(8, &follower)) return endedEarly();
      set.bytes[i] = static_cast<unsigned char>(follower);
    }
  }
  return Status::Ok();
}

Status Unreducer::nextByte(unsigned* byte) {
  const FollowerSet& set = sets_[last_];
  unsigned literal = 1;
  if (set.size != 0 && !input_.read(1, &literal)) return endedEarly();
  if (literal != 0) {
    if (!input_.read(8, byte)) return endedEarly();
  } else {
    unsigned index = 0;
    if (!input_.read(kIndexBits[set.size], &index)) return endedEarly();
    if (index >= set.size) return damage("a Reduce follower index is out of its set");
    *byte = set.bytes[index];
  }
  last_ = *byte;
  return Status::Ok();
}

// One byte through the DLE state machine.
void Unreducer::expand(unsigned byte) {
  const unsigned lengthBits = 8 - static_cast<unsigned>(data_.factor);
  const unsigned lengthMask = (1u << lengthBits) - 1;
  if (state_ == 0 && byte != kDle) {
    output_[at_++] = static_cast<unsigned char>(byte);
    ++produced_;
  } else if (state_ == 0) {
    state_ = 1;
  } else if (state_ == 1 && byte == 0) {
    output_[at_++] = kDle;
    ++produced_;
    state_ = 0;
  } else if (state_ == 1) {
    v_ = byte;
    length_ = byte & lengthMask;
    state_ = length_ == lengthMask ? 2 : 3;
  } else if (state_ == 2) {
    length_ += byte;
    state_ = 3;
  } else {
    copy(((v_ >> lengthBits) << 8) + byte + 1, length_ + 3);
    state_ = 0;
  }
}

// Copies byte by byte, as the source may overlap what it writes. distance <= kHistory
// <= at_, and the buffer has room for the longest copy past a full chunk.
void Unreducer::copy(std::size_t distance, std::size_t length) {
  length = static_cast<std::size_t>(std::min<std::uint64_t>(length, data_.size - produced_));
  const unsigned char* from = output_.data() + at_ - distance;
  unsigned char* to = output_.data() + at_;
  for (std::size_t i = 0; i < length; ++i) to[i] = from[i];
  at_ += length;
  produced_ += length;
}

Status Unreducer::flush(bool* stop) {
  Status s = sink_(std::span<const unsigned char>(output_.data() + kHistory, at_ - kHistory),
                   stop);
  std::memmove(output_.data(), output_.data() + at_ - kHistory, kHistory);
  at_ = kHistory;
  return s;
}

Status Unreducer::run() {
  if (data_.factor < kFirstReduceFactor || data_.factor > kLastReduceFactor) {
    return damage("no such Reduce factor");
  }
  if (data_.size == 0) return Status::Ok();
  Status s = readFollowerSets();
  bool stop = false;
  while (s.ok() && produced_ < data_.size) {
    if (at_ >= kHistory + kOutputChunk) {
      s = flush(&stop);
      if (!s.ok() || stop) return s;
    }
    unsigned byte = 0;
    s = nextByte(&byte);
    if (s.ok()) expand(byte);
  }
  if (!s.ok()) return s;
  return flush(&stop);
}

}  // namespace

Status unreduce(const ReducedData& data, const ReducedSource& source,
                const UnreducedSink& sink) {
  return Unreducer(data, source, sink).run();
}

}  // namespace korvane
