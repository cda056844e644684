// The two text operations that every reader of DOS text in the program shares: trimming,
// which removes only the blank (32), and upper-casing, which changes only a to z. Both
// leave every other byte of code page 437 alone (tabs, accented letters) and cannot fail.
#ifndef KORVANE_LISTING_DOS_TEXT_H_
#define KORVANE_LISTING_DOS_TEXT_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace korvane {

std::string_view trimTrailingBlanks(std::string_view text);
std::string_view trimLeadingBlanks(std::string_view text);
std::string_view trimBlanks(std::string_view text);

// A copy of `text` with a to z turned into A to Z, whatever the locale says.
std::string upperCased(std::string_view text);

// Where the first control byte (below 32) of `text` stands at or after `from`; the
// text's size when none does. Looked for eight bytes at a time.
std::size_t findControlByte(std::string_view text, std::size_t from = 0);
// Where the first byte above 127 stands at or after `from`; the text's size when none
// does.
std::size_t findHighByte(std::string_view text, std::size_t from = 0);

}  // namespace korvane

#endif  // KORVANE_LISTING_DOS_TEXT_H_
