/*
 * Carries korvane-areas from parsed options to exit status. Drive mappings are set first because
 * collecting the areas needs them; the resulting AreaList then goes to one of three paths: print
 * it, check listings against directories, or run korvane on the areas. The run path hands
 * callbacks to runAreas, which report progress and write records while the areas run, and
 * afterwards joins the runs with the list by area index to print a table and totals. Stop signals
 * reach it through one file-level variable, which runAreas is given and the final status takes
 * into account.
 */
#include "areas/areas_program.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "areas/area_collection.h"
#include "areas/area_files.h"
#include "areas/area_paths.h"
#include "areas/area_report.h"
#include "areas/area_runner.h"
#include "areas/areas_options.h"
#include "areas/child_report.h"
#include "areas/config/config_text.h"
#include "areas/duplicates.h"
#include "areas/run_records.h"
#include "platform/base/absolute_path.h"

namespace korvane {
namespace {

// Prints the three groups under prefixes of their own, so a reader can tell a shared name from
// shared content.
void printDuplicates(const DuplicateReport& report, std::ostream& out) {
  for (const std::string& line : report.sameName) out << "same name: " << line << "\n";
  for (const std::string& line : report.sameContent) {
    out << "same content: " << line << "\n";
  }
  // Without these lines a file that could not be compared would look as if it had no duplicate.
  for (const std::string& line : report.unreadable)
    out << "not compared: " << line << "\n";
}

// The directories of the areas that run, each once, with their files; a directory
// that cannot be read is left out.
std::vector<AreaDirectory> runnableDirectories(const AreaList& list) {
  std::vector<AreaDirectory> directories;
  std::set<std::string> seen;
  for (const Area& area : list.areas) {
    // The state is tested first, so an area that does not run cannot claim a directory in seen and
    // hide a later one that does.
    if (area.state != AreaState::kRuns || !seen.insert(area.directoryHost).second)
      continue;
    AreaDirectory directory{area.label, area.directoryHost, {}};
    // On failure the path stays in seen, so a second area with the same directory does not try it
    // again.
    if (readAreaFiles(area.directoryHost, &directory.files).ok()) {
      directories.push_back(std::move(directory));
    }
  }
  return directories;
}

// --check: what each area's listing says against its directory, then the files that
// areas share. True when something was found.
bool checkAreas(const AreaList& list, std::ostream& out) {
  // Failures known from collecting the areas count before any listing is read.
  bool found = anyFailure(list);
  std::vector<AreaDirectory> directories;
  std::set<std::string> seen;
  for (const Area& area : list.areas) {
    if (area.state == AreaState::kFails) {
      out << area.reason << "\n";
      continue;
    }
    if (area.state != AreaState::kRuns) continue;
    AreaDirectory directory{area.label, area.directoryHost, {}};
    std::string text;
    Status s = readAreaFiles(area.directoryHost, &directory.files);
    // The listing is read after its directory has been read successfully, so s holds the first
    // failure and a single message is printed for the area.
    if (s.ok()) s = readWholeFile(area.listingHost, &text);
    if (!s.ok()) {
      out << area.label << ": " << s.message() << "\n";
      found = true;
      continue;
    }
    for (const std::string& finding :
         checkListing(listingEntries(text), directory.files)) {
      out << area.label << ": " << finding << "\n";
      found = true;
    }
    // Comes after checkListing, since the move empties directory. Areas that share a directory are
    // each checked against it, but it is kept once; otherwise its files would be compared with
    // themselves.
    if (seen.insert(area.directoryHost).second)
      directories.push_back(std::move(directory));
  }
  for (const std::string& problem : list.problems) out << "problem: " << problem << "\n";
  printDuplicates(findDuplicates(directories), out);
  return found;
}

// The number of the last stop signal caught, 0 while there is none. It is at file level because a
// signal handler gets no argument through which to reach a local.
StopSignal stopSignal = 0;

// Does nothing but store the number: little else is allowed inside a signal handler. The reaction
// happens in normal code that reads the variable.
void onStop(int signal) { stopSignal = signal; }

// The flags stay zero, so SA_RESTART is not set and a blocking call such as a wait or poll is
// interrupted rather than resumed. That gives the running code a chance to look at stopSignal.
void catchStopSignals() {
  struct sigaction action {};
  action.sa_handler = onStop;
  sigemptyset(&action.sa_mask);
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal, &action, nullptr);
}

// The korvane installed beside this program.
std::string korvaneBesideUs() {
  char self[4096];
  // readlink does not end the text with a null byte, hence the string built from the returned
  // length below.
  const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
  if (length <= 0) return "korvane";
  std::string path(self, static_cast<std::size_t>(length));
  // Keeps the slash: "/usr/bin/korvane-areas" has its last one at index 8, so the first 9
  // characters, "/usr/bin/", are joined with "korvane".
  return path.substr(0, path.rfind('/') + 1) + "korvane";
}

// Fills in the defaults that depend on the machine. The order matters: jobs must be set, and not
// be 0, before the read-ahead share is divided by it.
RunSettings settingsFor(const AreasOptions& options, const DriveMap& drives) {
  RunSettings settings;
  // The runs start in directories of their own: a relative path would name nothing.
  settings.korvane =
      options.korvane.empty() ? korvaneBesideUs() : absoluteHostPath(options.korvane);
  const unsigned cpus = usableCpus();
  settings.jobs = options.jobs ? *options.jobs : std::min(cpus, 4u);
  settings.timeLimitSeconds = options.areaTimeLimit;
  // A value without a slash is passed on as it was typed; one with a slash is a path and is made
  // absolute for the same reason as korvane's. When the option is absent the setting stays unset.
  if (options.comspec) {
    settings.comspec = options.comspec->find('/') == std::string::npos
                           ? *options.comspec
                           : absoluteHostPath(*options.comspec);
  }
  settings.dryRun = options.dryRun;
  settings.variables = drives.childVariables();
  // N runs at once share the CPUs for their read-ahead, unless the sysop set it.
  const char* readAhead = std::getenv("KORVANE_READ_AHEAD");
  // With 8 CPUs and no --jobs, 4 jobs run and each gets 8 / 4 = 2. With 2 CPUs and --jobs 8 the
  // division gives 0, which max raises to 1. A variable that is set but empty counts as not set.
  settings.variables.emplace_back(
      "KORVANE_READ_AHEAD", readAhead != nullptr && *readAhead != '\0'
                                ? std::string(readAhead)
                                : std::to_string(std::max(1u, cpus / settings.jobs)));
  return settings;
}

// "added 3, skipped 2 (damaged 1, no-description 1), ignored 0" of a run's summary.
std::string countsOf(const ChildSummary& summary) {
  std::string text = "added " + std::to_string(summary.entriesAdded);
  for (const char* outcome : {"skipped", "ignored"}) {
    text += std::string(", ") + outcome + " " + std::to_string(countOf(summary, outcome));
    auto found = summary.counts.find(outcome);
    // An outcome with no reasons still shows its count, which is 0, but gets no parentheses.
    if (found == summary.counts.end() || found->second.empty()) continue;
    std::string reasons;
    for (const auto& [reason, n] : found->second) {
      reasons += (reasons.empty() ? "" : ", ") + reason + " " + std::to_string(n);
    }
    // The reasons are text from the child's report, so they pass through printable before they
    // reach the output.
    text += " (" + printable(reasons) + ")";
  }
  return text;
}

// Every area that runs, then the table: each area that ran or failed with its listing
// and outcome, and the totals. The status the run ends with.
int runTheAreas(const AreaList& list, const AreasOptions& options, const DriveMap& drives,
                std::ostream& standardOutput, std::ostream& err, bool terminal) {
  const RunSettings settings = settingsFor(options, drives);
  // Tested before the log and JSON files are opened, so a wrong path ends the program without
  // adding to either.
  if (access(settings.korvane.c_str(), X_OK) != 0) {
    err << "korvane-areas: no korvane to run at " << settings.korvane
        << "; give --korvane PATH\n";
    return kAreasUsage;
  }
  // With the JSON on standard output, what the sysop reads goes to standard error.
  std::ostream& out = options.json == "-" ? err : standardOutput;
  RunRecords records;
  Status opened = options.log.empty() ? Status::Ok() : records.openLog(options.log);
  // Skipped when the log failed to open, so opened keeps the first error.
  if (opened.ok() && !options.json.empty()) opened = records.openJson(options.json);
  if (!opened.ok()) {
    err << "korvane-areas: FATAL ERROR: " << opened.message() << "\n";
    return kAreasFatal;
  }
  catchStopSignals();
  // Areas that failed while being collected get no run. They are reported and recorded here, ahead
  // of the runs, and counted as failed in the table later.
  for (const Area& area : list.areas) {
    if (area.state != AreaState::kFails) continue;
    out << area.label << ": " << area.outcome << "\n";
    records.refused(area);
  }
  RunEvents events;
  // On a terminal one progress line, redrawn in place; elsewhere a line per area.
  const bool redraw = terminal && options.json != "-";
  std::size_t all = 0, done = 0;
  std::int64_t added = 0;
  for (const Area& area : list.areas) all += area.state == AreaState::kRuns ? 1 : 0;
  // Indexes of the areas running at this moment, in the order they started; the progress line
  // names the latest.
  std::vector<std::size_t> now;
  // The carriage return and the escape sequence go back to the first column and clear the line.
  // The cut to 79 characters keeps the text from wrapping on an 80-column terminal, where a
  // carriage return would reach the last row and leave the rest behind.
  auto progress = [&]() {
    std::string line = std::to_string(done) + "/" + std::to_string(all) + " areas, " +
                       std::to_string(added) + " added";
    if (!now.empty()) line += ", running " + list.areas[now.back()].label;
    if (line.size() > 79) line.resize(79);
    out << "\r\033[K" << line << std::flush;
  };
  // Both callbacks hold references to locals of this function, so they must not be called after it
  // returns. The argument is an index into list.areas.
  events.started = [&](std::size_t area) {
    records.started(list.areas[area]);
    now.push_back(area);
    if (redraw) progress();
  };
  events.ended = [&](const AreaRun& run) {
    records.ended(list.areas[run.area], run);
    // Areas may end in another order than they began, so the index is removed by value and not
    // popped from the back.
    now.erase(std::remove(now.begin(), now.end(), run.area), now.end());
    ++done;
    added += run.summary.entriesAdded;
    if (redraw) {
      progress();
      // With a progress line the result of a single area is not printed here; it appears in the
      // table after the runs.
      return;
    }
    if (options.quiet && run.ok) return;
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.1f", run.seconds);
    out << list.areas[run.area].label << ": " << run.outcome;
    if (run.summary.found) out << ", added " << run.summary.entriesAdded;
    out << " (" << seconds << " s)\n";
    out.flush();
  };
  std::vector<AreaRun> runs = runAreas(list, settings, stopSignal, events);
  if (redraw) out << "\r\033[K";
  // Puts the runs back in list order, which the walk below depends on.
  std::sort(runs.begin(), runs.end(),
            [](const AreaRun& a, const AreaRun& b) { return a.area < b.area; });
  std::size_t ok = 0, failed = 0, leftOut = 0;
  ChildSummary totals;
  out << "\n";
  auto next = runs.begin();
  // Walks the list and the sorted runs side by side. With runs for areas 0 and 2, next still
  // points at area 2 when i is 1, so area 1 gets no run and keeps the outcome it was collected
  // with. The left-out branch does not advance next, so a run must not belong to such an area.
  for (std::size_t i = 0; i < list.areas.size(); ++i) {
    const Area& area = list.areas[i];
    std::string outcome = area.outcome;
    if (area.state == AreaState::kLeftOut) {
      ++leftOut;
      continue;
    }
    const AreaRun* run = next != runs.end() && next->area == i ? &*next++ : nullptr;
    if (run != nullptr) outcome = run->outcome;
    // Success is decided by the outcome text being exactly "ok"; anything else, "locked" included,
    // counts as failed.
    const bool good = outcome == "ok";
    (good ? ok : failed) += 1;
    // Totals are added up by kind and reason, so countsOf can print them in the same form as a
    // single run.
    if (run != nullptr && run->summary.found) {
      totals.entriesAdded += run->summary.entriesAdded;
      for (const auto& [kind, reasons] : run->summary.counts) {
        for (const auto& [reason, n] : reasons) totals.counts[kind][reason] += n;
      }
    }
    // Comes after the counting, so quiet shortens the table without changing the totals.
    if (options.quiet && good) continue;
    out << area.label << "  " << printable(area.listing) << "  " << outcome;
    if (run != nullptr && run->summary.found) out << "  " << countsOf(run->summary);
    out << "\n";
  }
  for (const std::string& problem : list.problems) out << "problem: " << problem << "\n";
  // What the areas share, as they stand after the runs: reported, never acted on.
  const DuplicateReport duplicates = findDuplicates(runnableDirectories(list));
  if (!options.quiet) printDuplicates(duplicates, out);
  // The duplicates are recorded even when quiet has kept them off the output.
  records.duplicates(duplicates);
  out << ok + failed << " areas: " << ok << " ok, " << failed << " failed, " << leftOut
      << " left out; " << countsOf(totals) << "\n";
  // A problem met while collecting makes the status a failure even if every area ran well.
  int status = failed != 0 || !list.problems.empty() ? kAreasFailed : kAreasOk;
  // Follows the shell convention and replaces the result of the areas: SIGINT, 2, gives 130 and
  // SIGTERM, 15, gives 143.
  if (stopSignal != 0) status = 128 + stopSignal;
  records.finish(ok, failed, leftOut, totals, status);
  // Asked after finish, so that a failure in writing the closing record counts too. It overrides
  // the other statuses, a stop signal's included.
  if (!records.status().ok()) {
    err << "korvane-areas: FATAL ERROR: " << records.status().message() << "\n";
    return kAreasFatal;
  }
  return status;
}

}  // namespace

int runAreasProgram(int argc, const char* const* argv, std::ostream& out,
                    std::ostream& err, bool outputIsTerminal) {
  AreasOptions options;
  int status = kAreasOk;
  // Help and version arrive here as false with status 0, a usage error with status 1.
  if (!parseAreasOptions(argc, argv, &options, &status, out, err)) return status;
  DriveMap drives;
  for (const std::string& drive : options.drives) {
    Status s = drives.set(drive);
    if (!s.ok()) {
      err << "korvane-areas: " << s.message() << "\n";
      return kAreasUsage;
    }
  }
  AreaSources sources;
  sources.pcboard = options.pcboard;
  sources.dirLists = options.dirLists;
  sources.areasFile = options.areasFile;
  sources.pcbDir = options.pcbDir;
  sources.uploadAreas = !options.noUploadAreas;
  sources.maxLines = options.maxLines;
  AreaList list;
  Status s = collectAreas(sources, drives, &list);
  if (!s.ok()) {
    err << "korvane-areas: " << s.message() << "\n";
    return kAreasUsage;
  }
  switch (options.mode) {
    case AreasMode::kListAreas:
      printAreaList(list, out);
      status = anyFailure(list) ? kAreasFailed : kAreasOk;
      break;
    case AreasMode::kCheck:
      status = checkAreas(list, out) ? kAreasFailed : kAreasOk;
      break;
    case AreasMode::kRun:
      status = runTheAreas(list, options, drives, out, err, outputIsTerminal);
      break;
  }
  // Buffered output may fail only when it is written out, for instance on a full disk, so the
  // flush must come before the stream is tested.
  out.flush();
  if (!out) {
    err << "korvane-areas: FATAL ERROR: writing standard output failed\n";
    return kAreasFatal;
  }
  return status;
}

}  // namespace korvane
