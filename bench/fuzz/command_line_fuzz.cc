// The command line from the host's arguments to the run's settings: the command tail
// rebuilt from the arguments, parseCommandLine on it (which runs, shows the usage or
// refuses a path), and readNumber on the input as it stands. An input is the
// arguments, separated by NULs (no argument can hold one).
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_check.h"
#include "platform/terminal/command_tail.h"
#include "run/command_line.h"
#include "run/context/read_number.h"
#include "run/context/run_context.h"
#include "support/fake_platform.h"

namespace korvane {
namespace {

std::vector<std::string> argumentsOf(std::string_view text) {
  std::vector<std::string> arguments = {"KORVANE"};
  for (;;) {
    const std::size_t end = text.find('\0');
    arguments.emplace_back(text.substr(0, end));
    if (end == std::string_view::npos) return arguments;
    text.remove_prefix(end + 1);
  }
}

std::string tailOf(std::vector<std::string>& arguments) {
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  return commandTailFromArguments(static_cast<int>(arguments.size()), argv.data());
}

bool onlyKept(std::string_view path) {
  for (unsigned char c : path) {
    if (c < 33 || c > 111) return false;
  }
  return true;
}

void checkSettings(const RunContext& context) {
  FUZZ_CHECK(onlyKept(context.listingPath));
  FUZZ_CHECK(context.backupPath.ends_with(".BAK") && onlyKept(context.backupPath));
  FUZZ_CHECK(context.tempPath.ends_with(".TMP") && onlyKept(context.tempPath));
  FUZZ_CHECK(context.diskDir.ends_with('\\') && onlyKept(context.diskDir));
  FUZZ_CHECK(context.maxLines >= 1 && context.maxLines <= 96);
}

}  // namespace
}  // namespace korvane

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace korvane;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  FUZZ_CHECK(!std::isnan(readNumber(text)));

  std::vector<std::string> arguments = argumentsOf(text);
  const std::string tail = tailOf(arguments);
  FUZZ_CHECK(tail.find_first_of(std::string("\r\0", 2)) == std::string::npos);
  FUZZ_CHECK(tail.empty() || tail.front() != ' ');
  for (char c : tail) FUZZ_CHECK(c < 'a' || c > 'z');

  FakePlatform fake;
  RunContext context(fake.platform);
  const bool hasSwitch = tail.find("-V") != std::string::npos;
  std::string refused;
  const CommandLineOutcome outcome = parseCommandLine(context, tail, &refused);
  if (outcome == CommandLineOutcome::kRun) checkSettings(context);
  // A path is refused only for a character the command line would drop from it.
  if (outcome == CommandLineOutcome::kPathRefused) FUZZ_CHECK(!onlyKept(refused));
  FUZZ_CHECK(context.verbose == hasSwitch);
  for (const std::string& typed : splitTypedArguments(tail)) {
    const std::string argument = keptCharacters(typed);
    FUZZ_CHECK(onlyKept(argument));
    FUZZ_CHECK(!std::isnan(readNumber(argument)));
  }
  return 0;
}
