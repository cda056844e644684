// PCBOARD.DAT as readPcboardDat reads it: what it accepts has a conference file of one
// line without surrounding blanks and a highest conference within 16 bits.
#include <cstdint>
#include <string_view>

#include "areas/config/pcboard_dat.h"
#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace korvane;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  PcboardDat dat;
  Status s = readPcboardDat(bytes, "PCBOARD.DAT", &dat);
  if (!s.ok()) {
    FUZZ_CHECK(s.message().starts_with("PCBOARD.DAT: line "));
    return 0;
  }
  FUZZ_CHECK(bytes.starts_with("*** PCBoard"));
  FUZZ_CHECK(!dat.conferenceFile.empty());
  FUZZ_CHECK(dat.conferenceFile.find_first_of("\n\x1a") == std::string::npos);
  FUZZ_CHECK(dat.conferenceFile.front() != ' ' && dat.conferenceFile.back() != ' ');
  FUZZ_CHECK(dat.highestConference < 65535);
  return 0;
}
