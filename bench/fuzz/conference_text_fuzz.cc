// The text CNAMES as readConferenceText reads it: one conference per whole group of 33
// lines, each field one line without surrounding blanks, and a tail reported exactly
// when a partial group is left.
#include <cstdint>
#include <string_view>

#include "areas/config/conference_file.h"
#include "areas/config/config_text.h"
#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace korvane;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  ConferenceFile file;
  const std::size_t lines = dosLines(bytes).size();
  if (!readConferenceText(bytes, "CNAMES", &file).ok()) {
    FUZZ_CHECK(lines < kConferenceTextLines && file.conferences.empty());
    return 0;
  }
  FUZZ_CHECK(file.conferences.size() == lines / kConferenceTextLines);
  FUZZ_CHECK(file.tailProblem.empty() == (lines % kConferenceTextLines == 0));
  for (const Conference& c : file.conferences) {
    for (const ConferenceField* field : {&c.name, &c.publicListing, &c.publicDir,
                                         &c.privateListing, &c.privateDir, &c.dirList}) {
      FUZZ_CHECK(field->fits);
      FUZZ_CHECK(field->text.find_first_of("\n\x1a") == std::string::npos);
      FUZZ_CHECK(field->text.empty() ||
                 (field->text.front() != ' ' && field->text.back() != ' '));
    }
  }
  return 0;
}
