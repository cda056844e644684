#include "run/context/text_reader.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>

#include "platform/file_system.h"

namespace korvane {
namespace {

constexpr char kNul = 0;
constexpr char kLineFeed = 10;
constexpr char kCarriageReturn = 13;
constexpr char kCtrlZ = 26;

// Every byte with a meaning of its own lies below the space; most text is above it.
bool isPlain(char c) {
  if (static_cast<unsigned char>(c) > static_cast<unsigned char>(kCtrlZ)) return true;
  return c != kCarriageReturn && c != kLineFeed && c != kNul && c != kCtrlZ;
}

}  // namespace

TextReader::TextReader(ByteSource& source, std::string name)
    : source_(source), name_(std::move(name)), buffer_(new char[kBufferSize]) {}

Status TextReader::peek(int* byte) {
  *byte = -1;
  if (ended_) return Status::Ok();
  if (next_ == end_) {
    std::size_t got = 0;
    Status s = source_.read(buffer_.get(), kBufferSize, &got);
    if (!s.ok()) return s;
    next_ = 0;
    end_ = got;
    if (got == 0) {
      ended_ = true;
      return Status::Ok();
    }
  }
  const char c = buffer_[next_];
  // The Ctrl-Z stays unconsumed; ended_ keeps everything behind it unread.
  if (c == kCtrlZ) {
    ended_ = true;
    return Status::Ok();
  }
  *byte = static_cast<unsigned char>(c);
  return Status::Ok();
}

void TextReader::consume() {
  lastConsumed_ = buffer_[next_++];
  consumedAny_ = true;
}

// The LF of a CR LF pair is taken on the next access rather than right after the CR, so
// that a line is handed out without waiting for (or failing on) the byte after it.
Status TextReader::skipLineFeedAfterCr() {
  if (!lineFeedMayFollow_) return Status::Ok();
  int c = 0;
  Status s = peek(&c);
  if (!s.ok()) return s;
  lineFeedMayFollow_ = false;
  if (c == kLineFeed) consume();
  return Status::Ok();
}

Status TextReader::atEndOfText(bool* atEnd) {
  Status s = skipLineFeedAfterCr();
  if (!s.ok()) return s;
  int c = 0;
  s = peek(&c);
  if (!s.ok()) return s;
  *atEnd = c < 0;
  return Status::Ok();
}

Status TextReader::readTextLine(std::string* line, std::size_t keep) {
  keep = std::min(keep, kMaxLineLength);
  bool atEnd = false;
  Status s = atEndOfText(&atEnd);
  if (!s.ok()) return s;
  if (atEnd) return Status::Failure("reading past the end of " + name_);
  line->clear();
  for (;;) {
    int c = 0;
    s = peek(&c);
    if (!s.ok()) return s;
    if (c < 0) return Status::Ok();  // the physical end or a Ctrl-Z ends the last line
    // Plain text runs up to the next byte with a meaning of its own, and is taken as
    // one piece.
    std::size_t run = plainRunLength();
    if (run > 0) {
      appendCapped(line, buffer_.get() + next_, run, keep);
      next_ += run;
      lastConsumed_ = buffer_[next_ - 1];
      consumedAny_ = true;
      continue;
    }
    consume();
    // A LF right after the CR (judged on the raw bytes: a NUL between keeps them
    // apart) belongs to the CR's line end; a LF of its own ends a line as well, and a
    // CR after a LF ends the next one.
    if (c == kCarriageReturn) {
      lineFeedMayFollow_ = true;
      return Status::Ok();
    }
    if (c == kLineFeed) return Status::Ok();
    // What is left is the NUL, which is dropped.
  }
}

Status TextReader::forEachLine(std::size_t keep,
                               const std::function<void(std::string_view)>& take) {
  keep = std::min(keep, kMaxLineLength);
  std::string line;
  for (;;) {
    Status s = takeWholeLines(keep, take);
    if (!s.ok() || ended_) return s;
    bool atEnd = false;
    s = atEndOfText(&atEnd);
    if (!s.ok()) return s;
    if (atEnd) return Status::Ok();
    // A line is there: read it as readTextLine does, without a call per piece.
    line.clear();
    bool lineEnded = false;
    while (!lineEnded) {
      if (next_ == end_) {
        int c = 0;
        s = peek(&c);  // refills the buffer, or meets the end
        if (!s.ok()) return s;
        if (c < 0) break;  // the physical end ends the last line
      }
      const char* start = buffer_.get() + next_;
      const char* end = buffer_.get() + end_;
      const char* at = start;
      while (at < end) {
        std::size_t run = plainRunLength(at, end);
        appendCapped(&line, at, run, keep);
        at += run;
        if (at == end) break;
        const char c = *at;
        if (c == kCtrlZ) break;  // left unconsumed, as peek leaves it
        ++at;
        if (c == kCarriageReturn) {
          lineFeedMayFollow_ = true;
          lineEnded = true;
          break;
        }
        if (c == kLineFeed) {
          lineEnded = true;
          break;
        }
        // What is left is the NUL, which is dropped.
      }
      if (at > start) {
        lastConsumed_ = at[-1];
        consumedAny_ = true;
      }
      next_ = static_cast<std::size_t>(at - buffer_.get());
      if (!lineEnded && next_ < end_) {
        ended_ = true;  // a Ctrl-Z: the last line ends before it
        break;
      }
    }
    take(line);
  }
}

// The lines that lie whole in the buffer, each handed over as a view of it; stops at a
// line that runs past the buffer or holds a NUL (the caller's loop takes that one),
// or at a Ctrl-Z (ended_).
Status TextReader::takeWholeLines(std::size_t keep,
                                  const std::function<void(std::string_view)>& take) {
  const char* const buffer = buffer_.get();
  while (next_ < end_) {
    const char* at = buffer + next_;
    const char* const end = buffer + end_;
    if (lineFeedMayFollow_) {
      lineFeedMayFollow_ = false;
      if (*at == kLineFeed) {
        lastConsumed_ = kLineFeed;
        ++next_;
        continue;
      }
    }
    if (*at == kCtrlZ) {
      ended_ = true;
      return Status::Ok();
    }
    const char* lineEnd = at + plainRunLength(at, end);
    if (lineEnd == end || *lineEnd == kNul) return Status::Ok();
    take(std::string_view(at, std::min(static_cast<std::size_t>(lineEnd - at), keep)));
    if (*lineEnd == kCtrlZ) {
      if (lineEnd > at) {
        lastConsumed_ = lineEnd[-1];
        consumedAny_ = true;
      }
      next_ = static_cast<std::size_t>(lineEnd - buffer);
      ended_ = true;
      return Status::Ok();
    }
    lastConsumed_ = *lineEnd;
    consumedAny_ = true;
    lineFeedMayFollow_ = *lineEnd == kCarriageReturn;
    next_ = static_cast<std::size_t>(lineEnd + 1 - buffer);
  }
  return Status::Ok();
}

// How many bytes from next_ on are plain text: neither CR, LF, NUL nor Ctrl-Z. Eight
// bytes are looked at together while none of them lies below 27 (no byte with a
// meaning can be among them); a group that holds one is looked at byte by byte.
std::size_t TextReader::plainRunLength() const {
  return plainRunLength(buffer_.get() + next_, buffer_.get() + end_);
}

std::size_t TextReader::plainRunLength(const char* start, const char* end) {
  const char* at = start;
  constexpr std::uint64_t kOnes = 0x0101010101010101u;
  constexpr std::uint64_t kHighBits = 0x8080808080808080u;
  constexpr std::uint64_t kBelow = kOnes * (static_cast<std::uint64_t>(kCtrlZ) + 1);
  while (end - at >= 8) {
    std::uint64_t word = 0;
    std::memcpy(&word, at, sizeof word);
    // Some byte below 27 (exact: every byte of the bound is below 128).
    if (((word - kBelow) & ~word & kHighBits) != 0) {
      for (const char* byte = at; byte < at + 8; ++byte) {
        if (!isPlain(*byte)) return static_cast<std::size_t>(byte - start);
      }
    }
    at += 8;
  }
  while (at < end && isPlain(*at)) ++at;
  return static_cast<std::size_t>(at - start);
}

// Beyond the limit the line is still read to its end, so that its rest does not turn
// into a line of its own; those characters are dropped.
void TextReader::appendCapped(std::string* line, const char* data, std::size_t size,
                              std::size_t keep) {
  if (line->size() >= keep) return;
  line->append(data, std::min(size, keep - line->size()));
}

bool TextReader::textEndsWithoutLineEnd() const {
  return consumedAny_ && lastConsumed_ != kCarriageReturn && lastConsumed_ != kLineFeed;
}

}  // namespace korvane
