// parseDirLine cuts one line of the captured DIR output into a DirEntry: an archive
// (one of the seven extensions) with a blank-free NAME.EXT that the listing does not
// name yet, with its size and date columns for the shell's layout. Every other line is
// rejected (no value); nothing here fails or prints.
#ifndef KORVANE_LISTING_DIR_LINE_H_
#define KORVANE_LISTING_DIR_LINE_H_

#include <optional>
#include <string>
#include <string_view>

namespace korvane {

struct ArchiveFacts;
class NameIndex;
struct ShellDialect;

struct DirEntry {
  std::string fileName;   // NAME.EXT, upper case, 5 to 12 characters, no blank
  std::string extension;  // one of the extensions of the archiver table
  std::string sizeField;  // up to 8 characters, as the line holds them
  std::string dateField;  // up to 8 characters, blanks turned into "0"

  bool operator==(const DirEntry&) const = default;
};

// The size and date fields the built-in DIR would show for the archive file that was
// read: the entry describes the file whose description it carries, also when another
// file took the name after the directory was listed.
void takeFieldsOfFileRead(const ArchiveFacts& read, DirEntry* entry);

std::optional<DirEntry> parseDirLine(std::string_view line, const ShellDialect& dialect,
                                     const NameIndex& index);

// What a line that parseDirLine rejects shows of the area, for the run's report: the
// heading and summary lines of DIR and the "." and ".." entries show no file; an entry
// line (a date in its date columns, and a size or "<DIR>" in its size columns) shows a
// folder, a file that is no archive, or an archive the listing names already.
enum class RejectedLine { kNoFile, kFolder, kNotAnArchive, kListed };
struct RejectedFile {
  RejectedLine kind = RejectedLine::kNoFile;
  std::string fileName;  // NAME.EXT as DIR shows it, upper case; empty for kNoFile
};
RejectedFile whatLineShows(std::string_view line, const ShellDialect& dialect,
                           const NameIndex& index);

}  // namespace korvane

#endif  // KORVANE_LISTING_DIR_LINE_H_
