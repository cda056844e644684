/*
 * Writes what happens to the areas to two optional outputs, a log of dated text lines and a stream
 * of JSON objects, one to a line. An output that was not opened is skipped. Both go through write,
 * which keeps the first write error in status_ instead of stopping the run. ended also takes apart
 * the JSON lines that a run reported and passes them on, marked with their area.
 */
#include "areas/run_records.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <nlohmann/json.hpp>

#include "areas/config/config_text.h"
#include "platform/base/unique_fd.h"
#include "platform/base/write_all.h"

namespace korvane {
namespace {

using Json = nlohmann::json;

std::string now() {
  const std::time_t t = std::time(nullptr);
  std::tm local{};
  // Stays empty when the local time cannot be had, so the log line is still written, without a
  // time.
  char text[40] = "";
  if (localtime_r(&t, &local) != nullptr) {
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S%z", &local);
  }
  return text;
}

// A JSON value as one line; bytes that are not UTF-8 become U+FFFD.
std::string line(const Json& value) {
  // An indent of -1 gives the compact form, and line ends inside strings are escaped, so one value
  // takes one line. Without replace, dump would throw on a name that is not UTF-8.
  return value.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n";
}

Json countsOf(const ChildSummary& summary) {
  // Starts as an object, so that no counts give {} and not null.
  Json counts = Json::object();
  for (const auto& [outcome, reasons] : summary.counts) {
    for (const auto& [reason, n] : reasons) counts[outcome][reason] = n;
  }
  return counts;
}

}  // namespace

struct RunRecords::File {
  std::string path;
  UniqueFd fd;
  bool failed = false;
};

RunRecords::RunRecords() = default;
RunRecords::~RunRecords() = default;

Status RunRecords::openLog(const std::string& path) {
  log_ = std::make_unique<File>();
  log_->path = path;
  log_->fd.reset(open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644));
  if (!log_->fd.valid())
    return Status::FromErrno("opening the log", printable(path), errno);
  return Status::Ok();
}

Status RunRecords::openJson(const std::string& path) {
  json_ = std::make_unique<File>();
  json_->path = path == "-" ? "standard output" : path;
  // For "-", dup gives a descriptor of its own, so closing it leaves standard output open.
  json_->fd.reset(
      path == "-" ? dup(1)
                  : open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644));
  if (!json_->fd.valid()) {
    return Status::FromErrno("opening the JSON", printable(json_->path), errno);
  }
  return Status::Ok();
}

void RunRecords::write(File& file, const std::string& text) {
  // After a failure this file gets nothing more, so no record follows one that may be cut short;
  // the other file goes on.
  if (file.failed) return;
  Status s = writeAll(file.fd.get(), text.data(), text.size(), printable(file.path));
  if (!s.ok()) {
    file.failed = true;
    if (status_.ok()) status_ = std::move(s);
  }
}

void RunRecords::logLine(const std::string& text) {
  if (log_) write(*log_, now() + " " + text + "\n");
}

void RunRecords::started(const Area& area) {
  logLine(area.label + ": started: korvane " + printable(area.listingArgument) + " " +
          printable(area.directoryArgument));
}

void RunRecords::refused(const Area& area) {
  logLine(area.label + ": " + area.outcome + ": " + area.reason);
  if (json_) {
    write(*json_, line({{"area", area.label},
                        {"listing", area.listing},
                        {"directory", area.directory},
                        {"outcome", area.outcome},
                        {"reason", area.reason}}));
  }
}

// Handles the report line by line first and then writes the closing record, so that in both
// outputs the files of an area come before its result.
void RunRecords::ended(const Area& area, const AreaRun& run) {
  std::size_t start = 0;
  while (start < run.report.size()) {
    std::size_t end = run.report.find('\n', start);
    if (end == std::string::npos) end = run.report.size();
    // With false, text that is not JSON gives a discarded value instead of an exception; the
    // is_object test below drops it, and a blank line likewise.
    Json record = Json::parse(run.report.substr(start, end - start), nullptr, false);
    start = end + 1;
    // The report's own summary is dropped too, since the closing record takes its figures from
    // run.summary.
    if (!record.is_object() || record.contains("summary")) continue;
    const std::string outcome = record.value("outcome", "");
    // The log names only files with these two outcomes; the JSON gets every record that passed the
    // test above.
    if (outcome == "skipped" || outcome == "ignored") {
      std::string text = area.label + ": " + outcome + " " + record.value("file", "") +
                         ": " + record.value("reason", "");
      if (record.contains("detail") && record["detail"].is_string()) {
        text += ": " + record["detail"].get<std::string>();
      }
      logLine(text);
    }
    if (json_) {
      record["area"] = area.label;
      write(*json_, line(record));
    }
  }
  char seconds[32];
  std::snprintf(seconds, sizeof seconds, "%.1f", run.seconds);
  logLine(area.label + ": " + run.outcome +
          (run.summary.found ? ", added " + std::to_string(run.summary.entriesAdded)
                             : std::string()) +
          " (" + seconds + " s)");
  if (json_) {
    Json record = {{"area", area.label},
                   {"listing", area.listing},
                   {"directory", area.directory},
                   {"listing_path", area.listingHost},
                   {"directory_path", area.directoryHost},
                   {"outcome", run.outcome},
                   {"seconds", run.seconds}};
    // Without a summary these keys are absent, which tells a run without figures from one that
    // added 0.
    if (run.summary.found) {
      record["entries_added"] = run.summary.entriesAdded;
      record["counts"] = countsOf(run.summary);
      record["exit_reason"] = {{"kind", run.summary.kind},
                               {"message", run.summary.message}};
    }
    write(*json_, line(record));
  }
}

void RunRecords::duplicates(const DuplicateReport& report) {
  // The kind serves as both log text and JSON value; "files" holds the whole report line as one
  // string, not a list.
  for (const auto& [kind, lines] : {std::pair{"same name", &report.sameName},
                                    std::pair{"same content", &report.sameContent}}) {
    for (const std::string& text : *lines) {
      logLine(std::string(kind) + ": " + text);
      if (json_) write(*json_, line({{"duplicate", kind}, {"files", text}}));
    }
  }
}

void RunRecords::finish(std::size_t ok, std::size_t failed, std::size_t leftOut,
                        const ChildSummary& totals, int exitStatus) {
  logLine("all areas: " + std::to_string(ok) + " ok, " + std::to_string(failed) +
          " failed, " + std::to_string(leftOut) + " left out; added " +
          std::to_string(totals.entriesAdded) + "; exit status " +
          std::to_string(exitStatus));
  if (json_) {
    // "areas" does not include those left out: 3 ok, 1 failed and 2 left out give "areas" 4 and
    // "left_out" 2.
    write(*json_, line({{"summary",
                         {{"areas", ok + failed},
                          {"ok", ok},
                          {"failed", failed},
                          {"left_out", leftOut},
                          {"entries_added", totals.entriesAdded},
                          {"counts", countsOf(totals)},
                          {"exit_status", exitStatus}}}}));
  }
}

}  // namespace korvane
