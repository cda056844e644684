// CNAMES.@@@ as readConferenceRecords reads it: a record length from 548 to the file's
// size, one conference per whole record numbered from 0, each field within its size
// and without a NUL, and a tail reported exactly when a partial record is left.
#include <cstdint>
#include <string_view>

#include "areas/config/conference_file.h"
#include "fuzz_check.h"

namespace korvane {
namespace {

void checkField(const ConferenceField& field, std::size_t size) {
  FUZZ_CHECK(field.text.find('\0') == std::string::npos);
  FUZZ_CHECK(field.text.size() <= (field.fits ? size - 1 : size));
  FUZZ_CHECK(field.text.empty() || field.text.back() != ' ');
  FUZZ_CHECK(field.where.starts_with("CNAMES.@@@: record "));
}

}  // namespace
}  // namespace korvane

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace korvane;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  ConferenceFile file;
  if (!readConferenceRecords(bytes, "CNAMES.@@@", &file).ok()) {
    FUZZ_CHECK(file.conferences.empty());
    return 0;
  }
  const std::size_t length = data[0] | (static_cast<std::size_t>(data[1]) << 8);
  FUZZ_CHECK(length >= kConferenceRecordLength && length <= size - 2);
  FUZZ_CHECK(file.conferences.size() == (size - 2) / length);
  FUZZ_CHECK(file.tailProblem.empty() == ((size - 2) % length == 0));
  for (std::size_t n = 0; n < file.conferences.size(); ++n) {
    const Conference& c = file.conferences[n];
    FUZZ_CHECK(c.number == n);
    checkField(c.name, 14);
    checkField(c.publicListing, 29);
    checkField(c.publicDir, 26);
    checkField(c.privateListing, 29);
    checkField(c.privateDir, 26);
    checkField(c.dirList, 33);
  }
  return 0;
}
