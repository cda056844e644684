/*
 * Turns bytes, DOS text and times into strings that a JSON report can hold. appendJsonString does
 * the quoting and jsonString wraps it for a fresh string; neither checks the encoding, so the
 * caller has to bring UTF-8. cp437ToUtf8 makes it from code page 437, isUtf8 tests bytes of
 * unknown origin, and hexOf gives plain ASCII for any bytes. No state is kept between calls.
 */
#include "run/context/json_text.h"

#include <cstdio>

#include "platform/code_page_437.h"

namespace korvane {
namespace {

// Writes one to three bytes, so `c` must not exceed U+FFFF; the characters of code page 437 all
// lie below that. U+00E9 becomes 0xC3 0xA9: 0xE9 >> 6 is 3, and its low six bits are 0x29.
void appendUtf8(std::string* out, char32_t c) {
  if (c < 0x80) {
    out->push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out->push_back(static_cast<char>(0xC0 | (c >> 6)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out->push_back(static_cast<char>(0xE0 | (c >> 12)));
    out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

// The length of the UTF-8 sequence that starts with `lead`, or 0 for a byte that
// starts none; with the smallest second byte each allows, against overlong forms and
// surrogates.
std::size_t sequenceLength(unsigned char lead, unsigned char* low, unsigned char* high) {
  *low = 0x80;
  *high = 0xBF;
  if (lead < 0x80) return 1;
  // 0xC0 and 0xC1 could start nothing but overlong forms of ASCII, so they fall through to 0, as
  // the continuation bytes 0x80 to 0xBF do.
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) {
    if (lead == 0xE0) *low = 0xA0;
    // After 0xED, a second byte of 0xA0 or more would give U+D800 to U+DFFF, the surrogates.
    if (lead == 0xED) *high = 0x9F;
    return 3;
  }
  if (lead >= 0xF0 && lead <= 0xF4) {
    if (lead == 0xF0) *low = 0x90;
    // After 0xF4, a second byte above 0x8F would pass U+10FFFF, the last code point.
    if (lead == 0xF4) *high = 0x8F;
    return 4;
  }
  return 0;
}

}  // namespace

void appendJsonString(std::string* out, std::string_view utf8) {
  out->push_back('"');
  for (char c : utf8) {
    const auto byte = static_cast<unsigned char>(c);
    switch (c) {
      case '"':
        *out += "\\\"";
        break;
      case '\\':
        *out += "\\\\";
        break;
      case '\n':
        *out += "\\n";
        break;
      case '\r':
        *out += "\\r";
        break;
      case '\t':
        *out += "\\t";
        break;
      default:
        if (byte < 0x20 || byte == 0x7F) {
          char escaped[8];
          std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
          *out += escaped;
        } else {
          out->push_back(c);
        }
    }
  }
  out->push_back('"');
}

std::string jsonString(std::string_view utf8) {
  std::string out;
  appendJsonString(&out, utf8);
  return out;
}

std::string cp437ToUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    // Drops a CR just when an LF comes next; of CR CR LF the first CR stays. A CR at the very end
    // stays too, and the size test keeps the look ahead inside the text.
    if (byte == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    appendUtf8(&out, cp437ToUnicode(byte));
  }
  return out;
}

bool isUtf8(std::string_view bytes) {
  for (std::size_t i = 0; i < bytes.size();) {
    unsigned char low = 0, high = 0;
    const std::size_t length =
        sequenceLength(static_cast<unsigned char>(bytes[i]), &low, &high);
    // Tested before the inner loop reads on, so a sequence cut off by the end of the text is
    // refused and not read past.
    if (length == 0 || i + length > bytes.size()) return false;
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(bytes[i + k]);
      // The narrowed range holds for the second byte alone; later ones may be anything from 0x80
      // to 0xBF.
      if (next < (k == 1 ? low : 0x80) || next > (k == 1 ? high : 0xBF)) return false;
    }
    i += length;
  }
  return true;
}

std::string hexOf(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  for (char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    out.push_back(kDigits[byte >> 4]);
    out.push_back(kDigits[byte & 0xF]);
  }
  return out;
}

std::string isoTime(std::time_t when) {
  std::tm local{};
  localtime_r(&when, &local);
  char text[40];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S%z", &local);
  // %z gives +0100; ISO 8601's extended form wants +01:00.
  const std::string_view whole(text);
  // %z may expand to nothing when no zone is known; the test also keeps size() - 2 below from
  // wrapping around on a very short text.
  if (whole.size() < 5) return std::string(whole);
  std::string out(whole.substr(0, whole.size() - 2));
  out += ':';
  out += whole.substr(whole.size() - 2);
  return out;
}

}  // namespace korvane
