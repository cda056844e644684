// Where a listing's text ends: at its first Ctrl-Z, as DOS text files end. The bytes
// from that Ctrl-Z on are no part of the text, but they are the listing's all the same:
// the merge puts the new entries where the text ends and keeps those bytes after them
// as they were, and COPY, joining text, stops reading a file there. The merge, the
// rebuild of the listing, COPY and the test doubles all find the end here.
#ifndef KORVANE_PLATFORM_VOCABULARY_LISTING_TEXT_H_
#define KORVANE_PLATFORM_VOCABULARY_LISTING_TEXT_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace korvane {

inline constexpr char kCtrlZ = 26;

// How many of `bytes` come before the first Ctrl-Z: all of them when none is there.
// Read in pieces, the text ends in the first piece whose textEnd is short of its size.
std::size_t textEnd(std::string_view bytes);

// The listing with the entries added: its text, the entries, then its bytes from the
// first Ctrl-Z on.
std::string listingWithEntries(std::string_view listing, std::string_view entries);

}  // namespace korvane

#endif  // KORVANE_PLATFORM_VOCABULARY_LISTING_TEXT_H_
