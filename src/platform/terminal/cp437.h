// The console's side of code page 437: this unit writes CP437 text as UTF-8 for a
// UTF-8 terminal, from the one table in platform/code_page_437.h. Every byte has a
// UTF-8 form, so nothing here fails.
#ifndef KORVANE_PLATFORM_TERMINAL_CP437_H_
#define KORVANE_PLATFORM_TERMINAL_CP437_H_

#include <string>
#include <string_view>

#include "platform/code_page_437.h"

namespace korvane {

// The UTF-8 form of CP437 byte `byte`: one byte for 0-127, two or three above.
std::string_view cp437ToUtf8(unsigned char byte);

void appendCp437AsUtf8(std::string_view text, std::string* out);

}  // namespace korvane

#endif  // KORVANE_PLATFORM_TERMINAL_CP437_H_
