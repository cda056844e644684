// COPY of the built-in command layer: "COPY a b" copies byte for byte, "COPY a + b c"
// joins the sources, each ending at its first Ctrl-Z as DOS joins text. The
// destination is written beside itself and renamed into place once it is on disk, so it
// is never seen half written; on any failure it stays as it was and a message says why.
#ifndef KORVANE_PLATFORM_COMMANDS_COPY_COMMAND_H_
#define KORVANE_PLATFORM_COMMANDS_COPY_COMMAND_H_

#include "platform/commands/builtin_command.h"

namespace korvane {

// COPY and COPY/Y alike: no prompt is ever asked before a file is replaced.
bool runCopy(CommandContext& context, CommandArguments args);

}  // namespace korvane

#endif  // KORVANE_PLATFORM_COMMANDS_COPY_COMMAND_H_
