#include "platform/extract/extractor_chain.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <utility>

#include "platform/base/unique_fd.h"
#include "platform/extract/formats/lzh_header_reader.h"
#include "platform/extract/formats/zip_directory.h"
#include "platform/extract/members/member_writer.h"
#include "platform/extract/tools/tool_forms.h"

namespace korvane {

namespace {

constexpr ExtractorStep tool(const ToolForm& form) {
  return {ExtractorKind::kTool, &form};
}
constexpr ExtractorStep kZipReader = {ExtractorKind::kLibarchiveZip};
constexpr ExtractorStep kReduceReader = {ExtractorKind::kZipReduceReader};
constexpr ExtractorStep kLhaReader = {ExtractorKind::kLibarchiveLha};
constexpr ExtractorStep kHypStoredReader = {ExtractorKind::kHypReader};

// Readers inside the process come first: they cost no process start. No tool here
// decodes Reduce (Debian's unzip is built without it), hence the reader of its own.
constexpr ChainDefinition kChainDefinitions[] = {
    {"PKUNZIP -O",
     {kZipReader, kReduceReader, tool(kUnzipForm), tool(kSevenZipForm), tool(kUnarForm)},
     listZipMembers},
    {"LHA E",
     {kLhaReader, tool(kLhasaForm), tool(kSevenZipForm), tool(kUnarForm)},
     listLzhMembers},
    {"ARJ E", {tool(kArjForm), tool(kSevenZipForm), tool(kUnarForm)}},
    {"PKUNPAK -R", {tool(kNomarchForm), tool(kArcForm), tool(kUnarForm)}},
    {"PAK E", {tool(kUnarForm), tool(kNomarchForm)}},
    {"ZOO E", {tool(kUnarForm)}},
    {"HYPER -X", {kHypStoredReader}},
};

bool validWantedName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.size() <= NAME_MAX &&
         name.find_first_of(std::string_view("/\0", 2)) == std::string::npos;
}

// Opens what a caller may have uploaded under the archive's name: read-only, never a
// device or FIFO that could block, a regular file or nothing.
Status openArchive(const std::string& hostPath, UniqueFd* fd, ArchiveFile* archive) {
  fd->reset(::open(hostPath.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!fd->valid()) return Status::FromErrno("opening", hostPath, errno);
  struct stat status {};
  if (::fstat(fd->get(), &status) != 0)
    return Status::FromErrno("reading", hostPath, errno);
  if (!S_ISREG(status.st_mode))
    return Status::Failure("opening " + hostPath + ": not a file");
  *archive = {fd->get(), hostPath, status.st_size};
  return Status::Ok();
}

}  // namespace

std::vector<std::string_view> chainedArchiverCommands() {
  std::vector<std::string_view> commands;
  for (const ChainDefinition& chain : kChainDefinitions) {
    commands.push_back(chain.archiverCommand);
  }
  return commands;
}

const ChainDefinition* chainDefinitionFor(std::string_view archiverCommand) {
  for (const ChainDefinition& chain : kChainDefinitions) {
    if (chain.archiverCommand == archiverCommand) return &chain;
  }
  return nullptr;
}

ExtractorChain::ExtractorChain(ToolLocator locate,
                               std::chrono::milliseconds toolTimeLimit)
    : locateOnce_([this, locate = std::move(locate)](std::string_view program) {
        auto known = toolPaths_.find(program);
        if (known == toolPaths_.end()) {
          known = toolPaths_.emplace(std::string(program), locate(program)).first;
        }
        return known->second;
      }),
      toolTimeLimit_(toolTimeLimit) {}

ExtractedMembers ExtractorChain::extract(std::string_view archiverCommand,
                                         const std::string& archiveHostPath,
                                         const std::vector<std::string>& memberNames,
                                         const MemberTarget& target) {
  ExtractionRecord record =
      extractRecorded(archiverCommand, archiveHostPath, memberNames, target);
  ExtractedMembers extracted;
  for (const MemberRequest& request : record.requests) {
    if (request.state == RequestState::kWritten) {
      extracted.written.push_back(request.wantedName);
    }
  }
  extracted.targetFailure = std::move(record.targetFailure);
  return extracted;
}

ExtractionRecord ExtractorChain::extractRecorded(
    std::string_view archiverCommand, const std::string& archiveHostPath,
    const std::vector<std::string>& memberNames, const MemberTarget& target) {
  ExtractionRecord record;
  for (const std::string& name : memberNames) {
    if (validWantedName(name)) record.requests.emplace_back().wantedName = name;
  }
  const ChainDefinition* chain = chainDefinitionFor(archiverCommand);
  UniqueFd fd;
  ArchiveFile archive;
  TargetDirectory targetDirectory;
  Status s = chain != nullptr
                 ? Status::Ok()
                 : Status::Failure("no extractors for " + std::string(archiverCommand));
  if (s.ok()) s = openArchive(archiveHostPath, &fd, &archive);
  if (!s.ok()) {
    record.failures.push_back(s.message());
    return record;
  }
  s = targetDirectory.open(target);
  if (!s.ok()) {
    record.failures.push_back(s.message());
    record.targetFailure = s;
    return record;
  }
  ToolBudget budget(toolTimeLimit_);
  for (const ExtractorStep& step : chain->steps) {
    if (step.kind == ExtractorKind::kNone || !anyOpen(record.requests)) break;
    s = runStep(*chain, step, archive, record.requests, targetDirectory, budget);
    if (!s.ok()) record.failures.push_back(s.message());
  }
  record.targetFailure = targetDirectory.failure();
  return record;
}

Status ExtractorChain::runStep(const ChainDefinition& chain, const ExtractorStep& step,
                               const ArchiveFile& archive,
                               std::span<MemberRequest> requests, TargetDirectory& target,
                               ToolBudget& budget) {
  switch (step.kind) {
    case ExtractorKind::kLibarchiveZip:
      return zipReader_.extract(archive, requests, target);
    case ExtractorKind::kZipReduceReader:
      return reduceReader_.extract(archive, requests, target);
    case ExtractorKind::kLibarchiveLha:
      return lhaReader_.extract(archive, requests, target);
    case ExtractorKind::kHypReader:
      return hypReader_.extract(archive, requests, target);
    case ExtractorKind::kTool:
      return ToolExtractor(*step.tool, locateOnce_, budget, chain.storedMembers)
          .extract(archive, requests, target);
    case ExtractorKind::kNone:
      break;
  }
  return Status::Ok();
}

}  // namespace korvane
