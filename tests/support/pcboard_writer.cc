/*
 * Builds each configuration file as one in-memory string and returns it; writing it to disk is
 * left to the caller. The two binary formats start from a record already at full length and
 * overwrite fields at fixed offsets, while the two text formats are put together line by line. No
 * state is kept between calls.
 */
#include "support/pcboard_writer.h"

#include <algorithm>

#include "support/little_endian.h"

namespace korvane {
namespace {

// `text` at `offset` of `record`, at most `size` bytes; the rest of the field stays as
// it is (NULs in a fresh record).
void putField(std::string* record, std::size_t offset, std::size_t size,
              const std::string& text) {
  // Replaces exactly as many bytes as it inserts, so the record never changes length and later
  // offsets stay valid: a 20-character name in a 14-byte field overwrites 14 bytes with its first
  // 14.
  record->replace(offset, std::min(size, text.size()), text, 0, size);
}

std::string conferenceRecord(const ConferenceSpec& c) {
  std::string record(548, '\0');
  putField(&record, 0, 14, c.name);
  record[14] = 1;                              // PublicConf
  putField(&record, 27, 32, "C:\\PCB\\MSGS");  // MsgFile, a field nobody here reads
  record[155] = 1;                             // PubUpldSort
  putField(&record, 156, 29, c.publicListing);
  putField(&record, 185, 26, c.publicDir);
  record[211] = 1;  // PrvUpldSort
  putField(&record, 212, 29, c.privateListing);
  putField(&record, 241, 26, c.privateDir);
  putField(&record, 453, 29, "C:\\PCB\\DIRMENU");  // DirMenu, just before DirNameLoc
  // Fills bytes 482 to 514 at most; a value of 33 characters or more runs straight into the path
  // at 515 with no NUL between.
  putField(&record, 482, 33, c.dirList);
  putField(&record, 515, 33, "C:\\PCB\\DLPATH.LST");  // PthNameLoc, just after it
  return record;
}

}  // namespace

std::string pcboardDat(const PcboardDatSpec& spec) {
  std::string text;
  // A count below 198 leaves out the later fields too: with 100 lines only the conference file is
  // written.
  for (std::size_t line = 1; line <= spec.lines; ++line) {
    if (line == 1) {
      text += "*** PCBoard Version 14.5 & 15.0 data file ***";
    } else if (line == 31) {
      text += spec.conferenceFile;
    } else if (line == 108) {
      text += spec.highestConference;
    } else if (line == 198) {
      text += spec.maxLines;
    } else {
      text += std::to_string(line);
    }
    text += "\r\n";
  }
  return text;
}

std::string conferenceRecords(const std::vector<ConferenceSpec>& conferences,
                              std::size_t recordLength) {
  std::string file;
  putLittle16(&file, static_cast<std::uint32_t>(recordLength));
  for (const ConferenceSpec& c : conferences) {
    std::string record = conferenceRecord(c);
    // Pads with NULs above 548; a smaller length would cut off the last fields.
    record.resize(recordLength, '\0');
    file += record;
  }
  return file;
}

std::string conferenceText(const std::vector<ConferenceSpec>& conferences) {
  std::string file;
  for (const ConferenceSpec& c : conferences) {
    std::vector<std::string> lines(33, "0");
    // Indexes are written as the 1-based line number minus one.
    lines[1 - 1] = c.name;
    lines[14 - 1] = lines[17 - 1] = "1";  // PubUpldSort, PrvUpldSort
    lines[15 - 1] = c.publicListing;
    lines[16 - 1] = c.publicDir;
    lines[18 - 1] = c.privateListing;
    lines[19 - 1] = c.privateDir;
    lines[31 - 1] = c.dirList;
    lines[33 - 1] = "C:\\PCB\\DLPATH.LST";
    for (const std::string& line : lines) file += line + "\r\n";
  }
  return file;
}

std::string dirList(const std::vector<DirListSpec>& records) {
  std::string file;
  for (const DirListSpec& r : records) {
    std::string record(96, ' ');
    putField(&record, 0, 30, r.listing);
    putField(&record, 30, 30, r.directory);
    putField(&record, 60, 35, r.description);
    // Stored as a raw byte, so 1 becomes the byte 0x01, not the digit.
    record[95] = static_cast<char>(r.sortType);
    file += record;
  }
  return file;
}

}  // namespace korvane
