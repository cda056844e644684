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

struct BuiltinCommand {
  // Upper-case words, one blank between them; matched without regard to letter case.
  std::string name;
  CommandFunction run;
  // Normally the output is opened before the command runs, as DOS creates the
  // redirection target first; a command that must be able to leave no file opens it
  // itself, through its first write.
  bool opensOutputItself = false;
  CommandAnnouncement announce;  // may be empty
};

using BuiltinCommandTable = std::vector<BuiltinCommand>;

}  // namespace korvane

#endif  // KORVANE_PLATFORM_COMMANDS_BUILTIN_COMMAND_H_
