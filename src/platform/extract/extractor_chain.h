// ChainedArchiveExtractor is the ArchiveExtractor of Linux. Each archiver command has
// a chain of extractors, readers inside the process first and outside tools after
// them; the first is asked for every wanted member, each next one only for those the
// archive may hold and the earlier ones could not decode. It owns the chain table and
// looks each tool up once. An archive that cannot be read yields no member.
#ifndef KORVANE_PLATFORM_EXTRACT_EXTRACTOR_CHAIN_H_
#define KORVANE_PLATFORM_EXTRACT_EXTRACTOR_CHAIN_H_

#include <array>
#include <chrono>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/extract/archive_extractor.h"
#include "platform/extract/formats/hyp_reader.h"
#include "platform/extract/formats/libarchive_reader.h"
#include "platform/extract/formats/zip_reduce_reader.h"
#include "platform/extract/members/member_extractor.h"
#include "platform/extract/tools/tool_extractor.h"

namespace korvane {

// An outside tool that has not ended by then is killed with all it started.
inline constexpr std::chrono::milliseconds kToolTimeLimit{30'000};

enum class ExtractorKind {
  kNone,
  kLibarchiveZip,
  kZipReduceReader,
  kLibarchiveLha,
  kHypReader,
  kTool,
};

struct ExtractorStep {
  ExtractorKind kind = ExtractorKind::kNone;
  const ToolForm* tool = nullptr;  // for kTool
};

inline constexpr std::size_t kMaxChainLength = 5;

struct ExtractorChain {
  std::string_view archiverCommand;                  // "PKUNZIP -O"
  std::array<ExtractorStep, kMaxChainLength> steps;  // in order; kNone ends it
};

// The chain of an archiver command as written, or null.
const ExtractorChain* extractorChainFor(std::string_view archiverCommand);
// The form of an outside tool that a chain runs ("unzip"), or null.
const ToolForm* toolFormFor(std::string_view program);

// Looks programs up in the directories of `searchPath`, written as PATH is: the first
// that holds an executable regular file of that name.
ToolLocator searchPathLocator(std::string searchPath);
// searchPathLocator for this process's PATH.
ToolLocator environmentToolLocator();

// What came of one extraction, for those who want to know more than the files.
struct ExtractionRecord {
  std::vector<MemberRequest> requests;  // as they ended, one per valid wanted name
  std::vector<std::string> failures;    // why extractors could not read, in order
};

class ChainedArchiveExtractor : public ArchiveExtractor {
 public:
  explicit ChainedArchiveExtractor(
      ToolLocator locate = environmentToolLocator(),
      std::chrono::milliseconds toolTimeLimit = kToolTimeLimit);
  ChainedArchiveExtractor(const ChainedArchiveExtractor&) = delete;
  ChainedArchiveExtractor& operator=(const ChainedArchiveExtractor&) = delete;

  std::vector<std::string> extract(std::string_view archiverCommand,
                                   const std::string& archiveHostPath,
                                   const std::vector<std::string>& memberNames,
                                   const std::string& targetHostDir) override;

  // extract, telling what happened. A wanted name that is empty, ".", ".." or holds a
  // '/' or NUL is dropped.
  ExtractionRecord extractRecorded(std::string_view archiverCommand,
                                   const std::string& archiveHostPath,
                                   const std::vector<std::string>& memberNames,
                                   const std::string& targetHostDir);

 private:
  Status runStep(const ExtractorStep& step, const ArchiveFile& archive,
                 std::span<MemberRequest> requests, TargetDirectory& target);

  ToolLocator locateOnce_;  // the injected lookup behind a cache
  std::chrono::milliseconds toolTimeLimit_;
  std::map<std::string, std::string, std::less<>> toolPaths_;
  LibarchiveBackend zipReader_{LibarchiveBackend::Format::kZip};
  ZipReduceReader reduceReader_;
  LibarchiveBackend lhaReader_{LibarchiveBackend::Format::kLha};
  HypReader hypReader_;
};

}  // namespace korvane

#endif  // KORVANE_PLATFORM_EXTRACT_EXTRACTOR_CHAIN_H_
