// The names DOS gives files: 8.3 names. The built-in layer shows only files that have
// one, and takes nothing else as the name of a member to extract.
#ifndef KORVANE_PLATFORM_COMMANDS_DOS_NAME_H_
#define KORVANE_PLATFORM_COMMANDS_DOS_NAME_H_

#include <string_view>

namespace korvane {

// Whether `name` is a DOS 8.3 file name: one dot at most, a stem of 1 to 8 and an
// extension of 1 to 3 characters (no dot when there is none), and none of
// " * + , / : ; < = > ? [ \ ] |, blank, or a control character.
bool isDosName(std::string_view name);

}  // namespace korvane

#endif  // KORVANE_PLATFORM_COMMANDS_DOS_NAME_H_
