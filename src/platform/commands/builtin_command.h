// A built-in command is one entry of the built-in command layer's table: the words that
// name it ("ATTRIB -H -R -S") and the function that carries it out. A command reports
// what goes wrong as DOS does, as a message on its output; it returns false, having done
// nothing, when its arguments do not have the shape of its form.
#ifndef KORVANE_PLATFORM_COMMANDS_BUILTIN_COMMAND_H_
#define KORVANE_PLATFORM_COMMANDS_BUILTIN_COMMAND_H_

#include <functional>
#include <span>
#include <string>
#include <vector>

#include "platform/commands/command_context.h"

namespace korvane {

using CommandArguments = std::span<const std::string>;
// Carries out the command with the words after its name.
using CommandFunction = std::function<bool(CommandContext&, CommandArguments)>;
// Told that the command will be run soon with these words, it may begin early on what
// the command will then read; it writes nothing and reports nothing.
using CommandAnnouncement = std::function<void(CommandContext&, CommandArguments)>;
// An archiver command's work once its archive is resolved to `archiveHostPath` (with
// the lstat its lookup took, if any, kept in the context): the members are taken out.
using ArchiveExtraction =
    std::function<void(CommandContext&, const std::string& archiveHostPath,
                       const std::vector<std::string>&)>;
// The announcement of that work.
using ArchiveAnnouncement = std::function<void(const std::string& archiveHostPath,
                                               const std::vector<std::string>&)>;

struct BuiltinCommand {
  // Upper-case words, one blank between them; matched without regard to letter case.
  std::string name;
  CommandFunction run;
  // Normally the output is opened before the command runs, as DOS creates the
  // redirection target first; a command that must be able to leave no file opens it
  // itself, through its first write.
  bool opensOutputItself = false;
  CommandAnnouncement announce;  // may be empty
  // For an archiver command, what `run` and `announce` come to once the archive is
  // resolved: the interpreter calls these for a request in its parts. Empty for the
  // other commands.
  ArchiveExtraction extractFrom;
  ArchiveAnnouncement announceFrom;
};

using BuiltinCommandTable = std::vector<BuiltinCommand>;

}  // namespace korvane

#endif  // KORVANE_PLATFORM_COMMANDS_BUILTIN_COMMAND_H_
