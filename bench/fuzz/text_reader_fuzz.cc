// The DOS text-line reader, the channel that reads lines ahead over it, and the name
// field of a listing line. The first byte of an input chooses how often the rest is
// repeated (so that long lines and the reader's buffer boundary are reached from short
// inputs), in which pieces a second source hands the same text out, and how far the
// channel looks ahead; readers and channel must give the same lines, whatever the
// pieces and however far the channel read ahead.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "listing/listing_line.h"
#include "platform/file_system.h"
#include "run/context/channels.h"
#include "run/context/name_index.h"
#include "run/context/text_reader.h"
#include "support/memory_file_system.h"

namespace korvane {
namespace {

// Hands out `text` in pieces, each no longer than the reader asks for: all it can with
// `step` 0, else one byte first and every piece `step` bytes longer than the one before.
class PieceSource : public ByteSource {
 public:
  PieceSource(const std::string& text, std::size_t step) : text_(text), step_(step) {}

  Status read(char* buffer, std::size_t capacity, std::size_t* got) override {
    std::size_t piece = step_ == 0 ? capacity : 1 + step_ * reads_++;
    *got = std::min({capacity, piece, text_.size() - next_});
    std::memcpy(buffer, text_.data() + next_, *got);
    next_ += *got;
    return Status::Ok();
  }

 private:
  const std::string& text_;
  std::size_t step_;
  std::size_t next_ = 0;
  std::size_t reads_ = 0;
};

struct Lines {
  std::vector<std::string> lines;
  bool endsWithoutLineEnd = false;
};

Lines readAll(const std::string& text, std::size_t step) {
  PieceSource source(text, step);
  TextReader reader(source, "FUZZ.TXT");
  Lines read;
  for (;;) {
    bool atEnd = false;
    FUZZ_CHECK(reader.atEndOfText(&atEnd).ok());
    if (atEnd) break;
    // Each line takes at least one byte, so that the loop ends.
    FUZZ_CHECK(read.lines.size() < text.size());
    std::string line;
    FUZZ_CHECK(reader.readTextLine(&line).ok());
    read.lines.push_back(std::move(line));
  }
  std::string past;
  FUZZ_CHECK(!reader.readTextLine(&past).ok());
  read.endsWithoutLineEnd = reader.textEndsWithoutLineEnd();
  return read;
}

// Reads the text through channel 1, looking `window` lines ahead before every line; the
// lines handed out ahead must be the ones that follow, each handed out once.
Lines readThroughChannel(const std::string& text, std::size_t window) {
  MemoryFileSystem files;
  files.files["FUZZ.TXT"] = text;
  TextInputChannel channel;
  FUZZ_CHECK(channel.open(files, "FUZZ.TXT").ok());
  Lines read;
  std::vector<std::string> ahead;  // handed out ahead, not yet read
  for (;;) {
    std::vector<std::string> fresh;
    FUZZ_CHECK(channel.peekNewLines(window, &fresh).ok());
    FUZZ_CHECK(ahead.size() + fresh.size() <= window);
    ahead.insert(ahead.end(), fresh.begin(), fresh.end());
    bool atEnd = false;
    FUZZ_CHECK(channel.atEndOfText(&atEnd).ok());
    if (atEnd) break;
    FUZZ_CHECK(read.lines.size() < text.size());
    std::string line;
    FUZZ_CHECK(channel.readTextLine(&line).ok());
    if (!ahead.empty()) {
      FUZZ_CHECK(ahead.front() == line);
      ahead.erase(ahead.begin());
    }
    read.lines.push_back(std::move(line));
  }
  FUZZ_CHECK(ahead.empty());
  read.endsWithoutLineEnd = channel.textEndsWithoutLineEnd();
  return read;
}

void checkName(const std::string& line, NameIndex* index) {
  std::optional<std::string> name = listingNameOf(line);
  if (!name) return;
  FUZZ_CHECK(!name->empty() && name->size() <= kNameFieldWidth);
  FUZZ_CHECK(name->front() != '%' && name->back() != ' ');
  FUZZ_CHECK(name->find_first_of("\\|") == std::string::npos);
  FUZZ_CHECK(std::none_of(name->begin(), name->end(),
                          [](char c) { return c >= 'a' && c <= 'z'; }));
  index->add(*name);
  FUZZ_CHECK(index->isListed(*name));
}

}  // namespace
}  // namespace korvane

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace korvane;
  if (size == 0) return 0;
  // Nine copies of a long input make a line past the length limit, 17 a text past the
  // reader's buffer.
  static constexpr std::size_t kRepeats[] = {1, 2, 9, 17};
  const std::string piece(reinterpret_cast<const char*>(data + 1), size - 1);
  std::string text;
  for (std::size_t i = 0; i < kRepeats[data[0] & 3]; ++i) text += piece;

  const Lines whole = readAll(text, 0);
  const Lines pieces = readAll(text, 1 + (data[0] >> 2));
  FUZZ_CHECK(whole.lines == pieces.lines);
  FUZZ_CHECK(whole.endsWithoutLineEnd == pieces.endsWithoutLineEnd);
  const Lines channel = readThroughChannel(text, data[0] >> 5);
  FUZZ_CHECK(whole.lines == channel.lines);
  FUZZ_CHECK(whole.endsWithoutLineEnd == channel.endsWithoutLineEnd);

  NameIndex index;
  for (const std::string& line : whole.lines) {
    FUZZ_CHECK(line.size() <= TextReader::kMaxLineLength);
    FUZZ_CHECK(line.find_first_of(std::string("\0\x1a", 2)) == std::string::npos);
    checkName(line, &index);
  }
  return 0;
}
