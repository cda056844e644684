// The commands of fake_comspec, the stand-in command interpreter that tests name in
// COMSPEC. It runs on the built-in layer's parser and its DEL, ATTRIB and COPY, accepts
// the 4DOS forms too, and takes what VER and DIR print and what the archives hold from
// files the test names in the environment:
//   FAKE_COMSPEC_LOG  file that gets every command line, one per line (LF)
//   FAKE_VER          file whose bytes VER prints; "none": VER prints nothing and
//                     creates no file; unset: a plain MS-DOS version text
//   FAKE_DIR          file whose bytes DIR prints, whatever directory it is given
//   FAKE_ARCHIVES     folder holding one folder per archive name (DEMO.ZIP), whose
//                     files an archiver command copies out when they are asked for
#ifndef KORVANE_TESTS_SUPPORT_FAKE_COMSPEC_COMMANDS_H_
#define KORVANE_TESTS_SUPPORT_FAKE_COMSPEC_COMMANDS_H_

#include <string_view>

#include "platform/commands/builtin_command.h"

namespace korvane {

// The table, each command also under its 4DOS name with a leading "*".
BuiltinCommandTable fakeComspecCommands();

// Appends `commandLine` and a LF to the file `logPath`.
void appendToCommandLog(const char* logPath, std::string_view commandLine);

}  // namespace korvane

#endif  // KORVANE_TESTS_SUPPORT_FAKE_COMSPEC_COMMANDS_H_
