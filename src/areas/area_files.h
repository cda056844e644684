// The files of an area's directory and the entries of its listing, as --check and the
// duplicate report look at them: the regular files (a link counts as the file it
// names) with their DOS names and sizes, and each listing line that is an entry (a
// name in the first 13 columns, then a size and a MM-DD-YY date).
#ifndef KORVANE_AREAS_AREA_FILES_H_
#define KORVANE_AREAS_AREA_FILES_H_

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/status.h"

namespace korvane {

struct AreaFile {
  std::string name;   // as on disk
  std::string upper;  // the DOS name it answers to
  std::string host;   // its host path
  std::uint64_t size = 0;
  dev_t device = 0;
  ino_t inode = 0;
};

// The regular files directly in `directory`, sorted by name; fails when it cannot be
// read.
Status readAreaFiles(const std::string& directory, std::vector<AreaFile>* files);

struct ListingEntry {
  std::string name;  // upper-cased, as korvane's name index takes it
  std::uint64_t size = 0;
  std::size_t line = 0;
};

// The entries of a listing's text (up to its first Ctrl-Z).
std::vector<ListingEntry> listingEntries(std::string_view text);

// What --check reports of one area: each entry whose file the directory lacks, each
// whose file has another size; one message each, in listing order.
std::vector<std::string> checkListing(const std::vector<ListingEntry>& entries,
                                      const std::vector<AreaFile>& files);

}  // namespace korvane

#endif  // KORVANE_AREAS_AREA_FILES_H_
