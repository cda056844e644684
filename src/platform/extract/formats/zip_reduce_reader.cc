#include "platform/extract/formats/zip_reduce_reader.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/extract/formats/archive_bytes.h"
#include "platform/extract/formats/packed_input.h"
#include "platform/extract/formats/zip_directory.h"
#include "platform/extract/members/member_writer.h"

namespace korvane {

namespace {

constexpr int kFirstReduceMethod = 2;  // factor 1; methods 3 to 5 are factors 2 to 4
constexpr int kLastReduceMethod = 5;
constexpr unsigned kEscape = 144;       // DLE: starts a copy from the window
constexpr unsigned kMinCopyLength = 3;  // a copy's length is stored less this
constexpr std::size_t kWindow = 8192;   // more than the farthest copy, 4096 bytes back
constexpr std::size_t kChunk = 64 * 1024;

// Reads the compressed data bit by bit, low bit first.
class BitReader {
 public:
  BitReader(const ArchiveFile& archive, off_t offset, std::uint32_t size)
      : in_(archive, offset, size) {}

  // False when the data ends first or cannot be read.
  bool read(int count, unsigned* value) {
    while (bitCount_ < count) {
      int byte = in_.next();
      if (byte < 0) return false;
      bits_ |= static_cast<std::uint32_t>(byte) << bitCount_;
      bitCount_ += 8;
    }
    *value = bits_ & ((1u << count) - 1);
    bits_ >>= count;
    bitCount_ -= count;
    return true;
  }

 private:
  PackedInput in_;
  std::uint32_t bits_ = 0;
  int bitCount_ = 0;
};

// A follower set holds the bytes that may follow one byte; its length takes 6 bits, but
// no set is longer than 32.
constexpr int kFollowerCountBits = 6;
constexpr unsigned kMaxFollowers = 32;

// The bits an index into a follower set of each length takes.
constexpr unsigned char kIndexBits[kMaxFollowers + 1] = {0, 1, 1, 2, 2, 3, 3, 3, 3, 4, 4,
                                                         4, 4, 4, 4, 4, 4, 5, 5, 5, 5, 5,
                                                         5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5};

// Decodes one Reduced member into `writer`: first the follower sets, then bytes that
// are either literal or an index into the set of the byte before, and a DLE sequence
// among them copies from what was written already.
class Unreducer {
 public:
  Unreducer(const ArchiveFile& archive, const ZipEntry& member, off_t dataOffset,
            MemberWriter& writer)
      : in_(archive, dataOffset, member.compressedSize),
        member_(member),
        writer_(writer),
        factor_(member.method - 1),
        window_(kWindow, 0) {}

  Status run(const ArchiveFile& archive);

 private:
  // What the decoder waits for in the next byte of the follower-coded stream.
  enum class State {
    kLiteralOrDle,  // a literal, or the DLE that starts a copy
    kByteAfterDle,  // 0 for a literal DLE, else the length and the distance's top bits
    kExtraLength,   // a byte added to a length whose bits were all set
    kDistance,      // the distance's low byte, on which the copy is made
  };

  bool readFollowerSets();
  bool nextByte(unsigned* byte);
  void put(unsigned char byte);
  Status flush();

  BitReader in_;
  const ZipEntry& member_;
  MemberWriter& writer_;
  int factor_;
  std::array<std::array<unsigned char, kMaxFollowers>, 256> sets_{};
  std::array<unsigned char, 256> lengths_{};
  unsigned last_ = 0;
  std::vector<unsigned char> window_;
  std::uint32_t produced_ = 0;
  std::uint32_t crc_ = 0;
  std::string pending_;
};

bool Unreducer::readFollowerSets() {
  for (int j = 255; j >= 0; --j) {
    unsigned length = 0;
    if (!in_.read(kFollowerCountBits, &length) || length > kMaxFollowers) return false;
    lengths_[j] = static_cast<unsigned char>(length);
    for (unsigned i = 0; i < length; ++i) {
      unsigned follower = 0;
      if (!in_.read(8, &follower)) return false;
      sets_[j][i] = static_cast<unsigned char>(follower);
    }
  }
  return true;
}

bool Unreducer::nextByte(unsigned* byte) {
  unsigned length = lengths_[last_];
  unsigned literal = 1;
  if (length != 0 && !in_.read(1, &literal)) return false;
  if (literal != 0) {
    if (!in_.read(8, byte)) return false;
  } else {
    unsigned index = 0;
    if (!in_.read(kIndexBits[length], &index) || index >= length) return false;
    *byte = sets_[last_][index];
  }
  last_ = *byte;
  return true;
}

void Unreducer::put(unsigned char byte) {
  // A copy may reach past the member's end; what lies beyond is dropped.
  if (produced_ == member_.size) return;
  window_[produced_ % kWindow] = byte;
  pending_ += static_cast<char>(byte);
  ++produced_;
}

Status Unreducer::flush() {
  crc_ = crc32Of(
      std::span(reinterpret_cast<const unsigned char*>(pending_.data()), pending_.size()),
      crc_);
  Status s = writer_.append(pending_.data(), pending_.size());
  pending_.clear();
  return s;
}

Status Unreducer::run(const ArchiveFile& archive) {
  const unsigned lengthMask = 0xffu >> factor_;
  if (!readFollowerSets()) return archiveFailure(archive, "bad Reduce follower sets");
  State state = State::kLiteralOrDle;
  unsigned length = 0;
  unsigned high = 0;
  while (produced_ < member_.size && !writer_.full()) {
    unsigned c = 0;
    if (!nextByte(&c)) return archiveFailure(archive, "Reduced data ends early");
    if (state == State::kLiteralOrDle) {
      if (c == kEscape)
        state = State::kByteAfterDle;
      else
        put(static_cast<unsigned char>(c));
    } else if (state == State::kByteAfterDle) {
      if (c == 0) put(kEscape);
      high = c;
      length = c & lengthMask;
      state = c == 0                 ? State::kLiteralOrDle
              : length == lengthMask ? State::kExtraLength
                                     : State::kDistance;
    } else if (state == State::kExtraLength) {
      length += c;
      state = State::kDistance;
    } else {
      std::uint32_t distance = ((high >> (8 - factor_)) << 8) + c + 1;
      for (unsigned i = 0; i < length + kMinCopyLength; ++i) {
        put(produced_ >= distance ? window_[(produced_ - distance) % kWindow] : 0);
      }
      state = State::kLiteralOrDle;
    }
    if (pending_.size() >= kChunk) {
      Status s = flush();
      if (!s.ok()) return s;
    }
  }
  Status s = flush();
  if (!s.ok()) return s;
  if (produced_ == member_.size && crc_ != member_.crc) {
    return archiveFailure(archive, "Reduced member fails its CRC");
  }
  return Status::Ok();
}

}  // namespace

Status ZipReduceReader::extract(const ArchiveFile& archive,
                                std::span<MemberRequest> requests,
                                TargetDirectory& target) {
  Status failure;
  ZipDirectory directory;
  bool directoryRead = false;
  Status directoryFailure;
  for (MemberRequest& request : requests) {
    if (request.state != RequestState::kOpen || request.storedName.empty()) continue;
    if (!directoryRead) {
      directoryRead = true;
      directoryFailure = directory.read(archive);
      if (!directoryFailure.ok() && failure.ok()) failure = directoryFailure;
    }
    if (!directoryFailure.ok()) {
      noteReason(request, ExtractionReason::kDamaged, directoryFailure.message());
    }
    const ZipEntry* member =
        directoryFailure.ok() ? directory.find(request.storedName) : nullptr;
    off_t dataOffset = 0;
    if (member == nullptr || member->method < kFirstReduceMethod ||
        member->method > kLastReduceMethod || member->encrypted()) {
      if (member != nullptr && member->encrypted()) {
        noteReason(request, ExtractionReason::kEncrypted,
                   std::string(member->name) + " is encrypted");
      }
      continue;  // not Reduced, or encrypted: for the tools that follow
    }
    Status s = zipDataOffset(archive, *member, &dataOffset);
    if (!s.ok()) {
      noteReason(request, ExtractionReason::kDamaged, s.message());
      if (failure.ok()) failure = s;
      continue;
    }
    MemberWriter writer(target, request.wantedName);
    s = writer.begin();
    if (s.ok()) s = Unreducer(archive, *member, dataOffset, writer).run(archive);
    if (s.ok()) s = writer.commit();
    request.state = s.ok() ? RequestState::kWritten : RequestState::kSettled;
    if (!s.ok()) noteReason(request, ExtractionReason::kDamaged, s.message());
    if (!s.ok() && failure.ok()) failure = s;
  }
  return failure;
}

}  // namespace korvane
