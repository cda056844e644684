// The built-in layer's small commands: VER, DEL, ATTRIB, and the archiver commands,
// which hand their archive to an ArchiveExtractor. Each takes the words after its name,
// returns false when they do not fit its form, and reports a failure as DOS does, as a
// message on its output.
#ifndef KORVANE_PLATFORM_COMMANDS_BASIC_COMMANDS_H_
#define KORVANE_PLATFORM_COMMANDS_BASIC_COMMANDS_H_

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "platform/commands/builtin_command.h"

namespace korvane {

class ArchiveExtractor;

// The archiver commands the program composes, one per archive type.
inline constexpr std::array<std::string_view, 7> kArchiverCommands = {
    "PKUNZIP -O", "ARJ E", "LHA E", "PKUNPAK -R", "PAK E", "HYPER -X", "ZOO E"};

// The second line of VER: this layer and the kernel. A kernel name that would make the
// program take this layer for Windows 95 or 4DOS is left out.
std::string versionText(std::string_view system, std::string_view release);

// VER: an empty line, then versionText for the running kernel.
bool runVer(CommandContext& context, CommandArguments args);
// DEL path: removes one file; a directory is refused.
bool runDel(CommandContext& context, CommandArguments args);
// ATTRIB -H -R -S path: makes the file writable for its owner, the DOS read-only flag.
bool runAttrib(CommandContext& context, CommandArguments args);

// The archive path and the member names of an archiver command. False unless there
// is an archive and at least one member, each member a plain 8.3 name, so that none
// can point out of the current directory.
bool splitArchiverArguments(CommandArguments args, std::string* archive,
                            std::vector<std::string>* members);

// The command `archiverCommand` (one of kArchiverCommands): extracts the named members
// into the current directory through `extractor`, which must outlive the function.
CommandFunction archiverCommand(ArchiveExtractor& extractor,
                                std::string_view archiverCommand);

}  // namespace korvane

#endif  // KORVANE_PLATFORM_COMMANDS_BASIC_COMMANDS_H_
