/*
 * Trims by narrowing the view without a copy, so the result lives only as long as the text behind
 * it; upper-casing returns a string of its own.
 */
#include "listing/dos_text.h"

#include "platform/base/dos_case.h"

namespace korvane {

std::string_view trimTrailingBlanks(std::string_view text) {
  const std::size_t last = text.find_last_not_of(' ');
  return last == std::string_view::npos ? std::string_view() : text.substr(0, last + 1);
}

std::string_view trimLeadingBlanks(std::string_view text) {
  const std::size_t first = text.find_first_not_of(' ');
  // Text of blanks only gives npos, on which substr would throw.
  return first == std::string_view::npos ? std::string_view() : text.substr(first);
}

std::string_view trimBlanks(std::string_view text) {
  return trimLeadingBlanks(trimTrailingBlanks(text));
}

std::string upperCased(std::string_view text) {
  // std::toupper would follow the locale and could touch bytes above 127.
  return dosUpper(text);
}

}  // namespace korvane
