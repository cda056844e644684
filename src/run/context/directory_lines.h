// The lines of the captured directory as the main loop takes them: an archive entry
// parsed from a line (DirEntry), and the lines read ahead of the loop's pass, each
// parsed once, which the look-ahead announces and the pass then takes in order. A line
// is text when channel 1 holds FILELIST.TMP as text, or a record of the built-in DIR
// when it holds the records behind that text.
#ifndef KORVANE_RUN_CONTEXT_DIRECTORY_LINES_H_
#define KORVANE_RUN_CONTEXT_DIRECTORY_LINES_H_

#include <cstddef>
#include <optional>
#include <string>

namespace korvane {

struct DirEntry {
  std::string fileName;   // NAME.EXT, upper case, 5 to 12 characters, no blank
  std::string extension;  // one of the extensions of the archiver table
  // Up to 8 characters each, as the line holds them, the date's blanks turned into
  // "0". From a record they stay empty until something needs them: the entry's fields
  // are those of the file read whenever one was.
  std::string sizeField;
  std::string dateField;

  bool operator==(const DirEntry&) const = default;
};

struct LineAhead {
  std::optional<DirEntry> entry;  // the archive to import the line shows, if any
  std::string text;               // the line, when channel 1 holds text
  std::size_t record = 0;         // its record, when channel 1 holds records
};

}  // namespace korvane

#endif  // KORVANE_RUN_CONTEXT_DIRECTORY_LINES_H_
