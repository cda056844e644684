// What korvane's report (KORVANE_REPORT, JSON Lines) says about a run: its summary,
// the last record, which gives the run's outcome, the entries it added and the files
// it skipped and ignored, by reason. A run cut short may leave a last line cut off or
// no summary at all; lines that are not whole JSON objects are passed over.
#ifndef KORVANE_AREAS_CHILD_REPORT_H_
#define KORVANE_AREAS_CHILD_REPORT_H_

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace korvane {

struct ChildSummary {
  bool found = false;
  std::string kind;     // "ok", "in-use", "missing-directory", "signal", "fatal", ...
  std::string message;  // the exit reason in words
  int exitStatus = -1;
  bool listingChanged = false;
  std::int64_t entriesAdded = 0;
  // outcome ("added", "listed", "skipped", "ignored") -> reason -> files
  std::map<std::string, std::map<std::string, std::int64_t>> counts;
};

ChildSummary readChildSummary(std::string_view report);

// The files of one outcome, all reasons together.
std::int64_t countOf(const ChildSummary& summary, const std::string& outcome);

// The outcome korvane-areas gives an area from its summary: "ok", "locked", "missing
// directory", "signal" or "failed: <the exit reason's first line>".
std::string outcomeOf(const ChildSummary& summary);

}  // namespace korvane

#endif  // KORVANE_AREAS_CHILD_REPORT_H_
