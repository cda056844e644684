// The built-in layer's small commands: VER, DEL and ATTRIB. Each takes the words after
// its name, returns false when they do not fit its form, and reports a failure as DOS
// does, as a message on its output.
#ifndef KORVANE_PLATFORM_COMMANDS_BASIC_COMMANDS_H_
#define KORVANE_PLATFORM_COMMANDS_BASIC_COMMANDS_H_

#include <string>
#include <string_view>

#include "platform/commands/builtin_command.h"

namespace korvane {

// The second line of VER: this layer and the kernel. A kernel name that would make the
// program take this layer for Windows 95 or 4DOS is left out.
std::string versionText(std::string_view system, std::string_view release);

// VER: an empty line, then versionText for the running kernel.
bool runVer(CommandContext& context, CommandArguments args);
// DEL path: removes one file; a directory is refused.
bool runDel(CommandContext& context, CommandArguments args);
// ATTRIB -H -R -S path: makes the file writable for its owner, the DOS read-only flag.
bool runAttrib(CommandContext& context, CommandArguments args);

}  // namespace korvane

#endif  // KORVANE_PLATFORM_COMMANDS_BASIC_COMMANDS_H_
