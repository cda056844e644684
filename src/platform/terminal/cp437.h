// Code page 437 is the character set the program's text is written in. This unit maps
// its bytes to Unicode and writes CP437 text as UTF-8 for a UTF-8 terminal. Every byte
// has a mapping, so nothing here fails.
#ifndef KORVANE_PLATFORM_TERMINAL_CP437_H_
#define KORVANE_PLATFORM_TERMINAL_CP437_H_

#include <string>
#include <string_view>

namespace korvane {

// The Unicode character that CP437 byte `byte` shows. Bytes 0-127 map to themselves,
// so control characters (CR, LF, the bell) keep their meaning.
char32_t cp437ToUnicode(unsigned char byte);

// The UTF-8 form of CP437 byte `byte`: one byte for 0-127, two or three above.
std::string_view cp437ToUtf8(unsigned char byte);

void appendCp437AsUtf8(std::string_view text, std::string* out);

}  // namespace korvane

#endif  // KORVANE_PLATFORM_TERMINAL_CP437_H_
