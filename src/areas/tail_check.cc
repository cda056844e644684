/*
 * Tests a path by running it through the program's own command-line functions, so the answer
 * follows their rules instead of a second copy of them; the first obstacle met supplies the
 * reason.
 */
#include "areas/tail_check.h"

#include <vector>

#include "areas/config/config_text.h"
#include "platform/terminal/command_tail.h"
#include "run/command_line.h"

namespace korvane {
namespace {

// The command tail korvane builds when `path` is its only argument.
std::string tailOf(std::string_view path) {
  std::string program = "korvane";
  // The argv entries need writable, NUL-terminated storage, hence these local copies, which must
  // outlive the call.
  std::string argument(path);
  char* argv[] = {program.data(), argument.data(), nullptr};
  return commandTailFromArguments(2, argv);
}

std::string droppedCharacters(std::string_view typed) {
  std::string dropped;
  for (char c : typed) {
    // Each character is tested alone, so "A~B" gives "~", repeats included.
    if (keptCharacters(std::string_view(&c, 1)).empty()) dropped += c;
  }
  return dropped;
}

}  // namespace

std::string commandTailProblem(std::string_view path) {
  if (path.empty()) return "it is empty";
  if (path.find(' ') != std::string_view::npos) {
    return "it holds a blank, at which korvane's command line splits it";
  }
  std::string tail = tailOf(path);
  if (tail.size() != path.size()) {
    return "it holds a carriage return or a NUL, where korvane's command line ends";
  }
  // Must follow the length comparison, since this call may shorten the tail.
  if (takeVerboseSwitch(&tail)) {
    return "it holds \"-V\" (in either case), which korvane takes for its switch and "
           "removes";
  }
  std::vector<std::string> typed = splitTypedArguments(tail);
  // Also keeps typed[0] below from reading an empty vector.
  if (typed.size() != 1) return "korvane's command line splits it";
  if (keptCharacters(typed[0]) != typed[0]) {
    return "it holds characters that korvane's command line drops (only ASCII 33 to "
           "111 are kept): \"" +
           printable(droppedCharacters(typed[0])) + "\"";
  }
  return std::string();
}

// Nothing is checked here: a path with a NUL comes back cut short.
std::string asKorvaneReadsIt(std::string_view path) { return tailOf(path); }

}  // namespace korvane
