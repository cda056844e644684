// cleanDescription turns the bytes of a description file into the text callers should
// read, before its lines are cut and counted: a SAUCE record is cut off, ANSI escape
// sequences go whole (cursor-forward ones become blanks), and a text saved as UTF-8
// comes back in code page 437. It is a pure function over the bytes and never fails:
// what it does not recognise stays as it is, for the line rules to deal with.
#ifndef KORVANE_IMPORT_DESCRIPTION_TEXT_H_
#define KORVANE_IMPORT_DESCRIPTION_TEXT_H_

#include <string>
#include <string_view>

namespace korvane {

std::string cleanDescription(std::string_view bytes);

// The same text without a copy where the cleaning changes nothing: a view of `bytes`,
// or of `*buffer` (which must not hold `bytes`) where it wrote the text there. The view
// lasts while both do, unchanged.
std::string_view cleanDescription(std::string_view bytes, std::string* buffer);

}  // namespace korvane

#endif  // KORVANE_IMPORT_DESCRIPTION_TEXT_H_
