#include "platform/extract/formats/zip_reduce_reader.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/extract/formats/archive_bytes.h"
#include "platform/extract/members/member_writer.h"

namespace korvane {

namespace {

// The end of central directory record: the last record of the file, unless the
// archive comment follows it.
constexpr std::uint32_t kEndRecordSignature = 0x06054b50;  // "PK\5\6"
constexpr std::size_t kEndRecordSize = 22;
constexpr std::size_t kEndDirectorySizeAt = 12;
constexpr std::size_t kEndDirectoryOffsetAt = 16;
constexpr std::size_t kMaxCommentSize = 65535;

// A central directory header; the name, extra field and comment follow it.
constexpr std::uint32_t kCentralSignature = 0x02014b50;  // "PK\1\2"
constexpr std::size_t kCentralHeaderSize = 46;
constexpr std::size_t kCentralFlagsAt = 8;
constexpr std::size_t kCentralMethodAt = 10;
constexpr std::size_t kCentralCrcAt = 16;
constexpr std::size_t kCentralCompressedSizeAt = 20;
constexpr std::size_t kCentralSizeAt = 24;
constexpr std::size_t kCentralNameLengthAt = 28;
constexpr std::size_t kCentralExtraLengthAt = 30;
constexpr std::size_t kCentralCommentLengthAt = 32;
constexpr std::size_t kCentralLocalOffsetAt = 42;

// A local header; the name and extra field follow it, then the member's data.
constexpr std::uint32_t kLocalSignature = 0x04034b50;  // "PK\3\4"
constexpr std::size_t kLocalHeaderSize = 30;
constexpr std::size_t kLocalNameLengthAt = 26;
constexpr std::size_t kLocalExtraLengthAt = 28;

constexpr std::uint32_t kEncryptedFlag = 0x0001;
// Far more than any archive of descriptions needs; a larger size is taken for damage
// rather than read into memory.
constexpr std::uint32_t kMaxCentralDirectory = 16 << 20;
constexpr int kFirstReduceMethod = 2;  // factor 1; methods 3 to 5 are factors 2 to 4
constexpr int kLastReduceMethod = 5;
constexpr unsigned kEscape = 144;       // DLE: starts a copy from the window
constexpr unsigned kMinCopyLength = 3;  // a copy's length is stored less this
constexpr std::size_t kWindow = 8192;   // more than the farthest copy, 4096 bytes back
constexpr std::size_t kChunk = 64 * 1024;

Status zipFailure(const ArchiveFile& archive, std::string_view what) {
  return Status::Failure("reading " + archive.path + ": " + std::string(what));
}

struct ZipMember {
  int method = 0;
  std::uint32_t flags = 0;
  std::uint32_t crc = 0;
  std::uint32_t compressedSize = 0;
  std::uint32_t size = 0;
  off_t dataOffset = 0;
};

// The central directory, as the end record at the back of the file places it.
Status readCentralDirectory(const ArchiveFile& archive, std::vector<unsigned char>* out) {
  std::size_t tail = static_cast<std::size_t>(
      std::min<off_t>(archive.size, kEndRecordSize + kMaxCommentSize));
  std::vector<unsigned char> end(tail);
  Status s =
      readArchiveAt(archive, archive.size - static_cast<off_t>(tail), end.data(), tail);
  if (!s.ok()) return s;
  // Searched from the back, where the record lies when no comment follows it.
  for (std::size_t at = tail >= kEndRecordSize ? tail - kEndRecordSize + 1 : 0;
       at-- > 0;) {
    const unsigned char* p = end.data() + at;
    if (little32(p) != kEndRecordSignature) continue;
    std::uint32_t size = little32(p + kEndDirectorySizeAt);
    if (size > kMaxCentralDirectory)
      return zipFailure(archive, "central directory too big");
    out->resize(size);
    return readArchiveAt(archive, little32(p + kEndDirectoryOffsetAt), out->data(), size);
  }
  return zipFailure(archive, "no end of central directory");
}

Status findMember(const ArchiveFile& archive, const std::string& name, ZipMember* member,
                  bool* found) {
  *found = false;
  std::vector<unsigned char> directory;
  Status s = readCentralDirectory(archive, &directory);
  for (std::size_t at = 0; s.ok() && at + kCentralHeaderSize <= directory.size();) {
    const unsigned char* p = directory.data() + at;
    if (little32(p) != kCentralSignature)
      return zipFailure(archive, "bad central header");
    std::size_t nameLength = little16(p + kCentralNameLengthAt);
    std::size_t next = at + kCentralHeaderSize + nameLength +
                       little16(p + kCentralExtraLengthAt) +
                       little16(p + kCentralCommentLengthAt);
    if (next > directory.size()) return zipFailure(archive, "central header cut short");
    if (std::string_view(reinterpret_cast<const char*>(p + kCentralHeaderSize),
                         nameLength) != name) {
      at = next;
      continue;
    }
    *member = {static_cast<int>(little16(p + kCentralMethodAt)),
               little16(p + kCentralFlagsAt),
               little32(p + kCentralCrcAt),
               little32(p + kCentralCompressedSizeAt),
               little32(p + kCentralSizeAt),
               0};
    unsigned char local[kLocalHeaderSize];
    off_t localOffset = little32(p + kCentralLocalOffsetAt);
    s = readArchiveAt(archive, localOffset, local, sizeof local);
    if (!s.ok()) return s;
    if (little32(local) != kLocalSignature)
      return zipFailure(archive, "bad local header");
    member->dataOffset =
        localOffset +
        static_cast<off_t>(kLocalHeaderSize + little16(local + kLocalNameLengthAt) +
                           little16(local + kLocalExtraLengthAt));
    if (member->dataOffset > archive.size ||
        archive.size - member->dataOffset < static_cast<off_t>(member->compressedSize)) {
      return zipFailure(archive, "member runs past the end of the file");
    }
    *found = true;
    return Status::Ok();
  }
  return s;
}

// Reads the compressed data bit by bit, low bit first.
class BitReader {
 public:
  BitReader(const ArchiveFile& archive, off_t offset, std::uint32_t size)
      : archive_(archive), offset_(offset), left_(size), buffer_(kChunk) {}

  // False when the data ends first or cannot be read.
  bool read(int count, unsigned* value) {
    while (bitCount_ < count) {
      if (at_ == filled_ && !refill()) return false;
      bits_ |= static_cast<std::uint32_t>(buffer_[at_++]) << bitCount_;
      bitCount_ += 8;
    }
    *value = bits_ & ((1u << count) - 1);
    bits_ >>= count;
    bitCount_ -= count;
    return true;
  }

 private:
  bool refill() {
    std::size_t n = std::min<std::size_t>(left_, buffer_.size());
    if (n == 0 || !readArchiveAt(archive_, offset_, buffer_.data(), n).ok()) return false;
    offset_ += static_cast<off_t>(n);
    left_ -= static_cast<std::uint32_t>(n);
    at_ = 0;
    filled_ = n;
    return true;
  }

  const ArchiveFile& archive_;
  off_t offset_;
  std::uint32_t left_;
  std::vector<unsigned char> buffer_;
  std::size_t at_ = 0;
  std::size_t filled_ = 0;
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
  Unreducer(const ArchiveFile& archive, const ZipMember& member, MemberWriter& writer)
      : in_(archive, member.dataOffset, member.compressedSize),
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
  const ZipMember& member_;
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
  if (!readFollowerSets()) return zipFailure(archive, "bad Reduce follower sets");
  State state = State::kLiteralOrDle;
  unsigned length = 0;
  unsigned high = 0;
  while (produced_ < member_.size && !writer_.full()) {
    unsigned c = 0;
    if (!nextByte(&c)) return zipFailure(archive, "Reduced data ends early");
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
    return zipFailure(archive, "Reduced member fails its CRC");
  }
  return Status::Ok();
}

}  // namespace

Status ZipReduceReader::extract(const ArchiveFile& archive,
                                std::span<MemberRequest> requests,
                                TargetDirectory& target) {
  Status failure;
  for (MemberRequest& request : requests) {
    if (request.state != RequestState::kOpen || request.storedName.empty()) continue;
    ZipMember member;
    bool found = false;
    Status s = findMember(archive, request.storedName, &member, &found);
    if (!s.ok() || !found || member.method < kFirstReduceMethod ||
        member.method > kLastReduceMethod || (member.flags & kEncryptedFlag) != 0) {
      if (!s.ok() && failure.ok()) failure = s;
      continue;  // not Reduced, or encrypted: for the tools that follow
    }
    MemberWriter writer(target, request.wantedName);
    s = writer.begin();
    if (s.ok()) s = Unreducer(archive, member, writer).run(archive);
    if (s.ok()) s = writer.commit();
    request.state = s.ok() ? RequestState::kWritten : RequestState::kSettled;
    if (!s.ok() && failure.ok()) failure = s;
  }
  return failure;
}

}  // namespace korvane
