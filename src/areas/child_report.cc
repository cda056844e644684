/*
 * Reads the JSON Lines that a korvane run leaves behind and turns its summary into counts and a
 * short outcome. readChildSummary splits the report into lines and passes a summary object to
 * readSummary, which takes fields through helpers that check the type first. A missing or mistyped
 * field therefore falls back to a default and does not throw. countOf and outcomeOf work on the
 * filled struct alone.
 */
#include "areas/child_report.h"

#include <nlohmann/json.hpp>

#include "areas/config/config_text.h"

namespace korvane {
namespace {

using Json = nlohmann::json;

std::string textOf(const Json& object, const char* key) {
  auto found = object.find(key);
  return found != object.end() && found->is_string() ? found->get<std::string>() : "";
}

std::int64_t numberOf(const Json& object, const char* key) {
  auto found = object.find(key);
  return found != object.end() && found->is_number_integer() ? found->get<std::int64_t>()
                                                             : 0;
}

// Starts from a fresh struct, so if a report holds several summaries the last replaces the earlier
// ones whole, with no counts carried over.
void readSummary(const Json& summary, ChildSummary* read) {
  *read = ChildSummary();
  read->found = true;
  read->exitStatus = static_cast<int>(numberOf(summary, "exit_status"));
  read->entriesAdded = numberOf(summary, "entries_added");
  auto changed = summary.find("listing_changed");
  // The type test must stand before *changed: converting a JSON value that is not a boolean would
  // throw.
  read->listingChanged = changed != summary.end() && changed->is_boolean() && *changed;
  auto reason = summary.find("exit_reason");
  if (reason != summary.end() && reason->is_object()) {
    read->kind = textOf(*reason, "kind");
    read->message = textOf(*reason, "message");
  }
  auto counts = summary.find("counts");
  if (counts == summary.end() || !counts->is_object()) return;
  for (const auto& [outcome, reasons] : counts->items()) {
    if (!reasons.is_object()) continue;
    for (const auto& [why, n] : reasons.items()) {
      if (n.is_number_integer()) read->counts[outcome][why] = n.get<std::int64_t>();
    }
  }
}

}  // namespace

ChildSummary readChildSummary(std::string_view report) {
  ChildSummary summary;
  std::size_t start = 0;
  while (start < report.size()) {
    std::size_t end = report.find('\n', start);
    if (end == std::string_view::npos) end = report.size();
    // The false turns exceptions off: a line cut short yields a discarded value, which is not an
    // object and is skipped below.
    const Json record = Json::parse(report.substr(start, end - start), nullptr, false);
    start = end + 1;
    if (!record.is_object()) continue;
    auto found = record.find("summary");
    if (found != record.end() && found->is_object()) readSummary(*found, &summary);
  }
  return summary;
}

std::int64_t countOf(const ChildSummary& summary, const std::string& outcome) {
  auto found = summary.counts.find(outcome);
  if (found == summary.counts.end()) return 0;
  std::int64_t total = 0;
  for (const auto& [reason, n] : found->second) total += n;
  return total;
}

std::string outcomeOf(const ChildSummary& summary) {
  if (summary.kind == "ok") return "ok";
  if (summary.kind == "in-use") return "locked";
  if (summary.kind == "missing-directory") return "missing directory";
  if (summary.kind == "signal") return "signal";
  // Without a newline find returns npos and substr keeps the whole message. When the first line is
  // empty, the kind stands in for it.
  std::string message = summary.message.substr(0, summary.message.find('\n'));
  return "failed: " +
         printable(std::string(trimmed(message.empty() ? summary.kind : message)));
}

}  // namespace korvane
