#include "platform/terminal/command_tail.h"

#include "platform/base/dos_case.h"

namespace korvane {

std::string commandTailFromArguments(int argc, char** argv) {
  std::string joined;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) joined += ' ';
    joined += argv[i];
  }
  // Only the blank counts as leading white space; a tab stays, as under DOS.
  std::string::size_type start = joined.find_first_not_of(' ');
  if (start == std::string::npos) return std::string();
  std::string::size_type end = joined.find_first_of(std::string_view("\r\0", 2), start);
  std::string tail = joined.substr(start, end == std::string::npos ? end : end - start);
  return dosUpper(tail);
}

}  // namespace korvane
