// Letter case as DOS sees it: a to z are the capitals A to Z, and no other byte has a
// case, whatever the locale says (code page 437 letters above 127 stay as they are).
#ifndef KORVANE_PLATFORM_BASE_DOS_CASE_H_
#define KORVANE_PLATFORM_BASE_DOS_CASE_H_

#include <algorithm>
#include <string>
#include <string_view>

namespace korvane {

inline char dosUpper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// `text` with a to z turned into capitals, nothing else changed.
inline std::string dosUpper(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) c = dosUpper(c);
  return upper;
}

// Whether `a` and `b` differ at most in the case of a to z.
inline bool sameIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(),
                    [](char x, char y) { return dosUpper(x) == dosUpper(y); });
}

}  // namespace korvane

#endif  // KORVANE_PLATFORM_BASE_DOS_CASE_H_
