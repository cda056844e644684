/*
 * Checks what readChildSummary draws from a child run's report, one JSON object a line: whether
 * there is a summary, the outcome as outcomeOf words it, and the totals of countOf. summaryLine
 * keeps the counts fixed and varies the exit kind and message, so a case turns on the wording or
 * on which lines are read.
 */
#include "areas/child_report.h"

#include <gtest/gtest.h>

#include <string>

namespace korvane {
namespace {

// Both arguments go into the JSON unescaped, so the caller escapes them: the fatal case passes a
// backslash and an n, which JSON reads as a line break. The skipped reasons add up to 1 + 3 = 4,
// hence 2|4|4.
std::string summaryLine(const std::string& kind, const std::string& message) {
  return "{\"summary\": {\"schema\": 1, \"listing\": \"/srv/DIR1\", \"dry_run\": false, "
         "\"listing_changed\": true, \"entries_added\": 2, \"counts\": {\"added\": "
         "{\"FILE_ID.DIZ\": 2}, \"skipped\": {\"damaged\": 1, \"no-description\": 3}, "
         "\"ignored\": {\"not-an-archive\": 4}}, \"exit_status\": 0, \"exit_reason\": "
         "{\"kind\": \"" +
         kind + "\", \"message\": \"" + message + "\"}, \"seconds\": 1.5}}\n";
}

TEST(ChildReportTest, TheSummaryGivesTheOutcomeAndTheCounts) {
  const std::string record = "{\"file\": \"A.ZIP\", \"outcome\": \"added\"}\n";
  // A failure with an empty message shows its kind instead; one of several lines shows the first
  // alone.
  struct Case {
    std::string report;
    std::string expected;  // found|outcome|added|skipped|ignored
  } cases[] = {
      {record + summaryLine("ok", ""), "1|ok|2|4|4"},
      {summaryLine("in-use", "Another run holds it"), "1|locked|2|4|4"},
      {summaryLine("missing-directory", "x"), "1|missing directory|2|4|4"},
      {summaryLine("signal", "ended by signal 15"), "1|signal|2|4|4"},
      {summaryLine("fatal", "FATAL ERROR: writing X\\nsecond line"),
       "1|failed: FATAL ERROR: writing X|2|4|4"},
      {summaryLine("listing-failure", ""), "1|failed: listing-failure|2|4|4"},
      // A run killed outright: records, then a line cut off, no summary.
      {record + "{\"file\": \"B.Z", "0||0|0|0"},
      {"", "0||0|0|0"},
      // The last summary counts; a line that is not JSON is passed over.
      {summaryLine("in-use", "") + "not json\n" + summaryLine("ok", ""), "1|ok|2|4|4"},
  };
  for (const Case& c : cases) {
    const ChildSummary s = readChildSummary(c.report);
    // to_string makes 1 or 0 of the bool; without a summary the outcome stays blank, as in
    // 0||0|0|0.
    const std::string got =
        std::to_string(s.found) + "|" + (s.found ? outcomeOf(s) : std::string()) + "|" +
        std::to_string(s.entriesAdded) + "|" + std::to_string(countOf(s, "skipped")) +
        "|" + std::to_string(countOf(s, "ignored"));
    EXPECT_EQ(got, c.expected) << c.report;
  }
}

}  // namespace
}  // namespace korvane
