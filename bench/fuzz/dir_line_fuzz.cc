// The parser of captured DIR lines, for each of the shell dialects. Each line of an
// input (up to a LF) goes to parseDirLine under all four dialects; whatever it accepts
// must be an archive with a well-formed NAME.EXT that the listing does not name.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <string_view>

#include "fuzz_check.h"
#include "listing/dir_line.h"
#include "platform/vocabulary/archiver_table.h"
#include "run/context/name_index.h"
#include "run/context/shell_dialect.h"

namespace korvane {
namespace {

constexpr ShellDialect kDialects[] = {
    {false, false}, {true, false}, {false, true}, {true, true}};

const NameIndex& listedNames() {
  static const NameIndex index = [] {
    NameIndex names;
    for (const char* name : {"FOO.ZIP", "BAR.ARJ", "  PAD.ZIP", "QUX.LZH"}) {
      names.add(name);
    }
    return names;
  }();
  return index;
}

void checkEntry(const DirEntry& entry) {
  const std::string& name = entry.fileName;
  FUZZ_CHECK(archiverFor(entry.extension) != nullptr);
  FUZZ_CHECK(name.size() >= 5 && name.size() <= 12);
  FUZZ_CHECK(name.ends_with("." + entry.extension));
  FUZZ_CHECK(name.find(' ') == std::string::npos);
  FUZZ_CHECK(name.find('.') + 1 + entry.extension.size() == name.size());
  FUZZ_CHECK(std::none_of(name.begin(), name.end(),
                          [](char c) { return c >= 'a' && c <= 'z'; }));
  FUZZ_CHECK(entry.sizeField.size() <= 8);
  FUZZ_CHECK(entry.dateField.size() <= 8);
  FUZZ_CHECK(entry.dateField.find(' ') == std::string::npos);
  FUZZ_CHECK(!listedNames().isListed(name));
}

}  // namespace
}  // namespace korvane

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace korvane;
  std::string_view text(reinterpret_cast<const char*>(data), size);
  for (;;) {
    const std::size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    for (const ShellDialect& dialect : kDialects) {
      if (std::optional<DirEntry> entry = parseDirLine(line, dialect, listedNames())) {
        checkEntry(*entry);
      }
    }
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return 0;
}
