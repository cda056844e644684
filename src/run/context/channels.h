// The three numbered file channels of a run. Each holds at most one open file:
// opening a channel that holds one fails, closing one that holds none does nothing.
// Channel 1 reads text lines, channel 2 writes text lines (ended by CR LF), channel 3
// reads raw bytes. A channel owns the file it holds. Channel 1 also hands out the
// records behind a directory capture that the built-in command layer keeps as records.
#ifndef KORVANE_RUN_CONTEXT_CHANNELS_H_
#define KORVANE_RUN_CONTEXT_CHANNELS_H_

#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/status.h"
#include "platform/file_system.h"
#include "run/context/text_reader.h"

namespace korvane {

class TextInputChannel {
 public:
  Status open(FileSystem& files, const std::string& dosPath);
  void close();
  bool isOpen() const { return file_ != nullptr; }

  // `keep`: as for TextReader::readTextLine, for lines not read ahead.
  Status readTextLine(std::string* line, std::size_t keep = TextReader::kMaxLineLength);
  Status atEndOfText(bool* atEnd);
  // Every line left, as TextReader::forEachLine gives them.
  Status forEachLine(std::size_t keep, const std::function<void(std::string_view)>& take);
  // Once the end has been met: the text is not empty and its last byte is neither CR
  // nor LF, so a line appended to it would run onto its last line.
  bool textEndsWithoutLineEnd() const;
  // Reads ahead until `window` lines (the next one among them) wait, or the text ends,
  // and hands out those that no earlier call handed out. What readTextLine and
  // atEndOfText give is the same as without it.
  Status peekNewLines(std::size_t window, std::vector<std::string>* fresh);

  // When the file is a directory capture kept as records, its records, valid while
  // the file is open; null otherwise. A reader that takes them reads no text.
  DirectoryRecords* records() const { return records_; }
  bool recordsLeft() const {
    return records_ != nullptr && nextRecord_ < records_->count();
  }
  // The index of the next record; false after the last one.
  bool nextRecord(std::size_t* index) {
    if (!recordsLeft()) return false;
    *index = nextRecord_++;
    return true;
  }

 private:
  std::string path_;
  std::unique_ptr<ByteSource> file_;
  DirectoryRecords* records_ = nullptr;
  std::size_t nextRecord_ = 0;
  std::unique_ptr<TextReader> reader_;
  std::deque<std::string> ahead_;  // lines read ahead, the next one first
  std::size_t handedOut_ = 0;      // of those, how many peekNewLines handed out
};

class TextOutputChannel {
 public:
  Status open(FileSystem& files, const std::string& dosPath);
  // Opens the channel on nothing but memory, for a run that writes no file: what is
  // written goes nowhere, and `dosPath` only names it.
  Status openInMemory(const std::string& dosPath);
  // Completes the file on disk; a write that failed late shows up here.
  Status close();
  bool isOpen() const { return file_ != nullptr; }

  // Writes `text` and a CR LF.
  Status writeLine(std::string_view text);
  // Writes a bare CR LF.
  Status writeLineEnd();
  // Writes `lines` as they stand, each line already ended by its CR LF: many lines in
  // one write.
  Status writeEndedLines(std::string_view lines);

 private:
  std::string path_;
  std::unique_ptr<ByteSink> file_;
};

class ByteInputChannel {
 public:
  Status open(FileSystem& files, const std::string& dosPath);
  void close();
  bool isOpen() const { return file_ != nullptr; }

  // Appends the bytes of the file from where the reads stand until its end or until
  // `*bytes` holds `limit` bytes, whichever comes first; never reads past `limit`. A
  // read that fails leaves the bytes before it appended.
  Status readUpTo(std::size_t limit, std::string* bytes);
  // The next byte of the file; `*got` is false at its end.
  Status readByte(bool* got, unsigned char* byte) {
    if (next_ == filled_) return refillAndReadByte(got, byte);
    *byte = static_cast<unsigned char>(buffer_[next_++]);
    *got = true;
    return Status::Ok();
  }

 private:
  Status refillAndReadByte(bool* got, unsigned char* byte);

  static constexpr std::size_t kBufferSize = 4096;

  std::string path_;
  std::unique_ptr<ByteSource> file_;
  char buffer_[kBufferSize];
  std::size_t next_ = 0;
  std::size_t filled_ = 0;
};

}  // namespace korvane

#endif  // KORVANE_RUN_CONTEXT_CHANNELS_H_
