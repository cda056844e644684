// DIR of the built-in command layer: the entries of one directory in the plain DOS
// layout, headed and summed up as DOS does. Only entries that DOS could name are shown,
// each DOS name once; a directory that cannot be read gives "File not found".
#ifndef KORVANE_PLATFORM_COMMANDS_DIR_COMMAND_H_
#define KORVANE_PLATFORM_COMMANDS_DIR_COMMAND_H_

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>

#include "platform/commands/builtin_command.h"

namespace korvane {

struct ShownEntry {
  std::string name;  // the DOS name as shown (upper case), or "." or ".."
  bool isDirectory = false;
  std::uint64_t size = 0;
  std::time_t modified = 0;
};

// One entry line, without its line end: the name in columns 1-8, the extension in
// 10-12, "<DIR>" in 14-18 or the size in digits ending in column 25, the local date
// MM-DD-YY in 28-35 and the time ("10:15p") in 38-43.
std::string formatDirLine(const ShownEntry& entry);

// The lines before and after the entry lines, each ending in CR LF. They are worded
// so that a reader taking the columns of an entry line finds no archive name in them.
std::string formatDirHeading(std::string_view dosPath);
std::string formatDirSummary(std::uint64_t files, std::uint64_t bytes,
                             std::uint64_t bytesFree);

// DIR path.
bool runDir(CommandContext& context, CommandArguments args);

}  // namespace korvane

#endif  // KORVANE_PLATFORM_COMMANDS_DIR_COMMAND_H_
