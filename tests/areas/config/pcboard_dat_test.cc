#include "areas/config/pcboard_dat.h"

#include <gtest/gtest.h>

#include <string>

#include "support/pcboard_writer.h"

namespace korvane {
namespace {

// "conference file|highest|max lines (or -)", or the failure's message.
std::string readBack(const std::string& text) {
  PcboardDat dat;
  Status s = readPcboardDat(text, "PCBOARD.DAT", &dat);
  if (!s.ok()) return s.message();
  return dat.conferenceFile + "|" + std::to_string(dat.highestConference) + "|" +
         (dat.maxLines ? std::to_string(*dat.maxLines) : "-");
}

// lines is how many lines the writer puts out; a small value drops the later settings whatever the
// other arguments say, as with 150, where the "10" never reaches the file.
PcboardDatSpec spec(std::string conferenceFile, std::string highest, std::string maxLines,
                    std::size_t lines = 266) {
  PcboardDatSpec s;
  s.conferenceFile = std::move(conferenceFile);
  s.highestConference = std::move(highest);
  s.maxLines = std::move(maxLines);
  s.lines = lines;
  return s;
}

TEST(PcboardDatTest, ReadsTheThreeLinesOfEachVersion) {
  // 65534 is the highest conference number accepted; the failures below try 65535.
  struct Case {
    PcboardDatSpec spec;
    std::string expected;
  } cases[] = {
      {spec("C:\\PCB\\CNAMES", "2", "10"), "C:\\PCB\\CNAMES|2|10"},
      {spec("CNAMES", "0", "24", 198), "CNAMES|0|24"},                      // 14.5
      {spec("C:\\PCB\\CNAMES", "12", "99", 320), "C:\\PCB\\CNAMES|12|99"},  // later 15.x
      {spec("C:\\PCB\\CNAMES", "3", "10", 150), "C:\\PCB\\CNAMES|3|-"},  // 14.0 to 14.2
      // Blanks around a field are not part of it.
      {spec("  C:\\PCB\\CNAMES  ", " 7 ", "\t5"), "C:\\PCB\\CNAMES|7|5"},
      {spec("C:\\PCB\\CNAMES", "65534", "10"), "C:\\PCB\\CNAMES|65534|10"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(readBack(pcboardDat(c.spec)), c.expected) << c.spec.conferenceFile;
  }
}

TEST(PcboardDatTest, TakesLineEndsAsDosEditorsLeaveThem) {
  std::string text = pcboardDat(spec("C:\\PCB\\CNAMES", "4", "12"));
  // Dropping each CR leaves bare LF line ends, which must give the same line numbers.
  std::string lfOnly;
  for (char c : text) {
    if (c != '\r') lfOnly += c;
  }
  EXPECT_EQ(readBack(lfOnly), "C:\\PCB\\CNAMES|4|12");
  // A Ctrl-Z ends the text; what follows is not read.
  std::string cut = pcboardDat(spec("C:\\PCB\\CNAMES", "4", "12", 110)) + "\x1a" +
                    std::string(200, '\n') + "garbage";
  EXPECT_EQ(readBack(cut), "C:\\PCB\\CNAMES|4|-");
  // The last line needs no line end.
  std::string last = pcboardDat(spec("C:\\PCB\\CNAMES", "4", "12", 198));
  last.resize(last.size() - 2);
  EXPECT_EQ(readBack(last), "C:\\PCB\\CNAMES|4|12");
}

TEST(PcboardDatTest, NamesTheFileAndTheLineOfWhatItCannotUse) {
  std::string notPcboard = pcboardDat(spec("CNAMES", "1", "10"));
  // Three characters replace three, so only the opening mark changes and no offset moves.
  notPcboard.replace(0, 3, "###");
  std::string first = pcboardDat(spec("CNAMES", "1", "10"));
  // The search finds the line holding just "1"; adding 2 steps over the line end in front of it.
  const std::size_t line108 = first.find("\r\n1\r\n") + 2;  // the offset of line 108
  struct Case {
    std::string text;
    std::string expected;
  } cases[] = {
      {"",
       "PCBOARD.DAT: line 1 (byte offset 0) does not start with \"*** PCBoard\": "
       "not a PCBOARD.DAT"},
      {notPcboard,
       "PCBOARD.DAT: line 1 (byte offset 0) does not start with "
       "\"*** PCBoard\": not a PCBOARD.DAT"},
      {pcboardDat(spec("CNAMES", "1", "10", 30)),
       "PCBOARD.DAT: line 31 (the conference file) is missing: it ends after line 30 "
       "(byte offset 155)"},
      {pcboardDat(spec("", "1", "10")),
       "PCBOARD.DAT: line 31 (byte offset 155): the name of the conference file is "
       "empty"},
      {pcboardDat(spec("CNAMES", "1", "10", 107)),
       "PCBOARD.DAT: line 108 (the highest conference) is missing: it ends after line "
       "107 (byte offset 475)"},
      {pcboardDat(spec("CNAMES", "one", "10")),
       "PCBOARD.DAT: line 108 (byte offset 475): the highest conference \"one\" is not a "
       "whole number from 0 to 65534"},
      {pcboardDat(spec("CNAMES", "-1", "10")),
       "PCBOARD.DAT: line 108 (byte offset 475): the highest conference \"-1\" is not a "
       "whole number from 0 to 65534"},
      {pcboardDat(spec("CNAMES", "65535", "10")),
       "PCBOARD.DAT: line 108 (byte offset 475): the highest conference \"65535\" is not "
       "a whole number from 0 to 65534"},
      {pcboardDat(spec("CNAMES", "", "10")),
       "PCBOARD.DAT: line 108 (byte offset 475): the highest conference \"\" is not a "
       "whole number from 0 to 65534"},
      {pcboardDat(spec("CNAMES", "1", "1O")),
       "PCBOARD.DAT: line 198 (byte offset 923): the most lines of a description \"1O\" "
       "is not a whole number from 0 to 65535"},
  };
  // The offsets in the table are literal and depend on the writer's filler lines and on the length
  // of "CNAMES". If those change, this check shows that the table is out of date.
  EXPECT_EQ(line108, 475u);
  for (const Case& c : cases) EXPECT_EQ(readBack(c.text), c.expected) << c.text.size();
}

}  // namespace
}  // namespace korvane
