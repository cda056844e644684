// Every command line the program runs, composed in one place from the fixed pieces and
// the run's paths. The pieces that differ between COMMAND.COM, the DOS prompt of
// Windows 95 and 4DOS come from the dialect table in command_lines.cc.
#ifndef KORVANE_SHELL_COMMAND_LINES_H_
#define KORVANE_SHELL_COMMAND_LINES_H_

#include <string>
#include <string_view>
#include <vector>

#include "run/context/shell_dialect.h"

namespace korvane::commands {

std::string captureVersion();
std::string removeVersionFile(const ShellDialect& dialect);
std::string dirIntoFileList(const ShellDialect& dialect, std::string_view diskDir);

// The removals of leftover description files before the main loop, plain in every
// dialect.
std::vector<std::string> staleDescriptionRemovals();
// The removals just before each extraction.
std::vector<std::string> removeDescriptionsBeforeExtraction(const ShellDialect& dialect);
// One of them: the removal of `file` (FILE_ID.DIZ or DESC.SDI) in the dialect's form;
// with a plain dialect, one of the removals after each import.
std::string removeDescription(const ShellDialect& dialect, std::string_view file);
std::string extract(const ShellDialect& dialect, std::string_view archiverCommand,
                    std::string_view diskDir, std::string_view fileName);
// The removals after each import, plain in every dialect.
std::vector<std::string> removeDescriptionsAfterImport();

std::string removeBackup(std::string_view backupPath);
std::string copyListingToBackup(const ShellDialect& dialect, std::string_view listingPath,
                                std::string_view backupPath);
std::string removeListing(std::string_view listingPath);
std::string rebuildListing(const ShellDialect& dialect, std::string_view backupPath,
                           std::string_view tempPath, std::string_view listingPath);
// The removals of every scratch file at the end of a run; an empty `tempPath` (a dry
// run, which never made one) leaves the scratch output's name alone.
std::vector<std::string> scratchFileRemovals(std::string_view tempPath);
// Removes the scratch output of a run that ends with a fatal error before its merge.
std::string removeScratchOutput(std::string_view tempPath);
// Removes the merge's marker once the listing is whole.
std::string removeMergeMarker(std::string_view markerPath);

}  // namespace korvane::commands

#endif  // KORVANE_SHELL_COMMAND_LINES_H_
