// The plain areas file as readAreasFile reads it: each area a listing and a directory
// that are single words not starting a comment, and a line limit korvane takes.
#include <cstdint>
#include <string_view>
#include <vector>

#include "areas/config/areas_file.h"
#include "fuzz_check.h"

namespace korvane {
namespace {

void checkWord(const std::string& word) {
  FUZZ_CHECK(!word.empty() && word.front() != '#');
  FUZZ_CHECK(word.find_first_of(" \t\n\x1a") == std::string::npos);
}

}  // namespace
}  // namespace korvane

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace korvane;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::vector<AreaLine> areas;
  Status s = readAreasFile(bytes, "areas", &areas);
  if (!s.ok()) {
    FUZZ_CHECK(s.message().starts_with("areas: line "));
    return 0;
  }
  std::size_t previous = 0;
  for (const AreaLine& area : areas) {
    checkWord(area.listing);
    checkWord(area.directory);
    FUZZ_CHECK(area.line > previous);
    previous = area.line;
    if (area.maxLines) FUZZ_CHECK(*area.maxLines >= 1 && *area.maxLines <= 96);
  }
  return 0;
}
