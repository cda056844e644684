#include "platform/extract/formats/zip_excerpt.h"

#include <archive.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "platform/extract/formats/archive_bytes.h"

namespace korvane {

namespace {

// A description and its headers come in one read; a larger member comes in blocks of
// this size as libarchive decodes it.
constexpr std::size_t kBlockSize = 64 * 1024;

constexpr std::size_t kCentralLocalOffsetAt = 42;
constexpr std::uint32_t kEndRecordSignature = 0x06054b50;  // "PK\5\6"

void put16(std::vector<unsigned char>* out, std::uint32_t value) {
  out->push_back(static_cast<unsigned char>(value & 0xff));
  out->push_back(static_cast<unsigned char>((value >> 8) & 0xff));
}

void put32(std::vector<unsigned char>* out, std::uint32_t value) {
  put16(out, value & 0xffff);
  put16(out, value >> 16);
}

void set32(unsigned char* at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<unsigned char>(value >> (8 * i));
}

}  // namespace

// The pieces follow one another as the members do in the archive; the offset of each
// record is the one of its piece in the excerpt. Every offset of a plain directory
// lies in the file, and before the directory when the entries do not share one.
bool ZipExcerpt::make(const ArchiveFile& archive, const ZipDirectory& directory,
                      const Pick& pick) {
  archive_ = &archive;
  directory_ = &directory;
  pieces_.clear();
  records_.clear();
  position_ = 0;
  blockSize_ = 0;
  readError_ = Status::Ok();
  if (!directory.plain()) return false;
  std::vector<const ZipEntry*>& byOffset = byOffset_;
  byOffset.clear();
  for (const ZipEntry& entry : directory.entries()) byOffset.push_back(&entry);
  std::stable_sort(byOffset.begin(), byOffset.end(),
                   [](const ZipEntry* a, const ZipEntry* b) {
                     return a->localHeaderOffset < b->localHeaderOffset;
                   });
  off_t at = 0;
  std::uint32_t picked = 0;
  for (std::size_t i = 0; i < byOffset.size(); ++i) {
    const ZipEntry& entry = *byOffset[i];
    off_t end =
        i + 1 < byOffset.size() ? byOffset[i + 1]->localHeaderOffset : directory.offset();
    if (entry.localHeaderOffset >= end) return false;
    if (!pick(entry)) continue;
    pieces_.push_back({at, entry.localHeaderOffset, end - entry.localHeaderOffset});
    std::size_t record = records_.size();
    records_.insert(records_.end(), entry.record.begin(), entry.record.end());
    set32(&records_[record + kCentralLocalOffsetAt], static_cast<std::uint32_t>(at));
    at += end - entry.localHeaderOffset;
    ++picked;
  }
  recordsAt_ = at;
  auto recordsSize = static_cast<std::uint32_t>(records_.size());
  put32(&records_, kEndRecordSignature);
  for (std::uint32_t field : {0u, 0u, picked, picked}) put16(&records_, field);
  put32(&records_, recordsSize);
  put32(&records_, static_cast<std::uint32_t>(at));
  put16(&records_, 0);  // no comment
  size_ = at + static_cast<off_t>(records_.size());
  return true;
}

int ZipExcerpt::open(struct archive* a) {
  int r = archive_read_set_read_callback(a, readCallback);
  if (r == ARCHIVE_OK) r = archive_read_set_seek_callback(a, seekCallback);
  if (r == ARCHIVE_OK) r = archive_read_set_skip_callback(a, skipCallback);
  if (r == ARCHIVE_OK) r = archive_read_set_callback_data(a, this);
  if (r == ARCHIVE_OK) r = archive_read_open1(a);
  return r;
}

ssize_t ZipExcerpt::next(const void** data) {
  if (position_ >= size_) return 0;
  ssize_t n = 0;
  if (position_ >= recordsAt_) {
    *data = records_.data() + (position_ - recordsAt_);
    n = size_ - position_;
  } else {
    auto after = std::upper_bound(
        pieces_.begin(), pieces_.end(), position_,
        [](off_t position, const Piece& piece) { return position < piece.at; });
    n = fromArchive(*(after - 1), data);
  }
  if (n > 0) position_ += n;
  return n;
}

// The directory was read from the last bytes of the archive, which hold the last
// members of a small one; anything else comes from the last block read or a new one.
ssize_t ZipExcerpt::fromArchive(const Piece& piece, const void** data) {
  off_t from = piece.from + (position_ - piece.at);
  off_t left = piece.at + piece.size - position_;
  if (from >= directory_->tailOffset()) {
    *data = directory_->tail().data() + (from - directory_->tailOffset());
    return left;
  }
  off_t blockEnd = blockFrom_ + static_cast<off_t>(blockSize_);
  if (from < blockFrom_ || from >= blockEnd) {
    std::size_t size = static_cast<std::size_t>(std::min<off_t>(left, kBlockSize));
    block_.resize(std::max(block_.size(), size));
    blockSize_ = 0;
    readError_ = readFullyAt(archive_->fd, block_.data(), size, from, archive_->path);
    if (!readError_.ok()) return -1;
    blockFrom_ = from;
    blockSize_ = size;
    blockEnd = from + static_cast<off_t>(size);
  }
  *data = block_.data() + (from - blockFrom_);
  return std::min(left, blockEnd - from);
}

ssize_t ZipExcerpt::readCallback(struct archive* a, void* self, const void** data) {
  auto* excerpt = static_cast<ZipExcerpt*>(self);
  ssize_t n = excerpt->next(data);
  if (n < 0) {
    int err = excerpt->readError_.systemError();
    if (err == 0) {
      archive_set_error(a, -1, "ends early");
    } else {
      archive_set_error(a, err, "%s", std::strerror(err));
    }
    return ARCHIVE_FATAL;
  }
  return n;
}

// Like lseek, a position past the end reads as the end.
std::int64_t ZipExcerpt::seekCallback(struct archive*, void* self, std::int64_t offset,
                                      int whence) {
  auto* excerpt = static_cast<ZipExcerpt*>(self);
  off_t base = whence == SEEK_SET   ? 0
               : whence == SEEK_CUR ? excerpt->position_
                                    : excerpt->size_;
  if (base + offset < 0) return ARCHIVE_FATAL;
  excerpt->position_ = base + offset;
  return excerpt->position_;
}

std::int64_t ZipExcerpt::skipCallback(struct archive*, void* self, std::int64_t request) {
  auto* excerpt = static_cast<ZipExcerpt*>(self);
  off_t skipped = std::clamp<off_t>(excerpt->size_ - excerpt->position_, 0,
                                    std::max<std::int64_t>(request, 0));
  excerpt->position_ += skipped;
  return skipped;
}

}  // namespace korvane
