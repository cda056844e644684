#include "run/channels.h"

namespace korvane {
namespace {

Status alreadyOpen(const std::string& dosPath, const std::string& heldPath) {
  return Status::Failure("opening " + dosPath + ": the channel still holds " + heldPath);
}

}  // namespace

Status TextInputChannel::open(FileSystem& files, const std::string& dosPath) {
  if (isOpen()) return alreadyOpen(dosPath, path_);
  std::unique_ptr<ByteSource> file;
  Status s = files.openForReading(dosPath, &file);
  if (!s.ok()) return s;
  path_ = dosPath;
  file_ = std::move(file);
  reader_ = std::make_unique<TextReader>(*file_, path_);
  return Status::Ok();
}

void TextInputChannel::close() {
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
  if (isOpen()) return alreadyOpen(dosPath, path_);
  std::unique_ptr<ByteSink> file;
  Status s = files.openForWriting(dosPath, &file);
  if (!s.ok()) return s;
  path_ = dosPath;
  file_ = std::move(file);
  return Status::Ok();
}

Status TextOutputChannel::close() {
  if (!isOpen()) return Status::Ok();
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
  if (isOpen()) return alreadyOpen(dosPath, path_);
  std::unique_ptr<ByteSource> file;
  Status s = files.openForReading(dosPath, &file);
  if (!s.ok()) return s;
  path_ = dosPath;
  file_ = std::move(file);
  next_ = filled_ = 0;
  return Status::Ok();
}

void ByteInputChannel::close() { file_.reset(); }

Status ByteInputChannel::readByte(bool* got, unsigned char* byte) {
  if (next_ == filled_) {
    next_ = 0;
    Status s = file_->read(buffer_, kBufferSize, &filled_);
    if (!s.ok()) return s;
    if (filled_ == 0) {
      *got = false;
      return Status::Ok();
    }
  }
  *byte = static_cast<unsigned char>(buffer_[next_++]);
  *got = true;
  return Status::Ok();
}

}  // namespace korvane
