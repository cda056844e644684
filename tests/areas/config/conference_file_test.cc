/*
 * Checks the two forms of the conference file, the binary records of CNAMES.@@@ and the text of
 * CNAMES, against the same expected summary. The helpers records and text each run one reader and
 * pass its status and result to summary, which flattens them into a string. Most input comes from
 * the writer in support/pcboard_writer.h; one record spelled out in hex anchors that writer to the
 * layout. The rest covers cut fields, the position named for a field, refused files and incomplete
 * tails.
 */
#include "areas/config/conference_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "areas/config/hex_dump.h"
#include "support/pcboard_writer.h"

namespace korvane {
namespace {

// The mark makes a cut field differ from one whose text merely has the same length.
std::string fieldText(const ConferenceField& field) {
  return field.fits ? field.text : field.text + "(cut)";
}

// Each conference as "number:name|UpldDir|PubUpldLoc|PrivDir|PrvUpldLoc|DirNameLoc",
// then the tail problem when there is one; or the failure's message.
std::string summary(const Status& s, const ConferenceFile& file) {
  if (!s.ok()) return s.message();
  std::string out;
  for (const Conference& c : file.conferences) {
    out += std::to_string(c.number) + ":" + fieldText(c.name) + "|" +
           fieldText(c.publicListing) + "|" + fieldText(c.publicDir) + "|" +
           fieldText(c.privateListing) + "|" + fieldText(c.privateDir) + "|" +
           fieldText(c.dirList) + "\n";
  }
  // tailProblem is empty when the file ends on a whole conference; otherwise it follows the
  // conferences that were read, without a line end.
  return out + file.tailProblem;
}

std::string records(const std::string& bytes) {
  ConferenceFile file;
  Status s = readConferenceRecords(bytes, "CNAMES.@@@", &file);
  return summary(s, file);
}

std::string text(const std::string& bytes) {
  ConferenceFile file;
  Status s = readConferenceText(bytes, "CNAMES", &file);
  return summary(s, file);
}

// One conference with every field set, one with none and one with only a name and a DIR.LST, so a
// field read from a neighbour's place would show.
const std::vector<ConferenceSpec> kThree = {
    {"MAIN", "C:\\PCB\\MAIN\\UPL", "C:\\UPL\\", "C:\\PCB\\MAIN\\PRV", "C:\\PRV\\",
     "C:\\PCB\\MAIN\\DIR.LST"},
    {"", "", "", "", "", ""},
    {"GAMES", "", "", "", "", "%PCB%\\GAMES\\DIR.LST"},
};
// Both forms must give this text, since neither the record length nor the line layout is part of
// the result. The empty conference keeps its number 1.
const std::string kThreeRead =
    "0:MAIN|C:\\PCB\\MAIN\\UPL|C:\\UPL\\|C:\\PCB\\MAIN\\PRV|C:\\PRV\\|"
    "C:\\PCB\\MAIN\\DIR.LST\n"
    "1:|||||\n"
    "2:GAMES|||||%PCB%\\GAMES\\DIR.LST\n";

// One record as PCBoard's layout places its fields, spelled out byte by byte: the
// 2-byte record length 548 (24 02), then the Main Board with Name "MAIN BOARD",
// PublicConf 1, MsgFile, PubUpldSort 2, UpldDir at record byte 156 (file byte 0x9e),
// PubUpldLoc at 185 (0xbb), PrvUpldSort 1, PrivDir at 212 (0xd6), PrvUpldLoc at 241
// (0xf3), DirNameLoc at 482 (0x1e4) and PthNameLoc at 515 (0x205).
TEST(ConferenceRecordsTest, ReadsARecordSpelledOutInHex) {
  const std::string bytes = fromHexDump({
      "0000: 24 02 4d 41 49 4e 20 42 4f 41 52 44 00 00 00 00",
      "0010: 01 00 00 01 00 00 00 00 00 00 00 00 00 43 3a 5c",
      "0020: 50 43 42 5c 4d 41 49 4e 5c 4d 53 47 53 00 00 00",
      "0030: 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00",
      "0040: 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00",
      "0050: 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00",
      "0060: 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00",
      "0070: 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00",
      "0080: 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00",
      "0090: 00 00 00 00 00 00 00 00 00 00 00 00 00 02 43 3a",
      "00a0: 5c 50 43 42 5c 4d 41 49 4e 5c 55 50 4c 4f 41 44",
      "00b0: 00 00 00 00 00 00 00 00 00 00 00 43 3a 5c 55 50",
      "00c0: 4c 4f 41 44 53 5c 00 00 00 00 00 00 00 00 00 00",
      "00d0: 00 00 00 00 00 01 43 3a 5c 50 43 42 5c 4d 41 49",
      "00e0: 4e 5c 50 52 49 56 00 00 00 00 00 00 00 00 00 00",
      "00f0: 00 00 00 43 3a 5c 50 52 49 56 55 50 4c 5c 00 00",
      "0100: 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00",
      "0110: 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00",
      "0120: 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00",
      "0130: 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00",
      "0140: 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00",
      "0150: 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00",
      "0160: 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00",
      "0170: 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00",
      "0180: 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00",
      "0190: 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00",
      "01a0: 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00",
      "01b0: 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00",
      "01c0: 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00",
      "01d0: 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00",
      "01e0: 00 00 00 00 43 3a 5c 50 43 42 5c 4d 41 49 4e 5c",
      "01f0: 44 49 52 2e 4c 53 54 00 00 00 00 00 00 00 00 00",
      "0200: 00 00 00 00 00 43 3a 5c 50 43 42 5c 4d 41 49 4e",
      "0210: 5c 44 4c 50 41 54 48 2e 4c 53 54 00 00 00 00 00",
      "0220: 00 00 00 00 00 00",
  });
  // The last row starts at 0x220 and holds 6 bytes, which makes 0x226 = 550. A row lost or
  // mistyped in the dump stops the test here, before it can look like a fault of the reader.
  ASSERT_EQ(bytes.size(), 2u + 548u);
  EXPECT_EQ(records(bytes),
            "0:MAIN BOARD|C:\\PCB\\MAIN\\UPLOAD|C:\\UPLOADS\\|C:\\PCB\\MAIN\\PRIV|"
            "C:\\PRIVUPL\\|C:\\PCB\\MAIN\\DIR.LST\n");
  // The writer of the other tests lays the same record out alike.
  ConferenceSpec same = {"MAIN BOARD",    "C:\\PCB\\MAIN\\UPLOAD",
                         "C:\\UPLOADS\\", "C:\\PCB\\MAIN\\PRIV",
                         "C:\\PRIVUPL\\", "C:\\PCB\\MAIN\\DIR.LST"};
  // What is compared is the reading of both, not their bytes: the dump also sets fields such as
  // MsgFile and PthNameLoc, which the summary does not show.
  EXPECT_EQ(records(conferenceRecords({same})), records(bytes));
}

TEST(ConferenceRecordsTest, ReadsEveryWholeRecordOfAnyLengthFrom548) {
  EXPECT_EQ(records(conferenceRecords(kThree)), kThreeRead);
  // A longer record: the fields come from its first 548 bytes, the stride is its length.
  EXPECT_EQ(records(conferenceRecords(kThree, 600)), kThreeRead);
  // Without any record the reader fails at the record length instead of giving an empty list. The
  // 29 characters compared end just after "th", so the rest of the message is left open.
  EXPECT_EQ(records(conferenceRecords({})).substr(0, 29),
            "CNAMES.@@@: byte offset 0: th");
  // A field that fills its size without a NUL was cut.
  std::vector<ConferenceSpec> full = {
      {"FOURTEEN CHARS", "", std::string(26, 'D'), "", "", std::string(32, 'L')}};
  // Name has 14 bytes and PubUpldLoc 26 (record bytes 185 to 210), so both are filled to the end
  // and marked. DirNameLoc has 33 (482 to 514): 32 letters leave room for the NUL, and it is not
  // cut.
  EXPECT_EQ(records(conferenceRecords(full)), "0:FOURTEEN CHARS(cut)||" +
                                                  std::string(26, 'D') + "(cut)|||" +
                                                  std::string(32, 'L') + "\n");
}

TEST(ConferenceRecordsTest, NamesWhereEachFieldStands) {
  ConferenceFile file;
  ASSERT_TRUE(
      readConferenceRecords(conferenceRecords(kThree), "C:\\PCB\\CNAMES.@@@", &file)
          .ok());
  // An ASSERT, because conferences[2] is indexed next.
  ASSERT_EQ(file.conferences.size(), 3u);
  // Records count from 0 and start after the 2-byte length, so record 2 stands at 2 + 2 * 548 =
  // 1098. The field's own byte counts from the start of its record, not of the file.
  EXPECT_EQ(file.conferences[2].dirList.where,
            "C:\\PCB\\CNAMES.@@@: record 2 (byte offset 1098), DirNameLoc at byte 482");
  EXPECT_EQ(file.conferences[0].privateDir.where,
            "C:\\PCB\\CNAMES.@@@: record 0 (byte offset 2), PrvUpldLoc at byte 241");
}

TEST(ConferenceRecordsTest, RefusesWhatCannotBeReadAndReportsAPartialRecord) {
  std::string short547 = conferenceRecords(kThree);
  // The length is stored low byte first: 24 02 is 0x0224 = 548, so changing the first byte alone
  // to 0x23 or 0x25 gives 547 or 549.
  short547[0] = 0x23;  // 547
  std::string beyond = conferenceRecords({kThree[0]});
  beyond[0] = 0x25;  // 549, one more than the file holds after the length
  // A bad length refuses the file, while an incomplete last record is only reported after the
  // whole ones. In the last case record 1 has 599 of its 600 bytes, more than the 548 that hold
  // the fields, and is still not read. The two NULs need an explicit size, as a string made from
  // the bare literal would be empty.
  struct Case {
    std::string bytes;
    std::string expected;
  } cases[] = {
      {"", "CNAMES.@@@: 0 bytes, too short for the 2-byte record length"},
      {"\x24", "CNAMES.@@@: 1 bytes, too short for the 2-byte record length"},
      {std::string("\0\0", 2),
       "CNAMES.@@@: byte offset 0: the record length 0 is below 548"},
      {short547, "CNAMES.@@@: byte offset 0: the record length 547 is below 548"},
      {beyond,
       "CNAMES.@@@: byte offset 0: the record length 549 is beyond the file, "
       "which holds 548 bytes after it"},
      {conferenceRecords(kThree) + "tail",
       kThreeRead + "CNAMES.@@@: record 3 (byte offset 1646): the last 4 bytes are not a "
                    "whole record of 548 and are not read"},
      {conferenceRecords(kThree, 600).substr(0, 2 + 600 + 599),
       kThreeRead.substr(0, kThreeRead.find('\n') + 1) +
           "CNAMES.@@@: record 1 (byte offset 602): the last 599 bytes are not a whole "
           "record of 600 and are not read"},
  };
  // On a mismatch the size identifies the case, since the bytes themselves are binary.
  for (const Case& c : cases) EXPECT_EQ(records(c.bytes), c.expected) << c.bytes.size();
}

TEST(ConferenceTextTest, ReadsThirtyThreeLinesPerConference) {
  EXPECT_EQ(text(conferenceText(kThree)), kThreeRead);
  std::string partial = conferenceText(kThree) + "EXTRA\r\nLINES\r\n";
  EXPECT_EQ(text(partial), kThreeRead + "CNAMES: line 100 (byte offset " +
                               std::to_string(conferenceText(kThree).size()) +
                               "): the last 2 lines are not a whole conference of 33 "
                               "lines and are not read");
  // Too few lines for even one conference is a failure, unlike the leftover lines above, which
  // leave the conferences before them readable.
  EXPECT_EQ(text("MAIN\r\n"), "CNAMES: 1 lines, fewer than the 33 of one conference");
  ConferenceFile file;
  ASSERT_TRUE(readConferenceText(conferenceText(kThree), "CNAMES", &file).ok());
  EXPECT_EQ(file.conferences[2].dirList.where.substr(0, 15), "CNAMES: line 97");
}

}  // namespace
}  // namespace korvane
