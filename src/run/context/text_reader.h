// TextReader splits the bytes of one text file (VER.TMP, the listing, FILELIST.TMP) into
// lines: CR ends a line and takes a LF right after it along, a LF alone ends a line too
// (a listing made on Unix), NULs are dropped, a Ctrl-Z ends the file. Failures are the
// source's read errors, passed up, and a read past the end, both as a Status.
#ifndef KORVANE_RUN_CONTEXT_TEXT_READER_H_
#define KORVANE_RUN_CONTEXT_TEXT_READER_H_

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/base/status.h"

namespace korvane {

class ByteSource;

class TextReader {
 public:
  // Longest line returned; the rest of a longer line is dropped.
  static constexpr std::size_t kMaxLineLength = 32767;
  static constexpr std::size_t kBufferSize = 64 * 1024;

  // The reader does not own `source`, which must outlive it and which it never closes.
  // `name` names the file in the past-the-end failure.
  TextReader(ByteSource& source, std::string name);

  // The next line without its line end. At the end of the text it fails with "reading
  // past the end of <name>"; after a failure `*line` holds nothing useful. Only the
  // first `keep` characters of the line are kept (at most kMaxLineLength); the rest is
  // read past all the same.
  Status readTextLine(std::string* line, std::size_t keep = kMaxLineLength);
  // Whether no further line can be read: the physical end or a Ctrl-Z is next.
  Status atEndOfText(bool* atEnd);
  // Hands every line left, through to the end of the text, to `take`: the same lines,
  // kept to their first `keep` characters, as atEndOfText and readTextLine in turn would
  // give, in one pass over the bytes (a listing of millions of lines is read this way).
  // `take` sees a view that is good until it returns.
  Status forEachLine(std::size_t keep, const std::function<void(std::string_view)>& take);
  // Once atEndOfText has reported the end: whether the text before the end (the first
  // Ctrl-Z or the physical end) is not empty and its last byte is neither CR nor LF.
  bool textEndsWithoutLineEnd() const;

 private:
  // `*byte` is the next byte, or -1 at the end of the text; nothing is consumed.
  Status peek(int* byte);
  void consume();
  Status skipLineFeedAfterCr();
  std::size_t plainRunLength() const;
  static std::size_t plainRunLength(const char* start, const char* end);
  Status takeWholeLines(std::size_t keep,
                        const std::function<void(std::string_view)>& take);
  static void appendCapped(std::string* line, const char* data, std::size_t size,
                           std::size_t keep);

  ByteSource& source_;
  std::string name_;
  std::unique_ptr<char[]> buffer_;
  std::size_t next_ = 0;  // first unread byte of buffer_
  std::size_t end_ = 0;   // one past the last valid byte of buffer_
  bool ended_ = false;    // physical end or Ctrl-Z met; the source is never read again
  // The last line ended with a CR; a LF coming next belongs to that line end.
  bool lineFeedMayFollow_ = false;
  bool consumedAny_ = false;
  char lastConsumed_ = 0;
};

}  // namespace korvane

#endif  // KORVANE_RUN_CONTEXT_TEXT_READER_H_
