/*
 * Counts what happened to each file and writes it as one JSON object per line. Each outcome method
 * adds to the counts first and then, if a report is open and unfinished, builds the rest of the
 * record and passes it to record(), which writes it to the sink. open() comes before the outcomes
 * and finish() after them; without a requested report the same calls succeed and only the counts
 * change. The counts feed both the closing summary and the verbose run's summary in words.
 */
#include "run/context/file_report.h"

#include <chrono>
#include <cstdio>

#include "platform/run_report.h"
#include "run/context/json_text.h"

namespace korvane {
namespace {

// Raised when a field is added, renamed or changes its meaning.
constexpr int kSchema = 1;

// These words are both the "outcome" values in the records and the keys of counts_, so
// summaryInWords finds its totals only while both use the same constants.
constexpr std::string_view kAdded = "added";
constexpr std::string_view kListed = "listed";
constexpr std::string_view kSkipped = "skipped";
constexpr std::string_view kIgnored = "ignored";

std::string jsonBool(bool value) { return value ? "true" : "false"; }

// The file's name as UTF-8: a name that is not is taken as code page 437, and its bytes
// follow in hex.
std::string fileFields(std::string_view fileName) {
  // Gives members without the enclosing braces, which record() adds.
  std::string fields = "\"file\": ";
  if (isUtf8(fileName)) {
    appendJsonString(&fields, fileName);
  } else {
    appendJsonString(&fields, cp437ToUtf8(fileName));
    fields += ", \"file_bytes\": ";
    appendJsonString(&fields, hexOf(fileName));
  }
  return fields;
}

}  // namespace

// A skip means no entry was made, so kExtracted cannot serve as its reason; like kUnknown it is
// reported as no description.
SkipReason skipReasonOf(ExtractionReason reason) {
  if (reason == ExtractionReason::kUnknown || reason == ExtractionReason::kExtracted) {
    return {extractionReasonName(ExtractionReason::kNoDescription)};
  }
  return {extractionReasonName(reason)};
}

std::string_view nameOf(IgnoreReason reason) {
  switch (reason) {
    case IgnoreReason::kNotAnArchive:
      return "not-an-archive";
    case IgnoreReason::kNotADosName:
      return "not-a-dos-name";
    case IgnoreReason::kNotARegularFile:
      return "not-a-regular-file";
  }
  // Reached only by a value outside the enumerators. The switch has no default, which lets a
  // compiler warn when a new enumerator lacks its case.
  return "not-an-archive";
}

std::string_view nameOf(ExitKind kind) {
  switch (kind) {
    case ExitKind::kOk:
      return "ok";
    case ExitKind::kListingFailure:
      return "listing-failure";
    case ExitKind::kTempFailure:
      return "temp-failure";
    case ExitKind::kInUse:
      return "in-use";
    case ExitKind::kRefused:
      return "refused";
    case ExitKind::kMissingDirectory:
      return "missing-directory";
    case ExitKind::kRecoveryPending:
      return "recovery-pending";
    case ExitKind::kFatal:
      return "fatal";
    case ExitKind::kEsc:
      return "esc";
  }
  return "fatal";
}

// Two clocks are read: the calendar time for the "started" stamp, and the steady one for the
// duration, which a change of the system clock must not distort.
FileReport::FileReport(RunReport& sink, const RunOptions& options)
    : sink_(sink),
      options_(options),
      started_(std::time(nullptr)),
      startedAt_(std::chrono::steady_clock::now()) {}

// Leaves two objects open, the outer one and "summary". Whoever continues the text, finish() or
// the interrupt record, has to close it with two braces.
std::string FileReport::head() const {
  std::string head = "{\"summary\": {\"schema\": " + std::to_string(kSchema);
  head += ", \"listing\": " + jsonString(cp437ToUtf8(listingHost_));
  head += ", \"directory\": " + jsonString(cp437ToUtf8(directoryHost_));
  head += ", \"dry_run\": " + jsonBool(options_.dryRun);
  return head;
}

Status FileReport::open(const std::string& listingPath, const std::string& diskDir) {
  // Without a requested report open_ stays false, and that alone keeps the later calls from
  // writing. A second open changes nothing.
  if (!sink_.requested() || open_) return Status::Ok();
  Status s = sink_.open();
  if (!s.ok()) return s;
  open_ = true;
  listingHost_ = sink_.hostPath(listingPath);
  directoryHost_ = sink_.hostPath(diskDir);
  // What an interrupt knows: nothing of the counts, and only its own number.
  sink_.prepareInterruptRecord(
      head() + ", \"exit_status\": ",
      ", \"exit_reason\": {\"kind\": \"signal\", \"message\": \"ended by signal ",
      "\"}, \"started\": " + jsonString(isoTime(started_)) + "}}");
  return Status::Ok();
}

void FileReport::count(std::string_view outcome, std::string_view reason) {
  // Both map levels create a missing key, the number starting at 0, so a new reason needs no
  // registration.
  ++counts_[std::string(outcome)][std::string(reason)];
}

// `rest` is pasted in after the outcome, so it must be empty or start with its own comma.
Status FileReport::record(std::string_view fileName, std::string_view outcome,
                          std::string_view rest) {
  if (!open_ || finished_) return Status::Ok();
  std::string line = "{" + fileFields(fileName) + ", \"outcome\": ";
  appendJsonString(&line, outcome);
  line += rest;
  line += "}";
  return sink_.write(line);
}

Status FileReport::added(std::string_view fileName, std::string_view source, int lines,
                         std::string_view entry) {
  count(kAdded, source);
  ++entriesAdded_;
  // The record's text is made only for a report that is written: an entry's JSON
  // costs more than the rest of its import.
  if (!open_ || finished_) return Status::Ok();
  return record(fileName, kAdded,
                ", \"source\": " + jsonString(source) +
                    ", \"lines\": " + std::to_string(lines) +
                    ", \"entry\": " + jsonString(cp437ToUtf8(entry)));
}

Status FileReport::listed(std::string_view fileName) {
  count(kListed, "in-listing");
  // A listed file is counted even when the options keep its record out of the report.
  if (!options_.reportListed) return Status::Ok();
  return record(fileName, kListed, "");
}

Status FileReport::skipped(std::string_view fileName, SkipReason reason,
                           std::string_view detail) {
  count(kSkipped, reason.name);
  if (!open_ || finished_) return Status::Ok();
  std::string rest = ", \"reason\": " + jsonString(reason.name);
  if (!detail.empty()) rest += ", \"detail\": " + jsonString(cp437ToUtf8(detail));
  return record(fileName, kSkipped, rest);
}

Status FileReport::ignored(std::string_view fileName, IgnoreReason reason) {
  count(kIgnored, nameOf(reason));
  if (!open_ || finished_) return Status::Ok();
  return record(fileName, kIgnored, ", \"reason\": " + jsonString(nameOf(reason)));
}

Status FileReport::finish(int exitStatus, ExitKind kind, std::string_view message,
                          bool listingChanged) {
  if (!open_ || finished_) return Status::Ok();
  // Set before the write, so a summary that fails to be written is not tried again and no record
  // can follow it.
  finished_ = true;
  const std::time_t ended = std::time(nullptr);
  std::string line = head();
  line += ", \"listing_changed\": " + jsonBool(listingChanged);
  line += ", \"entries_added\": " + std::to_string(entriesAdded_);
  line += ", \"counts\": {";
  bool firstOutcome = true;
  // The maps are sorted by key, so the order does not depend on the order of the files. One
  // damaged archive and one without a description give "skipped": {"damaged": 1, "no-description":
  // 1}.
  for (const auto& [outcome, reasons] : counts_) {
    if (!firstOutcome) line += ", ";
    firstOutcome = false;
    appendJsonString(&line, outcome);
    line += ": {";
    bool firstReason = true;
    for (const auto& [reason, n] : reasons) {
      if (!firstReason) line += ", ";
      firstReason = false;
      appendJsonString(&line, reason);
      line += ": " + std::to_string(n);
    }
    line += "}";
  }
  line += "}, \"exit_status\": " + std::to_string(exitStatus);
  line += ", \"exit_reason\": {\"kind\": " + jsonString(nameOf(kind)) +
          ", \"message\": " + jsonString(cp437ToUtf8(message)) + "}";
  line += ", \"started\": " + jsonString(isoTime(started_));
  line += ", \"ended\": " + jsonString(isoTime(ended));
  const std::chrono::duration<double> seconds =
      std::chrono::steady_clock::now() - startedAt_;
  char secondsText[32];
  // Written without quotes, as a JSON number with three decimals: one and a half seconds become
  // 1.500.
  std::snprintf(secondsText, sizeof secondsText, "%.3f", seconds.count());
  line += ", \"seconds\": ";
  line += secondsText;
  line += "}}";
  // The interrupt pieces from open() are replaced before the real summary goes out, since they
  // describe a run cut short.
  sink_.prepareInterruptRecord({}, {}, {});
  return sink_.write(line);
}

// Added files show only their total, and listed ones do not appear. An outcome that never occurred
// has no key in counts_ and reads "0 skipped", without parentheses.
std::string FileReport::summaryInWords() const {
  auto total = [this](std::string_view outcome) {
    int n = 0;
    auto found = counts_.find(std::string(outcome));
    if (found != counts_.end()) {
      for (const auto& [reason, count] : found->second) n += count;
    }
    return n;
  };
  auto withReasons = [this, &total](std::string_view outcome) {
    std::string words = std::to_string(total(outcome)) + " " + std::string(outcome);
    auto found = counts_.find(std::string(outcome));
    if (found == counts_.end()) return words;
    words += " (";
    bool first = true;
    for (const auto& [reason, count] : found->second) {
      if (!first) words += ", ";
      first = false;
      words += std::to_string(count) + " " + reason;
    }
    return words + ")";
  };
  return std::to_string(total(kAdded)) + " added, " + withReasons(kSkipped) + ", " +
         withReasons(kIgnored);
}

}  // namespace korvane
