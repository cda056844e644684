// FileReport is the run's account of what became of every file of the area: a record
// per file (added, listed, skipped or ignored, with the reason), and a summary at the
// end, written as JSON Lines to the report the run was asked for. It keeps the counts
// whether or not a report was asked for, for the summary line of a verbose run. A
// record that cannot be written comes back as a failure, which ends the run.
#ifndef KORVANE_RUN_CONTEXT_FILE_REPORT_H_
#define KORVANE_RUN_CONTEXT_FILE_REPORT_H_

#include <chrono>
#include <ctime>
#include <map>
#include <string>
#include <string_view>

#include "platform/base/status.h"
#include "platform/platform.h"
#include "platform/vocabulary/extraction_outcome.h"

namespace korvane {

class RunReport;

// Why an archive gave no entry, as the report words it: what its extraction found,
// or one of the run's own reasons below.
struct SkipReason {
  std::string_view name;
};
// What the extraction found ("damaged", "tool-missing", ...); an interpreter that
// cannot tell leaves only that no description file appeared: "no-description".
SkipReason skipReasonOf(ExtractionReason reason);
// A description was found, but without a line to write.
inline constexpr SkipReason kEmptyDescription{"empty-description"};
// A name an outside command interpreter would take apart.
inline constexpr SkipReason kUnsafeFileName{"unsafe-file-name"};
// A name the listing would take for a code (a leading %).
inline constexpr SkipReason kListingCode{"listing-code"};

// Why a file of the area is no archive for the run.
enum class IgnoreReason {
  kNotAnArchive,     // an extension the archiver table does not hold
  kNotADosName,      // a name a PCBoard listing cannot hold
  kNotARegularFile,  // a folder, a link to nothing, a device, a FIFO
};

// How the run ended, for the summary.
enum class ExitKind {
  kOk,
  kListingFailure,
  kTempFailure,
  kInUse,
  kRefused,
  kMissingDirectory,
  kRecoveryPending,
  kFatal,
  kEsc,
};

std::string_view nameOf(IgnoreReason reason);
std::string_view nameOf(ExitKind kind);

class FileReport {
 public:
  FileReport(RunReport& sink, const RunOptions& options);

  // Opens the report, if one was asked for, for the run on the listing and disk
  // directory at these DOS paths, and readies the record an interrupt leaves.
  Status open(const std::string& listingPath, const std::string& diskDir);
  bool isOpen() const { return open_; }

  // `entry` is the entry as written to the listing, in code page 437.
  Status added(std::string_view fileName, std::string_view source, int lines,
               std::string_view entry);
  Status listed(std::string_view fileName);
  Status skipped(std::string_view fileName, SkipReason reason,
                 std::string_view detail = {});
  Status ignored(std::string_view fileName, IgnoreReason reason);

  // The last record; nothing is written after it.
  Status finish(int exitStatus, ExitKind kind, std::string_view message,
                bool listingChanged);

  // "3 added, 2 skipped (1 damaged, 1 no-description), 1 ignored (1 not-an-archive)".
  std::string summaryInWords() const;

 private:
  Status record(std::string_view fileName, std::string_view outcome,
                std::string_view rest);
  void count(std::string_view outcome, std::string_view reason);
  std::string head() const;

  RunReport& sink_;
  RunOptions options_;
  bool open_ = false;
  bool finished_ = false;
  std::string listingHost_;
  std::string directoryHost_;
  std::time_t started_ = 0;
  std::chrono::steady_clock::time_point startedAt_;
  int entriesAdded_ = 0;
  // outcome -> reason ("" for added and listed) -> files
  std::map<std::string, std::map<std::string, int>> counts_;
};

}  // namespace korvane

#endif  // KORVANE_RUN_CONTEXT_FILE_REPORT_H_
