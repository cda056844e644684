#include "run/context/read_number.h"

#include <cstdlib>
#include <string>

namespace korvane {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

int digitValue(char c) {
  if (isDigit(c)) return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return 99;
}

// The digits after "&H", "&O" or "&" in the given base.
double readWholeNumber(std::string_view digits, int base) {
  double value = 0;
  for (char c : digits) {
    int d = digitValue(c);
    if (d >= base) break;
    value = value * base + d;
  }
  return value;
}

// The length of the longest leading decimal number: sign, digits with at most one
// point, and an exponent that counts only when digits follow its letter.
std::size_t decimalLength(std::string_view text) {
  std::size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  bool digits = false, point = false;
  for (; i < text.size(); ++i) {
    if (isDigit(text[i])) {
      digits = true;
    } else if (text[i] == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  if (!digits) return 0;
  if (i < text.size() &&
      std::string_view("EeDd").find(text[i]) != std::string_view::npos) {
    std::size_t j = i + 1;
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
    if (j < text.size() && isDigit(text[j])) {
      while (j < text.size() && isDigit(text[j])) ++j;
      return j;
    }
  }
  return i;
}

}  // namespace

double readNumber(std::string_view text) {
  if (!text.empty() && text[0] == '&') {
    std::string_view rest = text.substr(1);
    if (!rest.empty() && (rest[0] == 'H' || rest[0] == 'h')) {
      return readWholeNumber(rest.substr(1), 16);
    }
    if (!rest.empty() && (rest[0] == 'O' || rest[0] == 'o')) rest.remove_prefix(1);
    return readWholeNumber(rest, 8);
  }
  std::size_t length = decimalLength(text);
  if (length == 0) return 0;
  std::string number(text.substr(0, length));
  for (char& c : number) {
    if (c == 'D' || c == 'd') c = 'E';
  }
  // An exponent too large for a double gives an infinity: still just a large number.
  return std::strtod(number.c_str(), nullptr);
}

}  // namespace korvane
