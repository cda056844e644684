#include "import/description_text.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <iterator>
#include <optional>

#include "listing/dos_text.h"
#include "platform/code_page_437.h"

namespace korvane {
namespace {

constexpr char kCtrlZ = 26;
constexpr char kBell = 7;
constexpr char kEscape = 27;
constexpr char kLineFeed = 10;

// SAUCE, the record that ANSI editors append to a drawing: 128 bytes that begin with
// this ID, after an optional comment block of kCommentId and 64 bytes per line.
constexpr std::string_view kSauceId = "SAUCE00";
constexpr std::string_view kCommentId = "COMNT";
constexpr std::size_t kSauceSize = 128;
constexpr std::size_t kCommentCountOffset = 104;
constexpr std::size_t kCommentLineSize = 64;

// A terminal moves the cursor no further than its last column, and that is already
// past the columns a listing keeps; the bound also keeps a crafted count harmless.
constexpr std::size_t kScreenWidth = 80;

bool inRange(char c, unsigned char low, unsigned char high) {
  unsigned char byte = static_cast<unsigned char>(c);
  return byte >= low && byte <= high;
}

// The description without its SAUCE record. Editors write a Ctrl-Z before the record
// so that DOS's TYPE stops there, and that Ctrl-Z marks where the text ends even when
// stray bytes follow the record. Without it, a record can only be recognised at its
// fixed place in the last 128 bytes.
std::string_view withoutSauce(std::string_view text) {
  for (std::size_t at = text.find(kCtrlZ); at != std::string_view::npos;
       at = text.find(kCtrlZ, at + 1)) {
    std::string_view after = text.substr(at + 1);
    if (after.starts_with(kSauceId) || after.starts_with(kCommentId)) {
      return text.substr(0, at);
    }
  }
  if (text.size() < kSauceSize) return text;
  std::size_t record = text.size() - kSauceSize;
  if (!text.substr(record).starts_with(kSauceId)) return text;
  std::size_t comments = static_cast<unsigned char>(text[record + kCommentCountOffset]);
  std::size_t block = kCommentId.size() + comments * kCommentLineSize;
  if (comments > 0 && block <= record &&
      text.substr(record - block).starts_with(kCommentId)) {
    return text.substr(0, record - block);
  }
  return text.substr(0, record);
}

// An escape sequence as the text at an ESC holds it.
struct EscapeSequence {
  bool complete = false;   // false: the text ends, or a byte comes that cannot belong
  std::size_t end = 0;     // one past its final byte
  std::size_t blanks = 0;  // what it draws: the blanks a cursor-forward moves over
};

// ESC [ n C moves the cursor n columns on; a missing or zero count means one.
std::size_t cursorForwardBlanks(std::string_view parameters) {
  std::size_t count = 0;
  for (char c : parameters) {
    if (!inRange(c, '0', '9')) return 0;
    count = std::min(count * 10 + static_cast<std::size_t>(c - '0'), kScreenWidth);
  }
  return std::max<std::size_t>(count, 1);
}

// An operating system command, ESC ] text, sets a window title and the like; its text
// runs to a BEL or to the string terminator ESC \. An ESC followed by anything else
// cancels it, as a terminal does, and starts a sequence of its own. A line end before
// the terminator leaves it unterminated.
EscapeSequence operatingSystemCommandAt(std::string_view text, std::size_t start) {
  EscapeSequence sequence;
  for (std::size_t at = start + 2; at < text.size(); ++at) {
    if (text[at] == kLineFeed) break;
    if (text[at] == kBell) {
      sequence.end = at + 1;
    } else if (text[at] == kEscape) {
      bool terminator = at + 1 < text.size() && text[at + 1] == '\\';
      sequence.end = terminator ? at + 2 : at;
    } else {
      continue;
    }
    sequence.complete = true;
    break;
  }
  return sequence;
}

// The sequence starting at the ESC at `start`: a control sequence (ESC [, parameter
// bytes 0x30-0x3F, intermediate bytes 0x20-0x2F, one final byte 0x40-0x7E), an
// operating system command (ESC ] up to its terminator), or any other escape sequence
// (ESC, intermediate bytes, one final byte 0x30-0x7E).
EscapeSequence escapeSequenceAt(std::string_view text, std::size_t start) {
  std::size_t at = start + 1;
  if (at < text.size() && text[at] == ']') return operatingSystemCommandAt(text, start);
  auto skip = [&](unsigned char low, unsigned char high) {
    while (at < text.size() && inRange(text[at], low, high)) ++at;
  };
  EscapeSequence sequence;
  if (at < text.size() && text[at] == '[') {
    std::size_t parameters = ++at;
    skip(0x30, 0x3F);
    std::string_view parameterBytes = text.substr(parameters, at - parameters);
    std::size_t intermediates = at;
    skip(0x20, 0x2F);
    if (at == text.size() || !inRange(text[at], 0x40, 0x7E)) return sequence;
    if (text[at] == 'C' && at == intermediates) {
      sequence.blanks = cursorForwardBlanks(parameterBytes);
    }
  } else {
    skip(0x20, 0x2F);
    if (at == text.size() || !inRange(text[at], 0x30, 0x7E)) return sequence;
  }
  sequence.complete = true;
  sequence.end = at + 1;
  return sequence;
}

// Dropping only the ESC would leave "[1;33m" in the text. A sequence that never ends
// cannot be told from the text after it, so the rest of its line goes with it. A text
// without an ESC is given back as it is; any other is written into `*out`.
std::string_view withoutEscapeSequences(std::string_view text, std::string* out) {
  std::size_t at = text.find(kEscape);
  if (at == std::string_view::npos) return text;
  out->clear();
  out->reserve(text.size());
  out->append(text.substr(0, at));
  while (at < text.size()) {
    EscapeSequence sequence = escapeSequenceAt(text, at);
    if (sequence.complete) {
      out->append(sequence.blanks, ' ');
      at = sequence.end;
    } else {
      at = std::min(text.find(kLineFeed, at), text.size());
    }
    std::size_t escape = std::min(text.find(kEscape, at), text.size());
    out->append(text.substr(at, escape - at));
    at = escape;
  }
  return *out;
}

// The forms of a UTF-8 character by its first byte: how many bytes it takes, the bits
// its first byte gives, and the least value it may carry (less would be overlong).
struct Utf8Form {
  unsigned char firstLow, firstHigh;
  std::size_t length;
  unsigned char valueBits;
  char32_t smallest;
};

constexpr Utf8Form kUtf8Forms[] = {
    {0xC0, 0xDF, 2, 0x1F, 0x80},
    {0xE0, 0xEF, 3, 0x0F, 0x800},
    {0xF0, 0xF7, 4, 0x07, 0x10000},
};

// Decodes the character whose first byte, above 127, is text[*at] and moves *at past
// it. False for anything that is not well-formed UTF-8: a stray continuation byte, a
// sequence cut short, an overlong form, a surrogate, a value past U+10FFFF.
bool decodeUtf8(std::string_view text, std::size_t* at, char32_t* character) {
  const Utf8Form* form = std::find_if(
      std::begin(kUtf8Forms), std::end(kUtf8Forms),
      [&](const Utf8Form& f) { return inRange(text[*at], f.firstLow, f.firstHigh); });
  if (form == std::end(kUtf8Forms) || text.size() - *at < form->length) return false;
  char32_t value = static_cast<unsigned char>(text[*at]) & form->valueBits;
  for (std::size_t i = 1; i < form->length; ++i) {
    if (!inRange(text[*at + i], 0x80, 0xBF)) return false;
    value = value << 6 | (static_cast<unsigned char>(text[*at + i]) & 0x3F);
  }
  if (value < form->smallest || value > 0x10FFFF ||
      (value >= 0xD800 && value <= 0xDFFF)) {
    return false;
  }
  *at += form->length;
  *character = value;
  return true;
}

struct Cp437Character {
  char32_t unicode;
  unsigned char byte;
};

// The upper half of the code page, sorted by character for the way back.
constexpr std::array<Cp437Character, 128> makeUpperHalfByCharacter() {
  std::array<Cp437Character, 128> table{};
  for (int i = 0; i < 128; ++i) {
    table[i] = {kCp437UpperHalf[i], static_cast<unsigned char>(128 + i)};
  }
  std::sort(table.begin(), table.end(),
            [](Cp437Character a, Cp437Character b) { return a.unicode < b.unicode; });
  return table;
}

constexpr std::array<Cp437Character, 128> kUpperHalfByCharacter =
    makeUpperHalfByCharacter();

std::optional<unsigned char> cp437ByteOf(char32_t character) {
  auto found = std::lower_bound(
      kUpperHalfByCharacter.begin(), kUpperHalfByCharacter.end(), character,
      [](Cp437Character entry, char32_t c) { return entry.unicode < c; });
  if (found == kUpperHalfByCharacter.end() || found->unicode != character) {
    return std::nullopt;
  }
  return found->byte;
}

// Whether the text is UTF-8 through and through, every character with a byte in the
// code page. Real CP437 art almost never passes, since its frame and shading bytes do
// not line up as UTF-8.
bool isUtf8InCp437(std::string_view text, std::size_t firstHigh) {
  for (std::size_t at = firstHigh; at < text.size(); at = findHighByte(text, at)) {
    char32_t character = 0;
    if (!decodeUtf8(text, &at, &character) || !cp437ByteOf(character)) return false;
  }
  return true;
}

// The UTF-8 text in `*text`, which isUtf8InCp437 passed, turned into CP437 where it
// stands: a character never takes more bytes in the code page.
void cp437FromUtf8InPlace(std::string* text, std::size_t firstHigh) {
  const std::string_view from = *text;
  char* const data = text->data();
  std::size_t out = firstHigh;
  for (std::size_t at = firstHigh; at < from.size();) {
    char32_t character = 0;
    decodeUtf8(from, &at, &character);
    data[out++] = static_cast<char>(*cp437ByteOf(character));
    // The ASCII up to the next character moves down to where the text now ends.
    const std::size_t next = findHighByte(from, at);
    std::memmove(data + out, data + at, next - at);
    out += next - at;
    at = next;
  }
  text->resize(out);
}

}  // namespace

std::string_view cleanDescription(std::string_view bytes, std::string* buffer) {
  std::string_view text = withoutEscapeSequences(withoutSauce(bytes), buffer);
  // ASCII alone comes out as it went in, so only a text with a multi-byte character is
  // ever changed.
  const std::size_t firstHigh = findHighByte(text);
  if (firstHigh == text.size() || !isUtf8InCp437(text, firstHigh)) return text;
  if (text.data() != buffer->data()) buffer->assign(text);
  cp437FromUtf8InPlace(buffer, firstHigh);
  return *buffer;
}

std::string cleanDescription(std::string_view bytes) {
  std::string buffer;
  return std::string(cleanDescription(bytes, &buffer));
}

}  // namespace korvane
