// DIR of the built-in command layer: the entries of one directory in the plain DOS
// layout, headed and summed up as DOS does. Only entries that DOS could name are shown,
// each DOS name once; a directory that cannot be read gives "File not found". Into a
// scratch file kept in memory, what DIR found is kept as records (DirectoryCapture),
// whose text is made only if something reads it.
#ifndef KORVANE_PLATFORM_COMMANDS_DIR_COMMAND_H_
#define KORVANE_PLATFORM_COMMANDS_DIR_COMMAND_H_

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>

#include "platform/base/directory_capture.h"
#include "platform/commands/builtin_command.h"

namespace korvane {

struct ShownEntry {
  std::string name;  // the DOS name as shown (upper case), or "." or ".."
  bool isDirectory = false;
  std::uint64_t size = 0;
  std::time_t modified = 0;
};

// One entry line, without its line end, as formatDirLine of directory_capture.h
// lays it out; the heading and the summary are formatDirHeading and formatDirSummary.
inline std::string formatDirLine(const ShownEntry& entry) {
  return formatDirLine(entry.name, entry.isDirectory, entry.size, entry.modified);
}

// DIR path.
bool runDir(CommandContext& context, CommandArguments args);

}  // namespace korvane

#endif  // KORVANE_PLATFORM_COMMANDS_DIR_COMMAND_H_
