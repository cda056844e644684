#include "run/context/name_index.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <stdexcept>

namespace korvane {
namespace {

constexpr std::size_t kFirstSlotCount = 1024;

std::uint64_t load64(const char* bytes) {
  std::uint64_t word;
  std::memcpy(&word, bytes, sizeof word);
  return word;
}

std::uint64_t load32(const char* bytes) {
  std::uint32_t word;
  std::memcpy(&word, bytes, sizeof word);
  return word;
}

std::uint64_t mix(std::uint64_t a, std::uint64_t b) {
  std::uint64_t h = (a ^ 0x9E3779B97F4A7C15u) * 0xBF58476D1CE4E5B9u;
  h ^= (b ^ (h >> 31)) * 0x94D049BB133111EBu;
  return h ^ (h >> 29);
}

// Names are short (at most 13 characters from a listing): the first and the last
// eight bytes (four, or each byte, of a shorter name) are read whole, overlapping
// where the name is shorter than sixteen, and mixed with the length; a longer name
// is taken eight bytes at a time. A listing of millions of lines asks this for each.
[[gnu::always_inline]] inline std::size_t hashOf(std::string_view name) {
  const char* p = name.data();
  const std::size_t n = name.size();
  std::uint64_t a = 0, b = 0;
  if (n >= 8 && n <= 16) {
    a = load64(p);
    b = load64(p + n - 8);
  } else if (n >= 4 && n < 8) {
    a = load32(p);
    b = load32(p + n - 4);
  } else if (n > 0 && n < 4) {
    a = static_cast<unsigned char>(p[0]) |
        static_cast<std::uint64_t>(static_cast<unsigned char>(p[n / 2])) << 8 |
        static_cast<std::uint64_t>(static_cast<unsigned char>(p[n - 1])) << 16;
  } else if (n > 16) {
    std::uint64_t h = n;
    for (std::size_t at = 0; at + 8 <= n; at += 8) h = mix(h, load64(p + at));
    a = h;
    b = load64(p + n - 8);
  }
  return static_cast<std::size_t>(mix(a ^ (static_cast<std::uint64_t>(n) << 56), b));
}

}  // namespace

std::size_t NameIndex::slotOf(std::string_view name, std::size_t hash) const {
  std::size_t mask = slots_.size() - 1;
  for (std::size_t slot = hash & mask;; slot = (slot + 1) & mask) {
    std::uint32_t held = slots_[slot] & ~kMarked;
    if (held == 0 || nameAt(held - 1) == name) return slot;
  }
}

// The filter has eight bits for each slot, one for each name set by bits of its hash
// that its slot does not show: a name it has no bit for is not held, which is what
// most names of a listing streamed past an area's are, told at one look.
void NameIndex::place(std::size_t slot, std::uint32_t held, std::size_t hash) {
  slots_[slot] = held;
  std::size_t bit = filterBitOf(hash);
  filter_[bit / 64] |= std::uint64_t{1} << (bit % 64);
}

void NameIndex::grow() {
  std::vector<std::uint32_t> old = std::move(slots_);
  slots_.assign(old.empty() ? kFirstSlotCount : old.size() * 2, 0);
  filter_.assign(slots_.size() / 8, 0);
  for (std::uint32_t held : old) {
    if (held == 0) continue;
    std::string_view name = nameAt((held & ~kMarked) - 1);
    std::size_t hash = hashOf(name);
    place(slotOf(name, hash), held, hash);
  }
}

void NameIndex::add(std::string_view name) {
  if (within_ != nullptr) {
    if (within_->slots_.empty()) return;
    std::size_t hash = hashOf(name);
    if (!within_->mayBeHeld(hash)) return;
    std::uint32_t& held = within_->slots_[within_->slotOf(name, hash)];
    if (held == 0) return;
    if (added_.size() >= UINT32_MAX - 1) {
      throw std::length_error("the listing holds more names than can be kept");
    }
    held |= kMarked;
    added_.push_back((held & ~kMarked) - 1);
    return;
  }
  // Positions are 32 bits (the top one a mark): two gigabytes of names, a listing far
  // larger than that.
  if (text_.size() + name.size() > INT32_MAX - 1 || ends_.size() >= INT32_MAX - 1) {
    throw std::length_error("the listing holds more names than can be kept");
  }
  text_.append(name);
  ends_.push_back(static_cast<std::uint32_t>(text_.size()));
  if (5 * (distinct_ + 1) > 4 * slots_.size()) grow();
  std::size_t hash = hashOf(name);
  std::size_t slot = slotOf(name, hash);
  if (slots_[slot] == 0) {
    place(slot, static_cast<std::uint32_t>(ends_.size()), hash);
    ++distinct_;
  }
}

std::size_t NameIndex::nameCount() const {
  return within_ != nullptr ? added_.size() : ends_.size();
}

std::vector<std::string> NameIndex::names() const {
  std::vector<std::string> all;
  if (within_ != nullptr) {
    all.reserve(added_.size());
    for (std::uint32_t i : added_) all.emplace_back(within_->nameAt(i));
    return all;
  }
  all.reserve(ends_.size());
  for (std::uint32_t i = 0; i < ends_.size(); ++i) all.emplace_back(nameAt(i));
  return all;
}

bool NameIndex::isListed(std::string_view fileName) const {
  if (within_ != nullptr) {
    std::size_t hash = hashOf(fileName);
    std::uint32_t held =
        within_->mayBeHeld(hash) ? within_->slots_[within_->slotOf(fileName, hash)] : 0;
    if (held != 0) return (held & kMarked) != 0;
    auto answered = answeredElsewhere_.find(std::string(fileName));
    if (answered != answeredElsewhere_.end()) return answered->second;
    bool listed = elsewhere_(fileName);
    answeredElsewhere_.emplace(fileName, listed);
    return listed;
  }
  std::size_t hash = hashOf(fileName);
  return mayBeHeld(hash) && slots_[slotOf(fileName, hash)] != 0;
}

void NameIndex::holdOnly(std::unique_ptr<NameIndex> within, LookUpElsewhere elsewhere) {
  for (std::uint32_t& held : within->slots_) held &= ~kMarked;
  within->shrinkToFit();
  text_.clear();
  ends_.clear();
  slots_.clear();
  filter_.clear();
  distinct_ = 0;
  added_.clear();
  within_ = std::move(within);
  elsewhere_ = std::move(elsewhere);
  answeredElsewhere_.clear();
}

void NameIndex::shrinkToFit() {
  text_.shrink_to_fit();
  ends_.shrink_to_fit();
  added_.shrink_to_fit();
}

}  // namespace korvane
