#include "platform/extract/extractor_chain.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <utility>

#include "platform/base/unique_fd.h"
#include "platform/extract/formats/arj_header_reader.h"
#include "platform/extract/members/member_writer.h"

namespace korvane {

namespace {

// The outside tools, each with the arguments that make it list and extract without
// ever asking anything.
constexpr std::string_view kUnzipList[] = {"-Z1", "{archive}"};
constexpr std::string_view kUnzipExtract[] = {"-qq", "-o", "-j", "{archive}",
                                              "{members}"};
constexpr ToolForm kUnzip = {.program = "unzip",
                             .listProgram = "",
                             .listArguments = kUnzipList,
                             .listing = ListingFormat::kNamePerLine,
                             .extractArguments = kUnzipExtract,
                             .address = MemberAddress::kEscapedStoredName,
                             .takesStoredName = true,
                             .highestSuccess = 1};

// -spd: member names hold no wildcards.
constexpr std::string_view kSevenZipList[] = {"l", "-slt", "--", "{archive}"};
constexpr std::string_view kSevenZipExtract[] = {"e",   "-y", "-bd",       "-spd",
                                                 "-o.", "--", "{archive}", "{members}"};
constexpr ToolForm kSevenZip = {.program = "7zz",
                                .listProgram = "",
                                .listArguments = kSevenZipList,
                                .listing = ListingFormat::kSevenZipTechnical,
                                .extractArguments = kSevenZipExtract,
                                .address = MemberAddress::kStoredName,
                                .takesStoredName = true,
                                .highestSuccess = 1};

constexpr std::string_view kUnarList[] = {"-nr", "-l", "{archive}"};
constexpr std::string_view kUnarExtract[] = {
    "-o", ".", "-f", "-q", "-D", "-nr", "-k", "skip", "-i", "{archive}", "{members}"};
constexpr ToolForm kUnar = {.program = "unar",
                            .listProgram = "lsar",
                            .listArguments = kUnarList,
                            .listing = ListingFormat::kLsarLong,
                            .extractArguments = kUnarExtract,
                            .address = MemberAddress::kListedNumber,
                            .takesStoredName = false,
                            .highestSuccess = 0};

constexpr std::string_view kLhasaList[] = {"l", "{archive}"};
constexpr std::string_view kLhasaExtract[] = {"eqi", "{archive}", "{members}"};
constexpr ToolForm kLhasa = {.program = "lhasa",
                             .listProgram = "",
                             .listArguments = kLhasaList,
                             .listing = ListingFormat::kLhasaList,
                             .extractArguments = kLhasaExtract,
                             .address = MemberAddress::kStoredName,
                             .takesStoredName = false,
                             .highestSuccess = 0};

// -+: ARJ_SW is not read; -#: members by the numbers of the verbose list, which the
// reader of the headers gives without running arj for it.
constexpr std::string_view kArjList[] = {"v", "-+", "-y", "{archive}"};
constexpr std::string_view kArjExtract[] = {"e",  "-+",        "-y",       "-i",
                                            "-#", "{archive}", "{members}"};
constexpr ToolForm kArj = {.program = "arj",
                           .listProgram = "",
                           .listArguments = kArjList,
                           .listing = ListingFormat::kArjVerbose,
                           .extractArguments = kArjExtract,
                           .address = MemberAddress::kListedNumber,
                           .takesStoredName = false,
                           .highestSuccess = 1,
                           .readMembers = listArjMembers};

constexpr std::string_view kNomarchExtract[] = {"{archive}", "{members}"};
constexpr ToolForm kNomarch = {.program = "nomarch",
                               .listProgram = "",
                               .listArguments = {},
                               .listing = ListingFormat::kNamePerLine,
                               .extractArguments = kNomarchExtract,
                               .address = MemberAddress::kLowerCaseWantedName,
                               .takesStoredName = false,
                               .highestSuccess = 0};

constexpr std::string_view kArcList[] = {"l", "{archive}"};
constexpr std::string_view kArcExtract[] = {"eo", "{archive}", "{members}"};
constexpr ToolForm kArc = {.program = "arc",
                           .listProgram = "",
                           .listArguments = kArcList,
                           .listing = ListingFormat::kArcList,
                           .extractArguments = kArcExtract,
                           .address = MemberAddress::kStoredName,
                           .takesStoredName = false,
                           .highestSuccess = 0};

constexpr const ToolForm* kToolForms[] = {&kUnzip, &kSevenZip, &kUnar, &kLhasa,
                                          &kArj,   &kNomarch,  &kArc};

constexpr ExtractorStep tool(const ToolForm& form) {
  return {ExtractorKind::kTool, &form};
}
constexpr ExtractorStep kZipReader = {ExtractorKind::kLibarchiveZip};
constexpr ExtractorStep kReduceReader = {ExtractorKind::kZipReduceReader};
constexpr ExtractorStep kLhaReader = {ExtractorKind::kLibarchiveLha};
constexpr ExtractorStep kHypStoredReader = {ExtractorKind::kHypReader};

// Readers inside the process come first: they cost no process start. No tool here
// decodes Reduce (Debian's unzip is built without it), hence the reader of its own.
constexpr ExtractorChain kExtractorChains[] = {
    {"PKUNZIP -O",
     {kZipReader, kReduceReader, tool(kUnzip), tool(kSevenZip), tool(kUnar)}},
    {"LHA E", {kLhaReader, tool(kLhasa), tool(kSevenZip), tool(kUnar)}},
    {"ARJ E", {tool(kArj), tool(kSevenZip), tool(kUnar)}},
    {"PKUNPAK -R", {tool(kNomarch), tool(kArc), tool(kUnar)}},
    {"PAK E", {tool(kUnar), tool(kNomarch)}},
    {"ZOO E", {tool(kUnar)}},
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

const ExtractorChain* extractorChainFor(std::string_view archiverCommand) {
  for (const ExtractorChain& chain : kExtractorChains) {
    if (chain.archiverCommand == archiverCommand) return &chain;
  }
  return nullptr;
}

const ToolForm* toolFormFor(std::string_view program) {
  for (const ToolForm* form : kToolForms) {
    if (form->program == program) return form;
  }
  return nullptr;
}

ToolLocator searchPathLocator(std::string searchPath) {
  return [searchPath = std::move(searchPath)](std::string_view program) -> std::string {
    if (program.empty() || program.find('/') != std::string_view::npos) return "";
    for (std::size_t at = 0; at <= searchPath.size();) {
      std::size_t end = std::min(searchPath.find(':', at), searchPath.size());
      std::string dir = searchPath.substr(at, end - at);
      at = end + 1;
      if (dir.empty()) continue;  // the current directory is never searched
      std::string candidate = dir + "/" + std::string(program);
      struct stat status {};
      if (::stat(candidate.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
          (status.st_mode & 0111) != 0) {
        return candidate;
      }
    }
    return "";
  };
}

ToolLocator environmentToolLocator() {
  const char* path = std::getenv("PATH");
  return searchPathLocator(path != nullptr ? path : "/usr/bin:/bin");
}

ChainedArchiveExtractor::ChainedArchiveExtractor(ToolLocator locate,
                                                 std::chrono::milliseconds toolTimeLimit)
    : locateOnce_([this, locate = std::move(locate)](std::string_view program) {
        auto known = toolPaths_.find(program);
        if (known == toolPaths_.end()) {
          known = toolPaths_.emplace(std::string(program), locate(program)).first;
        }
        return known->second;
      }),
      toolTimeLimit_(toolTimeLimit) {}

std::vector<std::string> ChainedArchiveExtractor::extract(
    std::string_view archiverCommand, const std::string& archiveHostPath,
    const std::vector<std::string>& memberNames, const std::string& targetHostDir) {
  std::vector<std::string> written;
  for (const MemberRequest& request :
       extractRecorded(archiverCommand, archiveHostPath, memberNames, targetHostDir)
           .requests) {
    if (request.state == RequestState::kWritten) written.push_back(request.wantedName);
  }
  return written;
}

ExtractionRecord ChainedArchiveExtractor::extractRecorded(
    std::string_view archiverCommand, const std::string& archiveHostPath,
    const std::vector<std::string>& memberNames, const std::string& targetHostDir) {
  ExtractionRecord record;
  for (const std::string& name : memberNames) {
    if (validWantedName(name)) record.requests.emplace_back().wantedName = name;
  }
  const ExtractorChain* chain = extractorChainFor(archiverCommand);
  UniqueFd fd;
  ArchiveFile archive;
  TargetDirectory target;
  Status s = chain != nullptr
                 ? Status::Ok()
                 : Status::Failure("no extractors for " + std::string(archiverCommand));
  if (s.ok()) s = openArchive(archiveHostPath, &fd, &archive);
  if (s.ok()) s = target.open(targetHostDir);
  if (!s.ok()) {
    record.failures.push_back(s.message());
    return record;
  }
  for (const ExtractorStep& step : chain->steps) {
    if (step.kind == ExtractorKind::kNone || !anyOpen(record.requests)) break;
    s = runStep(step, archive, record.requests, target);
    if (!s.ok()) record.failures.push_back(s.message());
  }
  return record;
}

Status ChainedArchiveExtractor::runStep(const ExtractorStep& step,
                                        const ArchiveFile& archive,
                                        std::span<MemberRequest> requests,
                                        TargetDirectory& target) {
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
      return ExternalToolBackend(*step.tool, locateOnce_, toolTimeLimit_)
          .extract(archive, requests, target);
    case ExtractorKind::kNone:
      break;
  }
  return Status::Ok();
}

}  // namespace korvane
