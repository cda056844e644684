// The archiver commands of the built-in layer ("PKUNZIP -O archive FILE_ID.DIZ
// DESC.SDI"): each hands its archive and the wanted members to an ArchiveExtractor,
// which writes what it finds into the current directory. A member the archive does not
// yield is simply not written; nothing is reported on the output, but the command
// keeps the extractor's account of why for the interpreter to tell.
#ifndef KORVANE_PLATFORM_COMMANDS_ARCHIVER_COMMANDS_H_
#define KORVANE_PLATFORM_COMMANDS_ARCHIVER_COMMANDS_H_

#include <string>
#include <string_view>
#include <vector>

#include "platform/commands/builtin_command.h"

namespace korvane {

class ArchiveExtractor;

// The archive path and the member names of an archiver command. False unless there
// is an archive and at least one member, each member a plain 8.3 name, so that none
// can point out of the current directory.
bool splitArchiverArguments(CommandArguments args, std::string* archive,
                            std::vector<std::string>* members);

// The command `archiverCommand` (one of chainedArchiverCommands()): extracts the named
// members into the current directory through `extractor`, which must outlive the
// function.
CommandFunction archiverCommand(ArchiveExtractor& extractor,
                                std::string_view archiverCommand);
// The announcement of that command: hands the extraction it will ask for to
// `extractor`'s prefetch.
CommandAnnouncement archiverAnnouncement(ArchiveExtractor& extractor,
                                         std::string_view archiverCommand);
// What the two come to once the archive is resolved.
ArchiveExtraction archiveExtraction(ArchiveExtractor& extractor,
                                    std::string_view archiverCommand);
ArchiveAnnouncement archiveAnnouncement(ArchiveExtractor& extractor,
                                        std::string_view archiverCommand);

}  // namespace korvane

#endif  // KORVANE_PLATFORM_COMMANDS_ARCHIVER_COMMANDS_H_
