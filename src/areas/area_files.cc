/*
 * Gathers the two sides of one area, the files in its directory and the entries its listing
 * claims, and compares them. readAreaFiles and listingEntries do not depend on each other;
 * checkListing joins their results on the upper-case DOS name and then compares sizes. Only the
 * directory read can fail: a listing line that does not parse as an entry is skipped without a
 * message.
 */
#include "areas/area_files.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <map>

#include "areas/config/config_text.h"
#include "listing/listing_line.h"
#include "platform/base/dos_case.h"

namespace korvane {
namespace {

// Stops after `most` words, so a description behind them is not split. With `most` at 2, "  1234
// 01-02-95 Text" gives "1234" and "01-02-95". The views point into `text`, which must outlive
// them.
std::vector<std::string_view> blankSeparated(std::string_view text, std::size_t most) {
  std::vector<std::string_view> words;
  std::size_t at = 0;
  while (words.size() < most) {
    at = text.find_first_not_of(' ', at);
    if (at == std::string_view::npos) break;
    std::size_t end = std::min(text.find(' ', at), text.size());
    words.push_back(text.substr(at, end - at));
    at = end;
  }
  return words;
}

}  // namespace

Status readAreaFiles(const std::string& directory, std::vector<AreaFile>* files) {
  files->clear();
  DIR* stream = opendir(directory.c_str());
  if (stream == nullptr) return Status::FromErrno("reading", printable(directory), errno);
  while (const dirent* entry = readdir(stream)) {
    AreaFile file;
    file.name = entry->d_name;
    if (file.name == "." || file.name == "..") continue;
    file.host = directory + "/" + file.name;
    struct stat status;
    // stat follows links, so size, device and inode are those of the target. A dangling link, or a
    // file gone since readdir saw it, drops out instead of failing the directory.
    if (stat(file.host.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) continue;
    file.upper = dosUpper(file.name);
    file.size = static_cast<std::uint64_t>(status.st_size);
    file.device = status.st_dev;
    file.inode = status.st_ino;
    files->push_back(std::move(file));
  }
  closedir(stream);
  // readdir promises no order; sorting makes the "first" file in checkListing the same on each
  // run.
  std::sort(files->begin(), files->end(),
            [](const AreaFile& a, const AreaFile& b) { return a.name < b.name; });
  return Status::Ok();
}

std::vector<ListingEntry> listingEntries(std::string_view text) {
  std::vector<ListingEntry> entries;
  for (const TextLine& line : dosLines(text)) {
    std::optional<std::string> name = listingNameOf(line.text);
    // The length test also keeps the substr below in range, which would throw if it started past
    // the end of the line.
    if (!name || name->find(' ') != std::string::npos ||
        line.text.size() <= kNameFieldWidth) {
      continue;
    }
    std::vector<std::string_view> words =
        blankSeparated(line.text.substr(kNameFieldWidth), 2);
    if (words.size() < 2 || !isDateField(words[1])) continue;
    std::optional<std::uint32_t> size = wholeNumber(words[0], 0xffffffffu);
    if (!size) continue;
    entries.push_back({*name, *size, line.number});
  }
  return entries;
}

std::vector<std::string> checkListing(const std::vector<ListingEntry>& entries,
                                      const std::vector<AreaFile>& files) {
  // The file DOS would pick for a name: the one in upper case, else the first.
  std::map<std::string, const AreaFile*> byName;
  for (const AreaFile& file : files) {
    auto [at, fresh] = byName.emplace(file.upper, &file);
    // emplace leaves an existing entry alone, so of "Readme.txt" and "README.TXT" the second wins
    // whichever comes first.
    if (!fresh && file.name == file.upper) at->second = &file;
  }
  std::vector<std::string> findings;
  for (const ListingEntry& entry : entries) {
    const std::string where = printable(entry.name) + " (line " +
                              std::to_string(entry.line) + " of the listing)";
    auto found = byName.find(entry.name);
    if (found == byName.end()) {
      findings.push_back(where + ": listed, but the directory holds no such file");
    } else if (found->second->size != entry.size) {
      findings.push_back(where + ": the listing gives " + std::to_string(entry.size) +
                         " bytes, the file has " + std::to_string(found->second->size));
    }
  }
  return findings;
}

}  // namespace korvane
