// DIR.LST as readDirList reads it: a whole number of 96-byte records or nothing, each
// record numbered from 1 with fields within their sizes, without a NUL or trailing
// blanks.
#include <cstdint>
#include <string_view>
#include <vector>

#include "areas/config/dir_list.h"
#include "fuzz_check.h"

namespace korvane {
namespace {

void checkField(const std::string& text, std::size_t size) {
  FUZZ_CHECK(text.size() <= size);
  FUZZ_CHECK(text.find('\0') == std::string::npos);
  FUZZ_CHECK(text.empty() || text.back() != ' ');
}

}  // namespace
}  // namespace korvane

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace korvane;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::vector<DirListRecord> records;
  const bool whole = size % kDirListRecordLength == 0;
  FUZZ_CHECK(readDirList(bytes, "DIR.LST", &records).ok() == whole);
  FUZZ_CHECK(records.size() == (whole ? size / kDirListRecordLength : 0));
  for (std::size_t n = 0; n < records.size(); ++n) {
    FUZZ_CHECK(records[n].number == n + 1);
    checkField(records[n].listing, 30);
    checkField(records[n].directory, 30);
    checkField(records[n].description, 35);
  }
  return 0;
}
