// ExtractorChain is the ArchiveExtractor of Linux. Each archiver command has
// a chain of extractors, readers inside the process first and outside tools after
// them; the first is asked for every wanted member, each next one only for those the
// archive may hold and the earlier ones could not decode. It owns the chain table and
// looks each tool up once. The outside tools asked for one archive share one time
// limit between them. An archive that cannot be read yields no member. The outcome
// tells why nothing was written: the most telling reason an extractor gave for a
// wanted member (encrypted, damaged, a method none decodes, over a tool's failure), and
// "tool missing" only when no extractor could try. The readers'
// part of an extraction announced through prefetch() is done ahead on worker threads,
// each with readers of its own; the tools always run on the caller's thread.
#ifndef KORVANE_PLATFORM_EXTRACT_EXTRACTOR_CHAIN_H_
#define KORVANE_PLATFORM_EXTRACT_EXTRACTOR_CHAIN_H_

#include <array>
#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/abandoned_names.h"
#include "platform/extract/archive_extractor.h"
#include "platform/extract/extraction_prefetch.h"
#include "platform/extract/in_process_readers.h"
#include "platform/extract/members/member_extractor.h"
#include "platform/extract/tools/tool_budget.h"
#include "platform/extract/tools/tool_extractor.h"
#include "platform/extract/tools/tool_locator.h"
#include "platform/extract/tools/tool_time_limit.h"

namespace korvane {

struct ExtractorStep {
  ExtractorKind kind = ExtractorKind::kNone;
  const ToolForm* tool = nullptr;  // for kTool
};

inline constexpr std::size_t kMaxChainLength = 5;

struct ChainDefinition {
  std::string_view archiverCommand;                  // "PKUNZIP -O"
  std::array<ExtractorStep, kMaxChainLength> steps;  // in order; kNone ends it
  // Lists the members as the archive's own headers store them, for the tools to pass
  // over what the archive stores as FIFOs, links or devices; null where none is known.
  MemberLister storedMembers = nullptr;
};

// The chain of an archiver command as written, or null.
const ChainDefinition* chainDefinitionFor(std::string_view archiverCommand);
// Every archiver command that has a chain ("PKUNZIP -O", ...), in the table's order.
std::vector<std::string_view> chainedArchiverCommands();

// What came of one extraction, for those who want to know more than the files.
struct ExtractionRecord {
  std::vector<MemberRequest> requests;  // as they ended, one per valid wanted name
  std::vector<std::string> failures;    // why extractors could not read, in order
  Status targetFailure;    // the first member that could not be written into the target
  bool readAhead = false;  // the readers' part came from reading ahead
  ExtractionOutcome outcome;         // extracted, or the most telling reason why not
  std::optional<ArchiveFacts> read;  // the file that was read, when one was
};

// How many worker threads read ahead on the processors this process may use, before
// the sysop's cap (read_ahead.h).
std::size_t defaultPrefetchWorkers();

class ExtractorChain : public ArchiveExtractor {
 public:
  // `sweep`, when given, removes what ended runs left where the tools' private
  // directories are made; it must outlive the chain.
  explicit ExtractorChain(ToolLocator locate = environmentToolLocator(),
                          std::chrono::milliseconds toolTimeLimit = kToolTimeLimit,
                          std::size_t prefetchWorkers = defaultPrefetchWorkers(),
                          AbandonedNameSweep* sweep = nullptr);
  ExtractorChain(const ExtractorChain&) = delete;
  ExtractorChain& operator=(const ExtractorChain&) = delete;

  ExtractedMembers extract(std::string_view archiverCommand,
                           const std::string& archiveHostPath,
                           const std::vector<std::string>& memberNames,
                           const MemberTarget& target) override;
  // Compares what was read ahead with `found` instead of looking at the path again.
  ExtractedMembers extractFound(std::string_view archiverCommand,
                                const std::string& archiveHostPath,
                                const FileIdentity& found,
                                const std::vector<std::string>& memberNames,
                                const MemberTarget& target) override;
  // Chains that begin with a reader inside the process are read ahead; the others gain
  // nothing from it, as their tools run when asked.
  void prefetch(std::string_view archiverCommand, const std::string& archiveHostPath,
                const std::vector<std::string>& memberNames) override;
  // None when the chain has no worker to read ahead on.
  bool readsAhead() const override { return prefetch_.reads(); }
  // Waits until what prefetch() began is done.
  void waitForReadAhead() { prefetch_.waitForReadings(); }

  // extract, telling what happened. A wanted name that is empty, ".", ".." or holds a
  // '/' or NUL is dropped. `found`, when given, is what the caller just found at the
  // path (extractFound).
  ExtractionRecord extractRecorded(std::string_view archiverCommand,
                                   const std::string& archiveHostPath,
                                   const std::vector<std::string>& memberNames,
                                   const MemberTarget& target,
                                   const FileIdentity* found = nullptr);

 private:
  Status runStep(const ChainDefinition& chain, const ExtractorStep& step,
                 const ArchiveFile& archive, std::span<MemberRequest> requests,
                 TargetDirectory& target, ToolBudget& budget);
  // On worker `worker`: the chain's readers, up to its first tool, into memory.
  bool readAhead(const ChainDefinition& chain, const std::string& archiveHostPath,
                 std::vector<MemberRequest> requests, std::size_t worker,
                 PrefetchedExtraction* reading);

  ToolLocator locateOnce_;                   // the injected lookup behind a cache
  std::chrono::milliseconds toolTimeLimit_;  // for all the tools of one archive
  AbandonedNameSweep* sweep_;
  std::map<std::string, std::string, std::less<>> toolPaths_;
  InProcessReaders readers_;
  // One set per worker, each made and used by its worker only.
  std::vector<std::unique_ptr<InProcessReaders>> workerReaders_;
  std::string key_;              // the key of the extraction at hand, its room kept
  ExtractionPrefetch prefetch_;  // after the workers' readers: its threads end first
};

}  // namespace korvane

#endif  // KORVANE_PLATFORM_EXTRACT_EXTRACTOR_CHAIN_H_
