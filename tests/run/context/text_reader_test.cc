#include "run/context/text_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "platform/file_system.h"

namespace korvane {
namespace {

constexpr std::size_t kAll = std::numeric_limits<std::size_t>::max();

// Hands out `bytes` at most `chunk` bytes per read; asked for anything at or beyond
// `failAt`, it fails.
class StringSource : public ByteSource {
 public:
  explicit StringSource(std::string bytes, std::size_t chunk = kAll,
                        std::size_t failAt = kAll)
      : bytes_(std::move(bytes)), chunk_(chunk), failAt_(failAt) {}

  Status read(char* buffer, std::size_t capacity, std::size_t* got) override {
    *got = 0;
    if (position_ >= failAt_) return Status::Failure("read FAKE: Input/output error");
    const std::size_t limit = std::min(bytes_.size(), failAt_);
    const std::size_t n = std::min({capacity, chunk_, limit - position_});
    std::memcpy(buffer, bytes_.data() + position_, n);
    position_ += n;
    *got = n;
    return Status::Ok();
  }

  // How many bytes the reader has been given so far.
  std::size_t handedOut() const { return position_; }

 private:
  std::string bytes_;
  std::size_t chunk_;
  std::size_t failAt_;
  std::size_t position_ = 0;
};

// Makes control characters visible in failure messages.
std::string shown(std::string_view text) {
  std::string out;
  for (unsigned char c : text) {
    if (c == '\r') {
      out += "<CR>";
    } else if (c == '\n') {
      out += "<LF>";
    } else if (c < 32 || c > 126) {
      out += "<" + std::to_string(c) + ">";
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

// Every line up to the end, tested the way the callers do; a failure ends the list.
std::vector<std::string> readAll(TextReader& reader) {
  std::vector<std::string> lines;
  for (int guard = 0; guard < 1000; ++guard) {
    bool atEnd = false;
    Status s = reader.atEndOfText(&atEnd);
    EXPECT_TRUE(s.ok()) << s.message();
    if (!s.ok() || atEnd) return lines;
    std::string line;
    s = reader.readTextLine(&line);
    EXPECT_TRUE(s.ok()) << s.message();
    if (!s.ok()) return lines;
    lines.push_back(line);
  }
  ADD_FAILURE() << "no end of text";
  return lines;
}

std::string bytes(const char* text, std::size_t length) { return {text, length}; }

struct Case {
  std::string input;
  std::vector<std::string> lines;
  bool endsWithoutLineEnd;
};

// "\032" is the Ctrl-Z (26).
const Case kCases[] = {
    {"", {}, false},
    {"A\r\nB\r\n", {"A", "B"}, false},
    {"A\r\nB", {"A", "B"}, true},
    {"A\rB\r", {"A", "B"}, false},
    {"A\r\r\nB", {"A", "", "B"}, true},
    {"\r\n\r\n", {"", ""}, false},
    {"A\r\n\r\nB\r\n", {"A", "", "B"}, false},
    {"A\n\rB\r\n", {"A", "", "B"}, false},  // LF then CR: two line ends
    {"A\nB\rC", {"A", "B", "C"}, true},
    {"A\n\r\rB", {"A", "", "", "B"}, true},
    {"A\n\r\nB\r\n", {"A", "", "B"}, false},
    {"A\nB\nC\n", {"A", "B", "C"}, false},  // a listing made on Unix
    {"A\nB", {"A", "B"}, true},
    {"\nA\r\n", {"", "A"}, false},
    {bytes("A\0B\r\n", 5), {"AB"}, false},
    {bytes("\0\0\r\n", 4), {""}, false},
    {bytes("A\0", 2), {"A"}, true},           // a trailing NUL is not a line end
    {bytes("A\r\0", 3), {"A", ""}, true},     // the NUL begins a line of its own
    {bytes("A\r\0\n", 4), {"A", ""}, false},  // the LF does not follow the CR
    {bytes("A\n\0\rB", 5), {"A", "", "B"}, true},
    {"A\032", {"A"}, true},
    {"AB\032CD\r\n", {"AB"}, true},
    {"A\r\n\032B\r\n", {"A"}, false},
    {"\032ABC\r\n", {}, false},
    {"A\r\032\n", {"A"}, false},  // the LF behind the Ctrl-Z is never seen
    {"\tA\x81\xff\x7f\r\n", {"\tA\x81\xff\x7f"}, false},
    {"FOO.ZIP   1\r\nBAR.ARJ   2", {"FOO.ZIP   1", "BAR.ARJ   2"}, true},
    // Runs of text between the bytes that mean something, and other control bytes,
    // which are text.
    {bytes("ABC\0DEF\nGHI\rJKL\r\n", 17), {"ABCDEF", "GHI", "JKL"}, false},
    {"A\x01\x09\x0c\x19\x1b\x1f"
     "B\r\n",
     {"A\x01\x09\x0c\x19\x1b\x1f"
      "B"},
     false},
    {"Text of a line\n\rstill the line\032behind",
     {"Text of a line", "", "still the line"},
     true},
};

TEST(TextReaderTest, SplitsLinesInChunksOfEverySize) {
  const std::size_t chunks[] = {1, 2, 3, 5, kAll};
  for (const Case& c : kCases) {
    for (std::size_t chunk : chunks) {
      StringSource source(c.input, chunk);
      TextReader reader(source, "TEST.TXT");
      EXPECT_EQ(readAll(reader), c.lines) << shown(c.input) << " chunk " << chunk;
      EXPECT_EQ(reader.textEndsWithoutLineEnd(), c.endsWithoutLineEnd)
          << shown(c.input) << " chunk " << chunk;
    }
  }
}

// The one-pass reading of every line gives what atEndOfText and readTextLine give, in
// chunks of every size, after some lines read one by one, and cut to any width.
TEST(TextReaderTest, ForEachLineGivesTheSameLines) {
  const std::size_t chunks[] = {1, 2, 3, 5, kAll};
  for (const Case& c : kCases) {
    for (std::size_t chunk : chunks) {
      for (std::size_t first = 0; first <= c.lines.size(); ++first) {
        for (std::size_t keep : {std::size_t{2}, TextReader::kMaxLineLength, kAll}) {
          StringSource source(c.input, chunk);
          TextReader reader(source, "TEST.TXT");
          std::vector<std::string> lines;
          for (std::size_t i = 0; i < first; ++i) {
            bool atEnd = true;
            ASSERT_TRUE(reader.atEndOfText(&atEnd).ok());
            ASSERT_FALSE(atEnd);
            ASSERT_TRUE(reader.readTextLine(&lines.emplace_back(), keep).ok());
          }
          Status s = reader.forEachLine(
              keep, [&](std::string_view line) { lines.emplace_back(line); });
          ASSERT_TRUE(s.ok()) << s.message();
          std::vector<std::string> want = c.lines;
          for (std::string& line : want) line = line.substr(0, keep);
          const std::string where = shown(c.input) + " chunk " + std::to_string(chunk) +
                                    " after " + std::to_string(first) + " keep " +
                                    std::to_string(keep);
          EXPECT_EQ(lines, want) << where;
          EXPECT_EQ(reader.textEndsWithoutLineEnd(), c.endsWithoutLineEnd) << where;
          bool atEnd = false;
          ASSERT_TRUE(reader.atEndOfText(&atEnd).ok());
          EXPECT_TRUE(atEnd) << where;
        }
      }
    }
  }
}

TEST(TextReaderTest, ForEachLineCutsLongLinesAndPassesReadErrorsUp) {
  const std::string longLine(TextReader::kBufferSize + 100, 'x');
  StringSource source(longLine + "\r\n" + longLine + "\r\nEND");
  TextReader reader(source, "TEST.TXT");
  std::vector<std::string> lines;
  ASSERT_TRUE(
      reader.forEachLine(kAll, [&](std::string_view line) { lines.emplace_back(line); })
          .ok());
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], longLine.substr(0, TextReader::kMaxLineLength));
  EXPECT_EQ(lines[1], lines[0]);
  EXPECT_EQ(lines[2], "END");

  StringSource failing("A\r\nB\r\nC\r\n", kAll, 4);
  TextReader broken(failing, "TEST.TXT");
  lines.clear();
  Status s =
      broken.forEachLine(kAll, [&](std::string_view line) { lines.emplace_back(line); });
  EXPECT_FALSE(s.ok());
  EXPECT_EQ(s.message(), "read FAKE: Input/output error");
  EXPECT_EQ(lines, std::vector<std::string>{"A"});
}

TEST(TextReaderTest, JoinsCrLfAcrossItsOwnBuffers) {
  // The CR is the last byte of the first 64 KiB buffer, the LF the first of the next.
  const std::string first(TextReader::kMaxLineLength, 'a');
  const std::string second(TextReader::kBufferSize - first.size() - 2 - 1, 'b');
  const std::string input = first + "\r\n" + second + "\r\nC";
  ASSERT_EQ(input[TextReader::kBufferSize - 1], '\r');
  StringSource source(input);
  TextReader reader(source, "TEST.TXT");
  const std::vector<std::string> lines = readAll(reader);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_TRUE(lines[0] == first) << lines[0].size();
  EXPECT_TRUE(lines[1] == second) << lines[1].size();
  EXPECT_EQ(lines[2], "C");
}

TEST(TextReaderTest, CutsLongLinesWithoutMakingNewLines) {
  const std::size_t max = TextReader::kMaxLineLength;
  const std::string full(max, 'x');
  struct LongCase {
    std::string input;
    std::vector<std::string> lines;
  };
  const LongCase cases[] = {
      {full + "\r\nNEXT", {full, "NEXT"}},
      {full + "y\r\nNEXT", {full, "NEXT"}},
      {full + std::string(40000, 'y') + "\r\nNEXT\r\n", {full, "NEXT"}},
      {full + "y\nNEXT", {full, "NEXT"}},
      {full + "y\n\r\rNEXT", {full, "", "", "NEXT"}},  // the rest of the line ends too
      {full + std::string("yy\0y\rNEXT", 9), {full, "NEXT"}},
      {full + "yy\032NEXT", {full}},
      {std::string(100, '\0') + full + "\r\n", {full}},  // NULs take no room
  };
  for (const LongCase& c : cases) {
    for (std::size_t chunk : {std::size_t{7}, kAll}) {
      StringSource source(c.input, chunk);
      TextReader reader(source, "TEST.TXT");
      const std::vector<std::string> lines = readAll(reader);
      ASSERT_EQ(lines.size(), c.lines.size())
          << c.input.size() << " bytes, chunk " << chunk;
      for (std::size_t i = 0; i < lines.size(); ++i) {
        // Not EXPECT_EQ: a failure would print 32 KiB of text.
        EXPECT_TRUE(lines[i] == c.lines[i])
            << "line " << i << " has " << lines[i].size() << " characters; "
            << c.input.size() << " bytes, chunk " << chunk;
      }
    }
  }
}

TEST(TextReaderTest, ReadingPastTheEndFails) {
  const std::string inputs[] = {"", "A\r\n", "A", "A\032B\r\n", "\032"};
  for (const std::string& input : inputs) {
    StringSource source(input, 1);
    TextReader reader(source, "VER.TMP");
    readAll(reader);
    std::string line;
    Status s = reader.readTextLine(&line);
    EXPECT_FALSE(s.ok()) << shown(input);
    EXPECT_EQ(s.message(), "reading past the end of VER.TMP") << shown(input);
  }
}

TEST(TextReaderTest, ReadsNothingBehindCtrlZ) {
  // Any read at or after the byte behind the Ctrl-Z would fail.
  const std::string inputs[] = {"A\r\nB\032C\r\n", "\032\032", "AB\r\032\n"};
  for (const std::string& input : inputs) {
    const std::size_t behind = input.find('\032') + 1;
    for (std::size_t chunk : {std::size_t{1}, kAll}) {
      StringSource source(input, chunk, behind);
      TextReader reader(source, "TEST.TXT");
      readAll(reader);
      bool atEnd = false;
      ASSERT_TRUE(reader.atEndOfText(&atEnd).ok()) << shown(input);
      EXPECT_TRUE(atEnd) << shown(input);
      std::string line;
      EXPECT_FALSE(reader.readTextLine(&line).ok()) << shown(input);
      EXPECT_EQ(source.handedOut(), behind) << shown(input) << " chunk " << chunk;
    }
  }
}

TEST(TextReaderTest, PassesReadErrorsUp) {
  struct ErrorCase {
    std::string input;
    std::size_t failAt;
    std::size_t linesBefore;  // lines read before the error shows
  };
  const ErrorCase cases[] = {
      {"AB\r\n", 0, 0},
      {"ABCD\r\n", 2, 0},  // in the middle of a line
      {"AB\r\nCD", 3, 1},  // where a LF might follow the CR
      {"AB\r\nCD", 4, 1},
  };
  for (const ErrorCase& c : cases) {
    StringSource source(c.input, 1, c.failAt);
    TextReader reader(source, "TEST.TXT");
    Status s;
    std::size_t lines = 0;
    for (int guard = 0; guard < 10 && s.ok(); ++guard) {
      bool atEnd = false;
      s = reader.atEndOfText(&atEnd);
      if (!s.ok()) break;
      ASSERT_FALSE(atEnd) << shown(c.input) << " fail at " << c.failAt;
      std::string line;
      s = reader.readTextLine(&line);
      if (s.ok()) ++lines;
    }
    EXPECT_EQ(s.message(), "read FAKE: Input/output error")
        << shown(c.input) << " fail at " << c.failAt;
    EXPECT_EQ(lines, c.linesBefore) << shown(c.input) << " fail at " << c.failAt;
  }
}

}  // namespace
}  // namespace korvane
