// The conference file: PCBoard's binary CNAMES.@@@ (a 2-byte record length, then one
// record per conference from conference 0, the Main Board) or the older text CNAMES
// (33 lines per conference). Only the fields that name file areas are kept. A file
// that cannot be read as either fails as a whole (a record length below 548 or beyond
// the file); a trailing partial record is not read, and `tailProblem` says so: the
// areas of the whole records are still there.
#ifndef KORVANE_AREAS_CONFIG_CONFERENCE_FILE_H_
#define KORVANE_AREAS_CONFIG_CONFERENCE_FILE_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/status.h"

namespace korvane {

// One text field of a conference.
struct ConferenceField {
  std::string text;
  // False when a binary field held no NUL: its text filled the field, and PCBoard's
  // own fields hold one character less, so the path was cut.
  bool fits = true;
  std::string where;  // "CNAMES.@@@: record 3 (byte offset 1658), PubUpldLoc"
};

struct Conference {
  std::size_t number = 0;
  ConferenceField name;            // empty: the conference is not used
  ConferenceField publicListing;   // UpldDir
  ConferenceField publicDir;       // PubUpldLoc
  ConferenceField privateListing;  // PrivDir
  ConferenceField privateDir;      // PrvUpldLoc
  ConferenceField dirList;         // DirNameLoc
};

struct ConferenceFile {
  std::vector<Conference> conferences;  // in file order, from conference 0
  std::string tailProblem;              // set when bytes after the last whole record
};

inline constexpr std::size_t kConferenceRecordLength = 548;
inline constexpr std::size_t kConferenceTextLines = 33;

// Reads the binary CNAMES.@@@.
Status readConferenceRecords(std::string_view bytes, std::string_view path,
                             ConferenceFile* file);
// Reads the older text CNAMES.
Status readConferenceText(std::string_view bytes, std::string_view path,
                          ConferenceFile* file);

}  // namespace korvane

#endif  // KORVANE_AREAS_CONFIG_CONFERENCE_FILE_H_
