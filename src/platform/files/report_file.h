// ReportFile is the RunReport of Linux: the file, pipe or character device named by
// KORVANE_REPORT, opened once and appended to. On a regular file (opened O_APPEND)
// each record is one write, and a write that a full disk cut short is cut back off the
// file, so that only whole lines stay; on a pipe or a terminal the rest of a record is
// written. A FIFO is opened without waiting for its reader: one with no reader fails
// the open rather than hanging the run. A reader that has gone (EPIPE) fails the write.
#ifndef KORVANE_PLATFORM_FILES_REPORT_FILE_H_
#define KORVANE_PLATFORM_FILES_REPORT_FILE_H_

#include <functional>
#include <string>
#include <string_view>

#include "platform/base/unique_fd.h"
#include "platform/run_report.h"

namespace korvane {

class ReportFile final : public RunReport {
 public:
  // The host path of a DOS path, as the file system layer resolves it; empty when it
  // has none.
  using HostPathOf = std::function<std::string(const std::string& dosPath)>;

  // `path` is the host path; empty when no report was asked for.
  ReportFile(std::string path, HostPathOf hostPathOf);
  ~ReportFile() override;
  ReportFile(const ReportFile&) = delete;
  ReportFile& operator=(const ReportFile&) = delete;

  bool requested() const override { return !path_.empty(); }
  Status open() override;
  std::string hostPath(const std::string& dosPath) override;
  Status write(std::string_view line) override;
  void prepareInterruptRecord(std::string_view before, std::string_view middle,
                              std::string_view after) override;

 private:
  Status writeWhole(const std::string& record);
  Status writeRest(const char* data, std::size_t size);

  std::string path_;
  HostPathOf hostPathOf_;
  UniqueFd fd_;
  bool regular_ = false;
};

}  // namespace korvane

#endif  // KORVANE_PLATFORM_FILES_REPORT_FILE_H_
