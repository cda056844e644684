/*
 * Reads a conference file in either of two layouts, fixed-length binary records or groups of text
 * lines, into the same ConferenceFile. One table, kFields, says where a field lies in both, so the
 * two readers loop over it and differ in how they cut the input. Conferences are numbered from 0
 * by their position. Too little input for one conference is a failure, while leftover input after
 * the last whole one is noted in tailProblem and the rest is kept.
 */
#include "areas/config/conference_file.h"

#include <utility>

#include "areas/config/config_text.h"

namespace korvane {
namespace {

// Where each kept field stands in a binary record, and in a text conference's lines.
struct FieldPlace {
  // A pointer to member, which lets one loop fill different fields of a Conference.
  ConferenceField Conference::*field;
  const char* name;
  // Counted from the start of the record, not of the file.
  std::size_t offset;
  std::size_t size;
  std::size_t line;  // from 1 within the conference's 33 lines
};

// The furthest field ends at byte 482 + 33 = 515 of a record. A new entry must lie within the
// minimum record length, and its line within the 33 of a text conference.
constexpr FieldPlace kFields[] = {
    {&Conference::name, "Name", 0, 14, 1},
    {&Conference::publicListing, "UpldDir", 156, 29, 15},
    {&Conference::publicDir, "PubUpldLoc", 185, 26, 16},
    {&Conference::privateListing, "PrivDir", 212, 29, 18},
    {&Conference::privateDir, "PrvUpldLoc", 241, 26, 19},
    {&Conference::dirList, "DirNameLoc", 482, 33, 31},
};

// Low byte first: 0x10 0x02 gives 16 + 2 * 256 = 528. The casts to unsigned char keep bytes from
// 0x80 up from turning negative. The caller makes sure that two bytes exist.
std::size_t little16(std::string_view bytes) {
  return static_cast<unsigned char>(bytes[0]) |
         (static_cast<std::size_t>(static_cast<unsigned char>(bytes[1])) << 8);
}

// The caller guarantees that offset + length lies within bytes. The location stored with a field
// lets later messages point at the exact record and byte.
Conference recordAt(std::string_view bytes, std::string_view path, std::size_t number,
                    std::size_t offset, std::size_t length) {
  Conference conference;
  conference.number = number;
  std::string_view record = bytes.substr(offset, length);
  for (const FieldPlace& place : kFields) {
    ConferenceField& field = conference.*place.field;
    field.text = fixedField(record, place.offset, place.size, &field.fits);
    field.where = recordLocation(path, number, offset) + ", " + place.name + " at byte " +
                  std::to_string(place.offset);
  }
  return conference;
}

}  // namespace

Status readConferenceRecords(std::string_view bytes, std::string_view path,
                             ConferenceFile* file) {
  *file = ConferenceFile();
  if (bytes.size() < 2) {
    return Status::Failure(printable(path) + ": " + std::to_string(bytes.size()) +
                           " bytes, too short for the 2-byte record length");
  }
  const std::size_t length = little16(bytes);
  const std::size_t body = bytes.size() - 2;
  // The fields sit at fixed offsets, so a shorter record could not hold them. A longer one is
  // accepted and its extra bytes are passed over. This also rules out a division by 0 below.
  if (length < kConferenceRecordLength) {
    return Status::Failure(printable(path) + ": byte offset 0: the record length " +
                           std::to_string(length) + " is below " +
                           std::to_string(kConferenceRecordLength));
  }
  if (length > body) {
    return Status::Failure(printable(path) + ": byte offset 0: the record length " +
                           std::to_string(length) + " is beyond the file, which holds " +
                           std::to_string(body) + " bytes after it");
  }
  const std::size_t whole = body / length;
  for (std::size_t n = 0; n < whole; ++n) {
    // The 2 skips the length word at the start of the file: with records of 600 bytes, record 2
    // starts at 2 + 2 * 600 = 1202.
    file->conferences.push_back(recordAt(bytes, path, n, 2 + n * length, length));
  }
  // With a body of 1250 bytes and records of 600, two are read and the 50 bytes from offset 1202
  // are reported here.
  if (const std::size_t tail = body % length; tail != 0) {
    file->tailProblem = recordLocation(path, whole, 2 + whole * length) + ": the last " +
                        std::to_string(tail) + " bytes are not a whole record of " +
                        std::to_string(length) + " and are not read";
  }
  return Status::Ok();
}

Status readConferenceText(std::string_view bytes, std::string_view path,
                          ConferenceFile* file) {
  *file = ConferenceFile();
  std::vector<TextLine> lines = dosLines(bytes);
  const std::size_t whole = lines.size() / kConferenceTextLines;
  if (whole == 0) {
    return Status::Failure(printable(path) + ": " + std::to_string(lines.size()) +
                           " lines, fewer than the " +
                           std::to_string(kConferenceTextLines) + " of one conference");
  }
  for (std::size_t n = 0; n < whole; ++n) {
    Conference conference;
    conference.number = n;
    for (const FieldPlace& place : kFields) {
      // Lines in the table count from 1, the vector from 0: UpldDir of conference 1 is at index 1
      // * 33 + 15 - 1 = 47.
      const TextLine& line = lines[n * kConferenceTextLines + place.line - 1];
      ConferenceField& field = conference.*place.field;
      field.text = std::string(trimmed(line.text));
      field.where = lineLocation(path, line.number, line.offset) + ", " + place.name +
                    " of conference " + std::to_string(n);
    }
    file->conferences.push_back(std::move(conference));
  }
  if (const std::size_t tail = lines.size() % kConferenceTextLines; tail != 0) {
    // A nonzero tail means that at least one line follows the last whole conference, so this index
    // exists.
    const TextLine& first = lines[whole * kConferenceTextLines];
    file->tailProblem = lineLocation(path, first.number, first.offset) + ": the last " +
                        std::to_string(tail) + " lines are not a whole conference of " +
                        std::to_string(kConferenceTextLines) + " lines and are not read";
  }
  return Status::Ok();
}

}  // namespace korvane
