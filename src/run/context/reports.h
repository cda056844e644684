// The console texts that belong to the run as a whole: the title block, the failure
// reports of the guards, the ESC abort, the refusal of a listing that the run would
// overwrite, and the fatal error report. Each report begins with a beep.
#ifndef KORVANE_RUN_CONTEXT_REPORTS_H_
#define KORVANE_RUN_CONTEXT_REPORTS_H_

#include <string_view>
#include <vector>

namespace korvane {

class Console;
class Status;
struct RunContext;

void printTitle(Console& console);
void reportVersionFailure(Console& console);
// The listing (or the directory capture) cannot be opened. Unless the failure `why`
// means only that the file is not there, its reason follows the report.
void reportListingFailure(RunContext& context, const Status& why);
// The scratch output could not be made, for the reason `why` gives.
void reportTempFailure(RunContext& context, const Status& why);
// The listing cannot be replaced, for the reason `why` gives.
void reportListingNotWritable(RunContext& context, const Status& why);
// The built-in command layer was given a disk directory that does not exist, or that
// cannot be looked at: unless `why` means only that it is not there, its reason follows.
void reportMissingDiskDirectory(RunContext& context, const Status& why);
void reportEscAbort(Console& console);
// The listing names a file that the run itself creates, overwrites or deletes.
void reportScratchListing(RunContext& context);
// More than one file matches `path` in letter case: `candidates` are they.
void reportCaseTwins(Console& console, std::string_view path,
                     const std::vector<std::string>& candidates);
// Another run holds the listing, or works in the current directory.
// `holder` is what the run that holds the lock says of itself, or empty.
void reportListingInUse(RunContext& context, std::string_view holder);
void reportDirectoryInUse(Console& console, std::string_view directory,
                          std::string_view holder);
// The listing's lock could not be taken at all: `why` says what is wrong with it.
void reportLockRefused(RunContext& context, std::string_view why);
// A path holds a character the command line cannot carry.
void reportRefusedPath(Console& console, std::string_view typedPath);
// A setting in the environment holds a value the run cannot take: `problem` says which.
void reportSettingProblem(Console& console, const Status& problem);
// The report the environment asks for cannot be opened, for the reason `why` gives.
void reportReportFailure(Console& console, const Status& why);
// A dry run found a listing that an interrupted run left to be restored from its
// backup, which only a real run does.
void reportRecoveryPending(RunContext& context);
// Something failed outside every guard: what failed, on which path, and why.
void reportFatalError(Console& console, const Status& failure);

}  // namespace korvane

#endif  // KORVANE_RUN_CONTEXT_REPORTS_H_
