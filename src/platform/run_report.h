// RunReport takes the run's report: JSON Lines, one record per line, each written
// whole or not at all, so that a reader of a report cut short by a kill or a full disk
// finds whole lines only. The program composes the records; the platform owns where
// they go. A failure names the report's path and the system's reason.
#ifndef KORVANE_PLATFORM_RUN_REPORT_H_
#define KORVANE_PLATFORM_RUN_REPORT_H_

#include <string>
#include <string_view>

#include "platform/base/status.h"

namespace korvane {

class RunReport {
 public:
  virtual ~RunReport() = default;
  // Whether the run was asked for a report; the others do nothing when it was not.
  virtual bool requested() const = 0;
  // Opens the report, appending to what it holds. Called once, before any record.
  virtual Status open() = 0;
  // The host path a DOS path names, as the report's readers know the files; the DOS
  // path itself when it names none.
  virtual std::string hostPath(const std::string& dosPath) = 0;
  // Writes one record, `line` without its line end.
  virtual Status write(std::string_view line) = 0;
  // The record an interrupt that ends the run writes in the run's place: `before`, the
  // exit status, `middle`, the signal's number, `after`. Replaces the one before; an
  // empty `before` leaves none.
  virtual void prepareInterruptRecord(std::string_view before, std::string_view middle,
                                      std::string_view after) = 0;
};

}  // namespace korvane

#endif  // KORVANE_PLATFORM_RUN_REPORT_H_
