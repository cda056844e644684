// The description reader, from the bytes of FILE_ID.DIZ or DESC.SDI through their
// cleaning (SAUCE, ANSI, UTF-8) to the entry it writes, through the fake platform. The
// first byte of an input sets the line limit (1 to 96 in steps of 0.75) and verbosity,
// the second which file it is and at which poll of the keyboard ESC comes (never for
// 0); the rest is the description.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_check.h"
#include "import/description_text.h"
#include "import/import_description.h"
#include "listing/dir_line.h"
#include "platform/vocabulary/scratch_names.h"
#include "run/context/run_context.h"
#include "support/fake_platform.h"

namespace korvane {
namespace {

constexpr int kEscKeyCode = 27;
constexpr std::size_t kPrefixWidth = 33;  // name, size and date; or the continuation bar
const std::string kEntryPrefix = "DEMO.ZIP          512  11-23-95  ";
const std::string kContinuationPrefix = std::string(31, ' ') + "| ";

std::vector<int> keysEscAt(int poll) {
  if (poll == 0) return {};
  std::vector<int> keys(poll - 1, 0);
  keys.push_back(kEscKeyCode);
  return keys;
}

// The entry the import wrote, one line per element, each checked for its CR LF.
std::vector<std::string> linesOf(std::string_view scratch) {
  std::vector<std::string> lines;
  while (!scratch.empty()) {
    const std::size_t end = scratch.find("\r\n");
    FUZZ_CHECK(end != std::string_view::npos);
    lines.emplace_back(scratch.substr(0, end));
    scratch.remove_prefix(end + 2);
  }
  return lines;
}

void checkEntry(const std::vector<std::string>& lines, float maxLines) {
  FUZZ_CHECK(lines.size() <= maxLines);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    FUZZ_CHECK(line.starts_with(i == 0 ? kEntryPrefix : kContinuationPrefix));
    const std::string text = line.substr(kPrefixWidth);
    FUZZ_CHECK(!text.empty() && text.size() <= 45 && text.back() != ' ');
    for (unsigned char c : text) FUZZ_CHECK(c >= 32);
  }
}

}  // namespace
}  // namespace korvane

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace korvane;
  if (size < 2) return 0;
  FakePlatform fake;
  fake.keys = ScriptedKeys(keysEscAt(data[1] >> 1));
  RunContext context(fake.platform);
  context.maxLines = std::min(96.0f, 1 + (data[0] & 0x7f) * 0.75f);
  context.verbose = (data[0] & 0x80) != 0;
  const DescriptionSource source =
      (data[1] & 1) != 0 ? DescriptionSource::kDescSdi : DescriptionSource::kFileIdDiz;
  std::string name(source == DescriptionSource::kDescSdi ? kDescSdi : kFileIdDiz);
  const std::string_view bytes(reinterpret_cast<const char*>(data + 2), size - 2);
  // No escape sequence survives the cleaning, not even part of one.
  FUZZ_CHECK(cleanDescription(bytes).find('\x1b') == std::string::npos);
  fake.files.files[name] = bytes;
  FUZZ_CHECK(context.channel2.open(fake.files, "DIR20.TMP").ok());
  FUZZ_CHECK(context.channel3.open(fake.files, name).ok());

  const DirEntry entry{"DEMO.ZIP", "ZIP", "     512", "11-23-95"};
  bool esc = false;
  FUZZ_CHECK(importDescription(context, entry, source, &esc).ok());
  FUZZ_CHECK(context.channel3.isOpen() == esc);
  FUZZ_CHECK(fake.interpreter.lines().size() == (esc ? 0u : 2u));
  FUZZ_CHECK(context.channel2.close().ok());
  const std::vector<std::string> lines = linesOf(fake.files.files["DIR20.TMP"]);
  checkEntry(lines, context.maxLines);
  FUZZ_CHECK(context.entriesAdded == (lines.empty() ? 0 : 1));
  if (!esc && !context.verbose)
    FUZZ_CHECK(fake.console.text().ends_with("SUCCESSFUL\r\n"));
  return 0;
}
