#include "run/context/name_index.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <stdexcept>

namespace korvane {
namespace {

constexpr std::size_t kFirstSlotCount = 1024;

// Names are short (at most 13 characters from a listing): their bytes are taken eight
// at a time and mixed, cheaper than a general string hash.
std::size_t hashOf(std::string_view name) {
  std::uint64_t h = 0x9E3779B97F4A7C15u ^ name.size();
  while (!name.empty()) {
    std::uint64_t word = 0;
    const std::size_t n = std::min<std::size_t>(name.size(), sizeof word);
    std::memcpy(&word, name.data(), n);
    h = (h ^ word) * 0xBF58476D1CE4E5B9u;
    h ^= h >> 31;
    name.remove_prefix(n);
  }
  return static_cast<std::size_t>(h ^ (h >> 29));
}

}  // namespace

std::string_view NameIndex::nameAt(std::uint32_t index) const {
  std::uint32_t begin = index == 0 ? 0 : ends_[index - 1];
  return std::string_view(text_).substr(begin, ends_[index] - begin);
}

std::size_t NameIndex::slotOf(std::string_view name) const {
  std::size_t mask = slots_.size() - 1;
  for (std::size_t slot = hashOf(name) & mask;; slot = (slot + 1) & mask) {
    std::uint32_t held = slots_[slot] & ~kMarked;
    if (held == 0 || nameAt(held - 1) == name) return slot;
  }
}

void NameIndex::grow() {
  std::vector<std::uint32_t> old = std::move(slots_);
  slots_.assign(old.empty() ? kFirstSlotCount : old.size() * 2, 0);
  for (std::uint32_t held : old) {
    if (held != 0) slots_[slotOf(nameAt((held & ~kMarked) - 1))] = held;
  }
}

void NameIndex::add(std::string_view name) {
  if (within_ != nullptr) {
    if (within_->slots_.empty()) return;
    std::uint32_t& held = within_->slots_[within_->slotOf(name)];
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
  if (2 * (distinct_ + 1) > slots_.size()) grow();
  std::size_t slot = slotOf(name);
  if (slots_[slot] == 0) {
    slots_[slot] = static_cast<std::uint32_t>(ends_.size());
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
    std::uint32_t held =
        within_->slots_.empty() ? 0 : within_->slots_[within_->slotOf(fileName)];
    if (held != 0) return (held & kMarked) != 0;
    auto answered = answeredElsewhere_.find(std::string(fileName));
    if (answered != answeredElsewhere_.end()) return answered->second;
    bool listed = elsewhere_(fileName);
    answeredElsewhere_.emplace(fileName, listed);
    return listed;
  }
  return !slots_.empty() && slots_[slotOf(fileName)] != 0;
}

void NameIndex::holdOnly(std::unique_ptr<NameIndex> within, LookUpElsewhere elsewhere) {
  for (std::uint32_t& held : within->slots_) held &= ~kMarked;
  within->shrinkToFit();
  text_.clear();
  ends_.clear();
  slots_.clear();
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
