// What a run of the areas leaves besides its console: the log (--log, appended, one
// line with a timestamp for each area's start and end and for every file an area
// skipped or ignored, with the reason) and the JSON Lines (--json: every per-file
// record of the runs' reports with its area added, one record per area, a final
// summary). A file that cannot be opened fails at once; a write that fails is kept
// and reported by status(), and nothing more is written to that file.
#ifndef KORVANE_AREAS_RUN_RECORDS_H_
#define KORVANE_AREAS_RUN_RECORDS_H_

#include <cstdio>
#include <memory>
#include <ostream>
#include <string>

#include "areas/area.h"
#include "areas/area_runner.h"
#include "areas/duplicates.h"
#include "platform/base/status.h"

namespace korvane {

class RunRecords {
 public:
  RunRecords();
  ~RunRecords();

  // "-" for the JSON is standard output.
  Status openLog(const std::string& path);
  Status openJson(const std::string& path);

  void started(const Area& area);
  // An area that could not run at all.
  void refused(const Area& area);
  void ended(const Area& area, const AreaRun& run);
  // The files that areas share.
  void duplicates(const DuplicateReport& report);
  // The totals and the exit status the run ends with.
  void finish(std::size_t ok, std::size_t failed, std::size_t leftOut,
              const ChildSummary& totals, int exitStatus);

  // The first write that failed, naming the file.
  const Status& status() const { return status_; }

 private:
  struct File;
  void write(File& file, const std::string& line);
  void logLine(const std::string& text);

  std::unique_ptr<File> log_;
  std::unique_ptr<File> json_;
  Status status_;
};

}  // namespace korvane

#endif  // KORVANE_AREAS_RUN_RECORDS_H_
