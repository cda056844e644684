/*
 * Prints the run's title and its error reports on the console. Most reports start in
 * beginPathReport or reportWithDetail, which give them the same beep, empty lines and headline;
 * the public functions add the path, the reason and the advice. They just print and return:
 * stopping the run, cleaning up or falling back is left to the caller. Those that take a
 * RunContext read the path from it, so that path must be set before the call.
 */
#include "run/context/reports.h"

#include "platform/base/status.h"
#include "run/context/console.h"
#include "run/context/run_context.h"

namespace korvane {
namespace {

// One column more than the 77 characters of the title line, so the rules span it.
constexpr std::size_t kTitleRuleWidth = 78;

// A label and a path: the path starts a new line when it does not fit behind the label.
void printPathLine(Console& console, std::string_view label, std::string_view path) {
  // Nothing here measures the path. The label goes out without a line end, so that the two can
  // share a line.
  console.printText(label);
  console.printLine(path);
}

// How every error report about one file or directory begins: the beep, then the
// headline and the path, each after an empty line.
void beginPathReport(Console& console, std::string_view headline, std::string_view label,
                     std::string_view path) {
  console.beep();
  console.printLine("");
  console.printLine(headline);
  console.printLine("");
  // No empty line follows the path: callers may still put a reason, a holder or candidates right
  // below it, and they close the report themselves.
  printPathLine(console, label, path);
}

// The reports of a file that could not be opened: the path, then what to do.
void reportOpenFailure(Console& console, std::string_view headline,
                       std::string_view label, std::string_view path,
                       std::string_view advice) {
  beginPathReport(console, headline, label, path);
  console.printLine("");
  console.printLine(advice);
  // The report is closed here, so whatever a caller prints afterwards, as reportListingFailure
  // does with its reason, stands below this empty line.
  console.printLine("");
}

// A report that is not about one path: the beep, then the headline and one line of
// detail, each after an empty line.
void reportWithDetail(Console& console, std::string_view headline,
                      std::string_view detail) {
  console.beep();
  console.printLine("");
  console.printLine(headline);
  console.printLine("");
  // Printed whatever it holds: an empty detail still takes up its line.
  console.printLine(detail);
  console.printLine("");
}

}  // namespace

void printTitle(Console& console) {
  console.printLine("");
  console.printRule(kTitleRuleWidth);
  console.printLine(
      "KORVANE v4.00 - The DIZ/SDI Description Import Utility for PCBoard - 02/07/96");
  console.printRule(kTitleRuleWidth);
  console.printRule(kTitleRuleWidth);
  console.printLine("");
}

// Announces the fallback but does not apply it; no shell dialect is set here.
void reportVersionFailure(Console& console) {
  reportWithDetail(console, "ERROR! Could not determine version of operating system.",
                   "Will assume typical MS-DOS environment.");
}

void reportListingFailure(RunContext& context, const Status& why) {
  reportOpenFailure(context.console,
                    "ERROR! Could not open the PCBoard File Listing you specified...",
                    "Listing Specified: ", context.listingPath,
                    "Please make sure the path\\filename is correct and run again...");
  // A file that is there but cannot be opened (no descriptor left, access refused, a
  // drive not mapped) is no typo in the path; the advice alone would send the sysop
  // looking for one.
  if (!why.notFound()) context.console.printLine(why.message());
}

void reportTempFailure(RunContext& context, const Status& why) {
  Console& console = context.console;
  beginPathReport(console,
                  "ERROR! Could not open temporary output file for processing...",
                  "Temporary File: ", context.tempPath);
  // An empty message is skipped, since it would show as a second empty line above the advice.
  if (!why.message().empty()) console.printLine(why.message());
  console.printLine("");
  console.printLine("Please try to correct the problem and run again...");
  console.printLine("");
}

// Unlike reportListingFailure, this prints the reason in all cases, directly under the path, and
// gives no advice; the message is all that tells the sysop what to mend.
void reportListingNotWritable(RunContext& context, const Status& why) {
  Console& console = context.console;
  beginPathReport(console, "ERROR! The PCBoard File Listing can not be written...",
                  "Listing Specified: ", context.listingPath);
  console.printLine(why.message());
  console.printLine("");
}

void reportMissingDiskDirectory(RunContext& context, const Status& why) {
  Console& console = context.console;
  beginPathReport(console, "ERROR! Could not find the disk directory you specified...",
                  "Directory Specified: ", context.diskDir);
  console.printLine("");
  // The reason comes after the empty line, so a directory that is merely absent ends the report
  // with that empty line, and any other failure ends it with the message.
  if (!why.notFound()) console.printLine(why.message());
}

// The text says that changes are lost, but nothing is discarded here; the caller has to see to
// that.
void reportEscAbort(Console& console) {
  console.beep();
  console.printLine("");
  console.printLine("<ESC> Pressed - Program ABORTED! - Changes lost...");
  console.printLine("");
}

// Takes no Status, because the headline already gives the whole cause and the path is what has to
// change.
void reportScratchListing(RunContext& context) {
  Console& console = context.console;
  beginPathReport(
      console,
      "ERROR! The PCBoard File Listing can not be a file that KORVANE creates...",
      "Listing Specified: ", context.listingPath);
  console.printLine("");
}

// The path is an argument and not read from the context, so the report is not tied to the listing.
// Candidates are printed in the order given, one to a line, right under the path they match.
void reportCaseTwins(Console& console, std::string_view path,
                     const std::vector<std::string>& candidates) {
  beginPathReport(
      console, "ERROR! More than one file matches a path you specified in letter case...",
      "Path Specified: ", path);
  for (const std::string& candidate : candidates)
    printPathLine(console, "Candidate: ", candidate);
  console.printLine("");
  console.printLine("Please rename all but one of them and run again...");
  console.printLine("");
}

void reportListingInUse(RunContext& context, std::string_view holder) {
  Console& console = context.console;
  beginPathReport(console, "ERROR! Another KORVANE run is using this listing...",
                  "Listing Specified: ", context.listingPath);
  // An empty `holder` leaves the line out, so no bare label is shown. The holder's text is no
  // path, but printPathLine gives it the same layout as the line above.
  if (!holder.empty()) printPathLine(console, "Held By: ", holder);
  console.printLine("");
}

// The counterpart of reportListingInUse for a directory; it needs no RunContext because the
// directory is passed in.
void reportDirectoryInUse(Console& console, std::string_view directory,
                          std::string_view holder) {
  beginPathReport(console, "ERROR! Another KORVANE run is using this directory...",
                  "Directory: ", directory);
  if (!holder.empty()) printPathLine(console, "Held By: ", holder);
  console.printLine("");
}

// `why` is plain text and not a Status, so it is printed as it stands, with no case for a missing
// file.
void reportLockRefused(RunContext& context, std::string_view why) {
  Console& console = context.console;
  beginPathReport(console, "ERROR! KORVANE can not lock this listing...",
                  "Listing Specified: ", context.listingPath);
  console.printLine(why);
  console.printLine("");
}

void reportRefusedPath(Console& console, std::string_view typedPath) {
  beginPathReport(console,
                  "ERROR! A path you specified holds characters KORVANE can not use...",
                  "Path Specified: ", typedPath);
  console.printLine("");
  // The four signs are characters 123 to 126, so together with 127 and those above it the refusal
  // covers everything from 123 up. A change to the set of refused characters has to be made in
  // this text as well.
  console.printLine("Paths may not hold { | } ~, character 127 or characters above 127.");
  console.printLine("");
}

// The headline does not say which setting is meant, so the message of `problem` has to name it.
void reportSettingProblem(Console& console, const Status& problem) {
  reportWithDetail(console, "ERROR! A setting in the environment can not be used...",
                   problem.message());
}

// The headline names the environment variable but not the file it points to; if the sysop is to
// see that, it must be in the message of `why`.
void reportReportFailure(Console& console, const Status& why) {
  reportWithDetail(console,
                   "ERROR! Could not open the report that KORVANE_REPORT names...",
                   why.message());
}

// Restores nothing itself; it sends the sysop to a run without the dry run setting, which can.
void reportRecoveryPending(RunContext& context) {
  Console& console = context.console;
  beginPathReport(console,
                  "ERROR! An interrupted run left this listing to be restored first...",
                  "Listing Specified: ", context.listingPath);
  console.printLine("");
  console.printLine("A dry run changes nothing: run KORVANE without KORVANE_DRY_RUN.");
  console.printLine("");
}

// The message is joined to the headline, so both start on one line, and no empty line closes the
// report.
void reportFatalError(Console& console, const Status& failure) {
  console.beep();
  console.printLine("");
  console.printLine("FATAL ERROR: " + failure.message());
}

}  // namespace korvane
