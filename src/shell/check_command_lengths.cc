#include "shell/check_command_lengths.h"

#include <string>
#include <vector>

#include "platform/vocabulary/archiver_table.h"
#include "run/context/run_context.h"
#include "shell/command_lines.h"
#include "shell/run_shell.h"

namespace korvane {
namespace {

// The longest name an archive in the directory can have.
constexpr const char* kLongestFileName = "NNNNNNNN.EEE";

struct PlannedLine {
  std::string line;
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
  for (const PlannedLine& planned : plannedLines(context)) {
    if (planned.line.size() <= kLongestCommandLine) continue;
    return Status::Failure("the path " + *planned.path +
                           " is too long: it makes the command line \"" + planned.line +
                           "\" " + std::to_string(planned.line.size()) +
                           " characters long, and the command interpreter takes " +
                           std::to_string(kLongestCommandLine));
  }
  return Status::Ok();
}

}  // namespace korvane
