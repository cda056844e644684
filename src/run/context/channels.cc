/*
 * Implements the three channels over the platform's byte sources and sinks. Every open goes
 * through openInto, which enforces the rule of one file per channel. The text input channel puts a
 * queue of lines read ahead in front of its TextReader, so each read has to empty that queue
 * before it asks the reader. The byte channel serves single bytes and bulk reads from one shared
 * buffer.
 */
#include "run/context/channels.h"

#include <algorithm>

namespace korvane {
namespace {

// Opens `dosPath` into `file`, which must hold nothing yet.
template <typename File, typename Open>
Status openInto(std::unique_ptr<File>& file, std::string& heldPath,
                const std::string& dosPath, Open open) {
  if (file != nullptr) {
    return Status::Failure("opening " + dosPath + ": the channel still holds " +
                           heldPath);
  }
  // The file is opened into a local first, so a failed open leaves the channel empty and its held
  // path unchanged.
  std::unique_ptr<File> opened;
  Status s = open(dosPath, &opened);
  if (!s.ok()) return s;
  heldPath = dosPath;
  file = std::move(opened);
  return Status::Ok();
}

}  // namespace

Status TextInputChannel::open(FileSystem& files, const std::string& dosPath) {
  Status s = openInto(file_, path_, dosPath, [&](const std::string& path, auto* file) {
    return files.openForReading(path, file);
  });
  // The reading state is set up only on success: an open refused because the channel is in use
  // must not disturb the file it still holds.
  if (s.ok()) {
    reader_ = std::make_unique<TextReader>(*file_, path_);
    records_ = file_->directoryRecords();
    nextRecord_ = 0;
  }
  return s;
}

// Lines read ahead are dropped, or they would be given out as the first lines of the next file.
// The reader goes before the file it was built on.
void TextInputChannel::close() {
  records_ = nullptr;
  nextRecord_ = 0;
  ahead_.clear();
  handedOut_ = 0;
  reader_.reset();
  file_.reset();
}

Status TextInputChannel::readTextLine(std::string* line, std::size_t keep) {
  if (ahead_.empty()) return reader_->readTextLine(line, keep);
  *line = std::move(ahead_.front());
  // Lines are read ahead at the reader's default length, so the caller's limit is applied here.
  if (line->size() > keep) line->resize(keep);
  ahead_.pop_front();
  // handedOut_ counts from the front of the queue, so taking the front line lowers it by one,
  // unless no waiting line was handed out yet.
  if (handedOut_ > 0) --handedOut_;
  return Status::Ok();
}

// Lines waiting in the queue come first, then the reader's. The view given to `take` is good only
// during the call, because the line is popped right after it.
Status TextInputChannel::forEachLine(std::size_t keep,
                                     const std::function<void(std::string_view)>& take) {
  for (; !ahead_.empty(); ahead_.pop_front()) {
    std::string_view line = ahead_.front();
    take(line.substr(0, std::min(line.size(), keep)));
  }
  handedOut_ = 0;
  return reader_->forEachLine(keep, take);
}

Status TextInputChannel::atEndOfText(bool* atEnd) {
  if (!ahead_.empty()) {
    *atEnd = false;
    return Status::Ok();
  }
  return reader_->atEndOfText(atEnd);
}

// With a window of 3 and three lines waiting, all handed out, one readTextLine leaves two of each.
// The next call reads one more line and puts only that one in `fresh`, whose old contents are
// replaced.
Status TextInputChannel::peekNewLines(std::size_t window,
                                      std::vector<std::string>* fresh) {
  while (ahead_.size() < window) {
    bool atEnd = false;
    Status s = reader_->atEndOfText(&atEnd);
    if (!s.ok()) return s;
    if (atEnd) break;
    s = reader_->readTextLine(&ahead_.emplace_back());
    if (!s.ok()) return s;
  }
  fresh->assign(ahead_.begin() + static_cast<std::ptrdiff_t>(handedOut_), ahead_.end());
  handedOut_ = ahead_.size();
  return Status::Ok();
}

bool TextInputChannel::textEndsWithoutLineEnd() const {
  return reader_->textEndsWithoutLineEnd();
}

Status TextOutputChannel::open(FileSystem& files, const std::string& dosPath) {
  return openInto(file_, path_, dosPath, [&](const std::string& path, auto* file) {
    return files.openForWriting(path, file);
  });
}

namespace {

// Takes every write and keeps nothing.
class DiscardingSink final : public ByteSink {
 public:
  Status write(std::string_view) override { return Status::Ok(); }
  Status close() override { return Status::Ok(); }
};

}  // namespace

Status TextOutputChannel::openInMemory(const std::string& dosPath) {
  return openInto(file_, path_, dosPath, [](const std::string&, auto* file) {
    *file = std::make_unique<DiscardingSink>();
    return Status::Ok();
  });
}

Status TextOutputChannel::close() {
  if (!isOpen()) return Status::Ok();
  Status s = file_->close();
  // The sink is let go even when closing it failed, so the channel can be opened again; the
  // failure still reaches the caller.
  file_.reset();
  return s;
}

Status TextOutputChannel::writeLine(std::string_view text) {
  Status s = file_->write(text);
  if (!s.ok()) return s;
  return writeLineEnd();
}

Status TextOutputChannel::writeLineEnd() { return file_->write("\r\n"); }

Status TextOutputChannel::writeEndedLines(std::string_view lines) {
  return file_->write(lines);
}

Status ByteInputChannel::open(FileSystem& files, const std::string& dosPath) {
  Status s = openInto(file_, path_, dosPath, [&](const std::string& path, auto* file) {
    return files.openForReading(path, file);
  });
  // close() leaves the buffer positions alone, so bytes left over from an earlier file are
  // discarded here.
  if (s.ok()) next_ = filled_ = 0;
  return s;
}

void ByteInputChannel::close() { file_.reset(); }

// `limit` counts what `*bytes` already holds. With 10 bytes there, a limit of 100 and 30 left in
// the buffer, it appends 30, refills, and takes at most 60 more. Bytes beyond that stay buffered
// for the next read of either kind.
Status ByteInputChannel::readUpTo(std::size_t limit, std::string* bytes) {
  while (bytes->size() < limit) {
    if (next_ == filled_) {
      next_ = 0;
      Status s = file_->read(buffer_, kBufferSize, &filled_);
      if (!s.ok()) return s;
      if (filled_ == 0) return Status::Ok();
    }
    const std::size_t take = std::min(filled_ - next_, limit - bytes->size());
    bytes->append(buffer_ + next_, take);
    next_ += take;
  }
  return Status::Ok();
}

// Called only once the buffer is used up, as it overwrites the contents.
Status ByteInputChannel::refillAndReadByte(bool* got, unsigned char* byte) {
  next_ = 0;
  Status s = file_->read(buffer_, kBufferSize, &filled_);
  if (!s.ok()) return s;
  if (filled_ == 0) {
    *got = false;
    return Status::Ok();
  }
  *byte = static_cast<unsigned char>(buffer_[next_++]);
  *got = true;
  return Status::Ok();
}

}  // namespace korvane
