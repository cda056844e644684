#include "listing/dir_line.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <iterator>

#include "listing/dos_text.h"
#include "listing/listing_line.h"
#include "platform/file_system.h"
#include "platform/vocabulary/archiver_table.h"
#include "platform/vocabulary/extraction_outcome.h"
#include "run/context/name_index.h"
#include "run/context/shell_dialect.h"

namespace korvane {
namespace {

// Characters `first` to `last` of a line, counted from 1, as far as the line has them.
struct ColumnRange {
  std::size_t first;
  std::size_t last;
};

struct ColumnLayout {
  // The size is these ranges joined; the Windows 95 layout leaves out the two group
  // separators (columns 19 and 23) so that the digits close up into 8 characters.
  ColumnRange sizeRanges[3];
  std::size_t sizeRangeCount;
  ColumnRange date;
};

enum LayoutIndex { kPlainLayout, kWindows95Layout, k4DosLayout };

// In LayoutIndex order.
constexpr ColumnLayout kColumnLayouts[] = {
    {{{18, 25}}, 1, {28, 35}},                      // plain
    {{{17, 18}, {20, 22}, {24, 26}}, 3, {29, 36}},  // Windows 95
    {{{14, 21}}, 1, {24, 31}},                      // 4DOS
};
static_assert(std::size(kColumnLayouts) == k4DosLayout + 1);

constexpr ColumnRange kDirMarker = {14, 18};
constexpr ColumnRange kWholeName = {1, 12};
constexpr ColumnRange kNamePart = {1, 8};
constexpr ColumnRange kExtensionPart = {10, 12};

std::string_view cut(std::string_view line, ColumnRange range) {
  if (range.first > line.size()) return {};
  return line.substr(range.first - 1, range.last - range.first + 1);
}

// 4DOS columns win over Windows 95 ones when both interpreters were recognised.
const ColumnLayout& layoutFor(const ShellDialect& dialect) {
  if (dialect.is4Dos) return kColumnLayouts[k4DosLayout];
  if (dialect.isWindows95) return kColumnLayouts[kWindows95Layout];
  return kColumnLayouts[kPlainLayout];
}

// The name as DIR prints it: NAME.EXT as a whole, or name and extension in columns of
// their own (NAME     EXT), which gets a dot put in between.
std::string nameOf(std::string_view dirLine) {
  std::string name(trimBlanks(cut(dirLine, kWholeName)));
  if (name.find('.') != std::string::npos) return name;
  name = trimBlanks(cut(dirLine, kNamePart));
  if (name.empty()) return name;
  name += '.';
  name += trimBlanks(cut(dirLine, kExtensionPart));
  return name;
}

void cutSizeAndDate(std::string_view dirLine, const ColumnLayout& layout,
                    DirEntry* entry) {
  entry->sizeField.clear();
  for (std::size_t i = 0; i < layout.sizeRangeCount; ++i) {
    entry->sizeField += cut(dirLine, layout.sizeRanges[i]);
  }
  entry->dateField = cut(dirLine, layout.date);
  // DIR pads a one-digit month or day with a blank; the listing wants "01-05-96".
  std::replace(entry->dateField.begin(), entry->dateField.end(), ' ', '0');
}

// %02d of `value` into `out`, as printf writes it also outside 0-99.
void appendTwoDigits(int value, std::string* out) {
  if (value < 0 || value > 99) {
    char digits[16];
    std::snprintf(digits, sizeof digits, "%02d", value);
    *out += digits;
    return;
  }
  *out += static_cast<char>('0' + value / 10);
  *out += static_cast<char>('0' + value % 10);
}

}  // namespace

void takeFieldsOfFileRead(const ArchiveFacts& read, DirEntry* entry) {
  // DIR right-aligns the size in 12 columns, of which the plain layout takes the last
  // 8: the size padded to 8 with blanks, or the last 8 of its digits.
  const std::string digits = std::to_string(read.size);
  entry->sizeField = digits.size() >= 8 ? digits.substr(digits.size() - 8)
                                        : std::string(8 - digits.size(), ' ') + digits;
  std::time_t modified = static_cast<std::time_t>(read.modified);
  std::tm local{};
  if (::localtime_r(&modified, &local) == nullptr) {
    entry->dateField = "00-00-00";
    return;
  }
  entry->dateField.clear();
  appendTwoDigits(local.tm_mon + 1, &entry->dateField);
  entry->dateField += '-';
  appendTwoDigits(local.tm_mday, &entry->dateField);
  entry->dateField += '-';
  appendTwoDigits(local.tm_year % 100, &entry->dateField);
}

namespace {

bool isSize(std::string_view field) {
  field = trimBlanks(field);
  return !field.empty() && std::all_of(field.begin(), field.end(), [](char c) {
    return (c >= '0' && c <= '9') || c == ',' || c == '.';
  });
}

// Splitting at the first dot and trimming both halves turns "NAME .EXT" into NAME.EXT.
struct NameParts {
  std::string_view stem;
  std::string_view extension;  // empty without a dot
};
NameParts splitAtFirstDot(std::string_view name) {
  const std::size_t dot = name.find('.');
  return {trimTrailingBlanks(name.substr(0, dot)),
          dot == std::string_view::npos ? std::string_view()
                                        : trimTrailingBlanks(name.substr(dot + 1))};
}

}  // namespace

RejectedFile whatLineShows(std::string_view line, const ShellDialect& dialect,
                           const NameIndex& index) {
  const std::string dirLine = upperCased(trimBlanks(line));
  DirEntry fields;
  cutSizeAndDate(dirLine, layoutFor(dialect), &fields);
  const bool folder = cut(dirLine, kDirMarker) == "<DIR>";
  // DIR's date, MM-DD-YY with blanks turned into "0", is what tells an entry line from
  // the heading and the summary.
  if (!isDateField(fields.dateField) || !(folder || isSize(fields.sizeField))) return {};
  std::string name = nameOf(dirLine);
  while (!name.empty() && (name.back() == '.' || name.back() == ' ')) name.pop_back();
  if (name.empty() || name == "." || name == "..") return {};
  if (folder) return {RejectedLine::kFolder, name};
  const NameParts parts = splitAtFirstDot(name);
  const std::string fileName = parts.extension.empty() ? std::string(parts.stem)
                                                       : std::string(parts.stem) + "." +
                                                             std::string(parts.extension);
  if (archiverFor(parts.extension) != nullptr && index.isListed(fileName)) {
    return {RejectedLine::kListed, fileName};
  }
  return {RejectedLine::kNotAnArchive, fileName};
}

void takeFieldsOfLine(std::string_view line, const ShellDialect& dialect,
                      DirEntry* entry) {
  cutSizeAndDate(upperCased(trimBlanks(line)), layoutFor(dialect), entry);
}

std::optional<DirEntry> parseDirRecord(DirectoryRecords& records, std::size_t at,
                                       const ShellDialect& dialect,
                                       const NameIndex& index) {
  if (&layoutFor(dialect) != &kColumnLayouts[kPlainLayout]) {
    std::optional<DirEntry> entry = parseDirLine(records.line(at), dialect, index);
    if (entry) entry->sizeField = entry->dateField = "";
    return entry;
  }
  // The line would show "<DIR>" for a folder ("." and ".." among them); for a file,
  // its DOS name as NAME and EXT in their columns, which the parser puts together
  // again, and a name without extension as NAME. which no archiver takes.
  const DirectoryRecord& record = records.record(at);
  if (record.isFolder()) return std::nullopt;
  const std::string_view name = record.dosName();
  const std::size_t dot = name.find('.');
  if (dot == std::string_view::npos) return std::nullopt;
  const std::string_view extension = name.substr(dot + 1);
  if (archiverFor(extension) == nullptr || index.isListed(name)) return std::nullopt;
  DirEntry entry;
  entry.fileName = name;
  entry.extension = extension;
  return entry;
}

std::optional<DirEntry> parseDirLine(std::string_view line, const ShellDialect& dialect,
                                     const NameIndex& index) {
  const std::string dirLine = upperCased(trimBlanks(line));
  if (cut(dirLine, kDirMarker) == "<DIR>") return std::nullopt;
  const std::string name = nameOf(dirLine);
  if (name.empty()) return std::nullopt;

  DirEntry entry;
  cutSizeAndDate(dirLine, layoutFor(dialect), &entry);

  const NameParts parts = splitAtFirstDot(name);
  if (parts.stem.empty()) return std::nullopt;  // "." and ".."
  entry.extension = parts.extension;
  if (archiverFor(entry.extension) == nullptr) return std::nullopt;

  entry.fileName = std::string(parts.stem) + "." + entry.extension;
  if (entry.fileName.find(' ') != std::string::npos) return std::nullopt;
  if (index.isListed(entry.fileName)) return std::nullopt;
  return entry;
}

}  // namespace korvane
