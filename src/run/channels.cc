/*
 * Gives text input, text output and byte input one open file at a time each. Their opens share one
 * helper that refuses a channel still holding a file, so a close must come between two opens. Text
 * input reads through a reader built over its file, while byte input refills a buffer of its own.
 */
#include "run/channels.h"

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
  // Opening into a local leaves the channel's file and path unchanged on failure.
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
  // The reader refers to *file_, so it can be built only once the file is in place.
  if (s.ok()) reader_ = std::make_unique<TextReader>(*file_, path_);
  return s;
}

void TextInputChannel::close() {
  // The reader goes first, as it was built on the file released next.
  reader_.reset();
  file_.reset();
}

Status TextInputChannel::readTextLine(std::string* line) {
  return reader_->readTextLine(line);
}

Status TextInputChannel::atEndOfText(bool* atEnd) { return reader_->atEndOfText(atEnd); }

bool TextInputChannel::textEndsWithoutLineEnd() const {
  return reader_->textEndsWithoutLineEnd();
}

Status TextOutputChannel::open(FileSystem& files, const std::string& dosPath) {
  return openInto(file_, path_, dosPath, [&](const std::string& path, auto* file) {
    return files.openForWriting(path, file);
  });
}

Status TextOutputChannel::close() {
  if (!isOpen()) return Status::Ok();
  // The file is released even when closing it fails, so the channel can be opened again.
  Status s = file_->close();
  file_.reset();
  return s;
}

Status TextOutputChannel::writeLine(std::string_view text) {
  Status s = file_->write(text);
  if (!s.ok()) return s;
  return writeLineEnd();
}

Status TextOutputChannel::writeLineEnd() { return file_->write("\r\n"); }

Status ByteInputChannel::open(FileSystem& files, const std::string& dosPath) {
  Status s = openInto(file_, path_, dosPath, [&](const std::string& path, auto* file) {
    return files.openForReading(path, file);
  });
  // Marks the buffer empty, so no bytes of an earlier file are read as this one's.
  if (s.ok()) next_ = filled_ = 0;
  return s;
}

void ByteInputChannel::close() { file_.reset(); }

Status ByteInputChannel::refillAndReadByte(bool* got, unsigned char* byte) {
  // Refilling overwrites the buffer, so its bytes must be used up by now.
  next_ = 0;
  Status s = file_->read(buffer_, kBufferSize, &filled_);
  if (!s.ok()) return s;
  // End of file is a success with *got false; *byte is left alone.
  if (filled_ == 0) {
    *got = false;
    return Status::Ok();
  }
  *byte = static_cast<unsigned char>(buffer_[next_++]);
  *got = true;
  return Status::Ok();
}

}  // namespace korvane
