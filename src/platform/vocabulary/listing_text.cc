/*
 * Finds where a listing's text ends and splices new entries in at that point.
 */
#include "platform/vocabulary/listing_text.h"

namespace korvane {

std::size_t textEnd(std::string_view bytes) {
  std::size_t at = bytes.find(kCtrlZ);
  return at == std::string_view::npos ? bytes.size() : at;
}

std::string listingWithEntries(std::string_view listing, std::string_view entries) {
  const std::size_t end = textEnd(listing);
  std::string merged;
  merged.reserve(listing.size() + entries.size());
  merged.append(listing.substr(0, end));
  merged.append(entries);
  // For "AB", Ctrl-Z, "C" and entries "X" the result is "ABX", Ctrl-Z, "C"; without a Ctrl-Z this
  // piece is empty.
  merged.append(listing.substr(end));
  return merged;
}

}  // namespace korvane
