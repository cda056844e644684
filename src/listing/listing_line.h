// The two sides of the PCBoard listing's line layout: which name, if any, a line of an
// existing listing carries (its first 13 columns), and the exact text of the entry and
// continuation lines that new entries are written as. Nothing here can fail.
#ifndef KORVANE_LISTING_LISTING_LINE_H_
#define KORVANE_LISTING_LISTING_LINE_H_

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace korvane {

// Width of the name field; the size field of an entry line starts in the column after it.
inline constexpr std::size_t kNameFieldWidth = 13;
// Blanks before the "| " of a continuation line, so that its text stands in column 34.
inline constexpr std::size_t kContinuationIndent = 31;

// The name in the first 13 columns of `line`, upper-cased (a to z only) and without
// trailing blanks; leading blanks stay. None when that is empty, begins with "%" or
// holds a "\" or a "|".
std::optional<std::string> listingNameOf(std::string_view line);

// Whether `field` is a date as the listing and DIR write it: MM-DD-YY, eight characters
// of digits with a "-" third and sixth.
bool isDateField(std::string_view field);

// fileName padded with blanks to 13 columns, sizeField, "  ", dateField, "  ", text; no
// line end. The size and date fields are written as given, so a short one moves the rest
// of the line left. A name of 13 or more characters still gets one blank after it.
std::string formatEntryLine(std::string_view fileName, std::string_view sizeField,
                            std::string_view dateField, std::string_view text);

// 31 blanks, "| " and text; no line end.
std::string formatContinuationLine(std::string_view text);

// The same lines put at the end of `*line`, for an entry built in one piece.
void appendEntryLine(std::string* line, std::string_view fileName,
                     std::string_view sizeField, std::string_view dateField,
                     std::string_view text);
void appendContinuationLine(std::string* line, std::string_view text);

}  // namespace korvane

#endif  // KORVANE_LISTING_LISTING_LINE_H_
