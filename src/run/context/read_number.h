// readNumber reads the number at the start of a text the way the DOS BASIC of the
// program's day did: a decimal number with sign, point and exponent (E or D), or a
// whole number in hexadecimal (&H) or octal (&O or &). A text that does not begin with
// a number reads as 0; reading stops at the first character that does not fit.
#ifndef KORVANE_RUN_CONTEXT_READ_NUMBER_H_
#define KORVANE_RUN_CONTEXT_READ_NUMBER_H_

#include <string_view>

namespace korvane {

double readNumber(std::string_view text);

}  // namespace korvane

#endif  // KORVANE_RUN_CONTEXT_READ_NUMBER_H_
