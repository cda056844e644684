// Writes the configuration files of a PCBoard system for the tests: PCBOARD.DAT, the
// binary CNAMES.@@@, the older text CNAMES and DIR.LST, each laid out as PCBoard
// documents them (lines end in CR LF, integers are little-endian, text fields are
// NUL-padded). Nothing here checks what it is given: a test can write a field that is
// too long on purpose, and the field is then cut to its size without a NUL.
#ifndef KORVANE_TESTS_SUPPORT_PCBOARD_WRITER_H_
#define KORVANE_TESTS_SUPPORT_PCBOARD_WRITER_H_

#include <cstddef>
#include <string>
#include <vector>

namespace korvane {

struct PcboardDatSpec {
  std::string conferenceFile = "CNAMES";  // line 31
  std::string highestConference = "0";    // line 108
  std::string maxLines = "10";            // line 198
  std::size_t lines = 266;                // as PCBoard 15.0 writes it
};

// The text of PCBOARD.DAT: the identification line, the three fields in their lines,
// and a placeholder of its own number in every other line.
std::string pcboardDat(const PcboardDatSpec& spec);

struct ConferenceSpec {
  std::string name;
  std::string publicListing;   // UpldDir
  std::string publicDir;       // PubUpldLoc
  std::string privateListing;  // PrivDir
  std::string privateDir;      // PrvUpldLoc
  std::string dirList;         // DirNameLoc
};

// CNAMES.@@@: the record length, then one record per conference, each `recordLength`
// bytes (548 and more) with the 548 bytes of the layout first and zeros after.
std::string conferenceRecords(const std::vector<ConferenceSpec>& conferences,
                              std::size_t recordLength = 548);
// The text CNAMES: 33 lines per conference.
std::string conferenceText(const std::vector<ConferenceSpec>& conferences);

struct DirListSpec {
  std::string listing;    // DirPath
  std::string directory;  // DskPath
  std::string description;
  int sortType = 1;
};

// DIR.LST: 96-byte records, the fields padded with blanks as PCBoard's editor does.
std::string dirList(const std::vector<DirListSpec>& records);

}  // namespace korvane

#endif  // KORVANE_TESTS_SUPPORT_PCBOARD_WRITER_H_
