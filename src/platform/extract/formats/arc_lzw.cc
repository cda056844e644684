#include "platform/extract/formats/arc_lzw.h"

#include <array>
#include <cstdint>

namespace korvane {

namespace {

constexpr unsigned kClear = 256;
constexpr unsigned kFirstFree = 257;
constexpr std::size_t kTableSize = std::size_t{1} << kMaxLzwBits;

// The codes of the data as compress groups them.
class CodeReader {
 public:
  CodeReader(PackedInput& in, unsigned maxBits)
      : in_(in), maxBits_(maxBits), fullTable_(1u << maxBits) {
    widen(kMinLzwBits);
  }

  // The next code, given the number the table gives its next string; -1 at the end.
  int next(unsigned nextFree) {
    if (restart_ || nextFree > highest_ || at_ + bits_ > groupBits_) {
      if (nextFree > highest_) widen(bits_ < maxBits_ ? bits_ + 1 : bits_);
      if (restart_) widen(kMinLzwBits);
      restart_ = false;
      groupBits_ = in_.read(group_.data(), bits_) * 8;
      at_ = 0;
      if (bits_ > groupBits_) return -1;
    }
    unsigned code = 0;
    for (unsigned i = 0; i < bits_; ++i, ++at_) {
      code |= ((group_[at_ / 8] >> (at_ % 8)) & 1u) << i;
    }
    return static_cast<int>(code);
  }
  // After a clear the codes start again at 9 bits, in a group of their own.
  void restart() { restart_ = true; }

 private:
  void widen(unsigned bits) {
    bits_ = bits;
    // At the widest the table may fill up, and the codes stay as they are.
    highest_ = bits == maxBits_ ? fullTable_ : (1u << bits) - 1;
  }

  PackedInput& in_;
  unsigned maxBits_;
  unsigned fullTable_;
  unsigned bits_ = 0;
  unsigned highest_ = 0;  // the highest next free code these bits allow
  std::array<unsigned char, kMaxLzwBits> group_{};
  std::size_t groupBits_ = 0;
  std::size_t at_ = 0;  // the bit of the group the next code starts at
  bool restart_ = false;
};

}  // namespace

bool unLzw(PackedInput& in, unsigned maxBits, UnpackedSink& out) {
  if (maxBits < kMinLzwBits || maxBits > kMaxLzwBits) return false;
  const unsigned fullTable = 1u << maxBits;
  // Each string is the string of a lower code and one byte more: a walk down the
  // prefixes always ends, at a byte, within the table's size.
  std::array<std::uint16_t, kTableSize> prefix{};
  std::array<unsigned char, kTableSize> suffix{};
  std::array<unsigned char, kTableSize + 1> string;
  CodeReader codes(in, maxBits);
  unsigned nextFree = kFirstFree;
  int previous = -1;        // the code before, none at the start and after a clear
  unsigned char first = 0;  // the first byte of the previous code's string
  for (int read; (read = codes.next(nextFree)) >= 0;) {
    unsigned code = static_cast<unsigned>(read);
    if (code == kClear) {
      nextFree = kFirstFree;
      previous = -1;
      codes.restart();
      continue;
    }
    unsigned char* end = string.data() + string.size();
    unsigned char* begin = end;
    if (previous < 0) {
      if (code > 0xff) return false;
      *--begin = static_cast<unsigned char>(code);
    } else {
      if (code > nextFree) return false;
      unsigned walk = code;
      if (code == nextFree) {  // the string about to be made: the previous one and
        *--begin = first;      // its own first byte
        walk = static_cast<unsigned>(previous);
      }
      while (walk > 0xff) {
        *--begin = suffix[walk];
        walk = prefix[walk];
      }
      *--begin = static_cast<unsigned char>(walk);
      if (nextFree < fullTable) {
        prefix[nextFree] = static_cast<std::uint16_t>(previous);
        suffix[nextFree] = *begin;
        ++nextFree;
      }
    }
    first = *begin;
    previous = static_cast<int>(code);
    if (!out.put(begin, static_cast<std::size_t>(end - begin))) return true;
  }
  return true;
}

}  // namespace korvane
