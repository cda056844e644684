// The command line `FileList DiskDir [Maximum Lines] [-V]`: the verbosity switch, the
// splitting of the command tail into arguments, and the paths and line limit derived
// from them. No path is checked here; a bad one shows when it is opened.
#ifndef KORVANE_RUN_COMMAND_LINE_H_
#define KORVANE_RUN_COMMAND_LINE_H_

#include <string>
#include <string_view>
#include <vector>

namespace korvane {

struct RunContext;
class Console;

enum class CommandLineOutcome {
  kRun,
  kUsage,
  // The listing or the disk directory holds a character the command line drops, so
  // the path would name another file: `*refusedPath` is the argument as typed.
  kPathRefused,
};

// Removes the first "-V" from `tail`; true when there was one.
bool takeVerboseSwitch(std::string* tail);
// The arguments of a command tail as typed, numbered from 0 here; a run of blanks
// separates.
std::vector<std::string> splitTypedArguments(std::string_view tail);
// What the program keeps of a typed argument: only characters 33 to 111.
std::string keptCharacters(std::string_view typed);

// Sets listingPath, backupPath, tempPath, diskDir, maxLines and verbose; with fewer
// than two arguments only verbose, and the outcome is kUsage.
CommandLineOutcome parseCommandLine(RunContext& context, std::string_view commandTail,
                                    std::string* refusedPath = nullptr);

// The path the backup and the scratch output are named from: `path` without the dot
// and what follows it, when that dot stands among the last four characters of the
// file's own name (after the last \ or /).
std::string listingBaseName(const std::string& path);

void printUsage(Console& console);

}  // namespace korvane

#endif  // KORVANE_RUN_COMMAND_LINE_H_
