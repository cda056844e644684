// parseDirLine cuts one line of the captured DIR output into a DirEntry: an archive
// (one of the seven extensions) with a blank-free NAME.EXT that the listing does not
// name yet, with its size and date columns for the shell's layout. Every other line is
// rejected (no value); nothing here fails or prints. parseDirRecord gives the same for
// a record of the built-in DIR without its line being made.
#ifndef KORVANE_LISTING_DIR_LINE_H_
#define KORVANE_LISTING_DIR_LINE_H_

#include <optional>
#include <string>
#include <string_view>

#include "run/context/directory_lines.h"

namespace korvane {

struct ArchiveFacts;
class DirectoryRecords;
class NameIndex;
struct ShellDialect;

// The size and date fields the built-in DIR would show for the archive file that was
// read: the entry describes the file whose description it carries, also when another
// file took the name after the directory was listed.
void takeFieldsOfFileRead(const ArchiveFacts& read, DirEntry* entry);

std::optional<DirEntry> parseDirLine(std::string_view line, const ShellDialect& dialect,
                                     const NameIndex& index);

// What parseDirLine gives for the line of record `at`, but with the size and date
// fields left empty (takeFieldsOfLine fills them from the line when they are needed).
// Only the name and the kind are looked at in the plain layout, which the built-in DIR
// writes; in another the line is made and parsed.
std::optional<DirEntry> parseDirRecord(DirectoryRecords& records, std::size_t at,
                                       const ShellDialect& dialect,
                                       const NameIndex& index);

// The size and date fields of `line` as parseDirLine cuts them.
void takeFieldsOfLine(std::string_view line, const ShellDialect& dialect,
                      DirEntry* entry);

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
