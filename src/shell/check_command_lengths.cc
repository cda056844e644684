/*
 * Builds command lines with the same functions in commands that the run's own steps use, executes
 * none of them, and measures the results. plannedLines pairs each line with the path to name if it
 * is too long; checkCommandLengths compares the lines with longestLine first, then the bare paths
 * with longestPath. The first one over its limit ends the check, so the order of the two lists
 * decides which failure is reported.
 */
#include "shell/check_command_lengths.h"

#include <string>
#include <vector>

#include "platform/command_interpreter.h"
#include "platform/vocabulary/archiver_table.h"
#include "run/context/run_context.h"
#include "shell/command_lines.h"

namespace korvane {
namespace {

// The longest name an archive in the directory can have.
constexpr const char* kLongestFileName = "NNNNNNNN.EEE";

struct PlannedLine {
  std::string line;
  // Borrowed from the RunContext, so the list must not outlive it.
  const std::string* path;  // the path that makes it long
};

std::vector<PlannedLine> plannedLines(const RunContext& c) {
  std::vector<PlannedLine> lines = {
      {commands::dirIntoFileList(c.dialect, c.diskDir), &c.diskDir},
      {commands::removeBackup(c.backupPath), &c.listingPath},
      {commands::copyListingToBackup(c.dialect, c.listingPath, c.backupPath),
       &c.listingPath},
      {commands::removeListing(c.listingPath), &c.listingPath},
      {commands::rebuildListing(c.dialect, c.backupPath, c.tempPath, c.listingPath),
       &c.listingPath},
  };
  // Archiver commands may differ in length, so each row of the table gets its own line, with the
  // 12-character name in place of a real archive's.
  for (const Archiver& archiver : kArchiverTable) {
    lines.push_back(
        {commands::extract(c.dialect, archiver.command, c.diskDir, kLongestFileName),
         &c.diskDir});
  }
  lines.push_back({commands::removeMergeMarker(c.markerPath), &c.listingPath});
  for (std::string& line : commands::scratchFileRemovals(c.tempPath)) {
    lines.push_back({std::move(line), &c.tempPath});
  }
  return lines;
}

}  // namespace

Status checkCommandLengths(const RunContext& context) {
  CommandLimits limits = context.platform.interpreter.commandLimits();
  for (const PlannedLine& planned : plannedLines(context)) {
    // A line exactly at the limit passes: with a limit of 126, 126 characters go on and 127 fail.
    if (planned.line.size() <= limits.longestLine) continue;
    return Status::Failure("the path " + *planned.path +
                           " is too long: it makes the command line \"" + planned.line +
                           "\" " + std::to_string(planned.line.size()) +
                           " characters long, and the command interpreter takes " +
                           std::to_string(limits.longestLine));
  }
  // Each path the lines hold, the longest archive's among them, within the limit for
  // one path.
  struct PlannedPath {
    // Owned text, because the archive path is put together here and has no other home.
    std::string path;
    const std::string* blamed;
  };
  const PlannedPath paths[] = {
      {context.listingPath, &context.listingPath},
      {context.backupPath, &context.listingPath},
      {context.tempPath, &context.listingPath},
      {context.diskDir + kLongestFileName, &context.diskDir},
  };
  for (const PlannedPath& planned : paths) {
    if (planned.path.size() <= limits.longestPath) continue;
    return Status::Failure("the path " + *planned.blamed +
                           " is too long: it makes the path " + planned.path + " " +
                           std::to_string(planned.path.size()) +
                           " characters long, and the command interpreter takes " +
                           std::to_string(limits.longestPath) + " for a path");
  }
  return Status::Ok();
}

}  // namespace korvane
