#include "platform/extract/extractor_chain.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <optional>
#include <utility>

#include "platform/base/unique_fd.h"
#include "platform/extract/formats/lzh_header_reader.h"
#include "platform/extract/formats/zip_directory.h"
#include "platform/extract/members/member_writer.h"
#include "platform/extract/read_ahead.h"
#include "platform/extract/tools/tool_forms.h"
#include "platform/vocabulary/archiver_table.h"

namespace korvane {

namespace {

// The step keeps the form's address, so the form must live as long as the table.
constexpr ExtractorStep tool(const ToolForm& form) {
  return {ExtractorKind::kTool, &form};
}
constexpr ExtractorStep kZipReader = {ExtractorKind::kLibarchiveZip};
constexpr ExtractorStep kReduceReader = {ExtractorKind::kZipReduceReader};
constexpr ExtractorStep kLhaReader = {ExtractorKind::kLibarchiveLha};
constexpr ExtractorStep kHypStoredReader = {ExtractorKind::kHypReader};
constexpr ExtractorStep kArjReader = {ExtractorKind::kArjReader};
constexpr ExtractorStep kZooReader = {ExtractorKind::kZooReader};
constexpr ExtractorStep kArcReader = {ExtractorKind::kArcReader};

// Readers inside the process come first: they cost no process start. No tool here
// decodes Reduce (Debian's unzip is built without it), hence the reader of its own.
// PAK shares ARC's methods: what the reader leaves of them nomarch reads in one
// process; unar, which takes two (lsar lists first), is left for PAK's own (Crush,
// Distill), which nomarch refuses.
constexpr ChainDefinition kChainDefinitions[] = {
    {kPkunzipCommand,
     {kZipReader, kReduceReader, tool(kUnzipForm), tool(kSevenZipForm), tool(kUnarForm)},
     listZipMembers},
    {kLhaCommand,
     {kLhaReader, tool(kLhasaForm), tool(kSevenZipForm), tool(kUnarForm)},
     listLzhMembers},
    {kArjCommand, {kArjReader, tool(kArjForm), tool(kSevenZipForm), tool(kUnarForm)}},
    {kPkunpakCommand, {kArcReader, tool(kNomarchForm), tool(kArcForm), tool(kUnarForm)}},
    {kPakCommand, {kArcReader, tool(kNomarchForm), tool(kUnarForm)}},
    {kZooCommand, {kZooReader, tool(kUnarForm)}},
    {kHyperCommand, {kHypStoredReader}},
};

// The explicit length 2 puts the NUL itself into the search set; a plain literal would end at the
// slash. Names without NUL also keep the separators in prefetchKey() unambiguous.
bool validWantedName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.size() <= NAME_MAX &&
         name.find_first_of(std::string_view("/\0", 2)) == std::string::npos;
}

// Order and duplicates are kept, and an invalid name vanishes without a failure being recorded.
// extractRecorded() and prefetch() both filter through here, so their keys agree.
std::vector<MemberRequest> requestsFor(const std::vector<std::string>& memberNames) {
  std::vector<MemberRequest> requests;
  for (const std::string& name : memberNames) {
    if (validWantedName(name)) requests.emplace_back().wantedName = name;
  }
  return requests;
}

// Opens what a caller may have uploaded under the archive's name: read-only, never a
// device or FIFO that could block, a regular file or nothing.
Status openArchive(const std::string& hostPath, UniqueFd* fd, ArchiveFile* archive,
                   FileIdentity* identity) {
  fd->reset(::open(hostPath.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!fd->valid()) return Status::FromErrno("opening", hostPath, errno);
  struct stat status {};
  if (::fstat(fd->get(), &status) != 0)
    return Status::FromErrno("reading", hostPath, errno);
  if (!S_ISREG(status.st_mode))
    return Status::Failure("opening " + hostPath + ": not a file");
  *archive = {fd->get(), hostPath, status.st_size};
  *identity = FileIdentity::of(status);
  return Status::Ok();
}

// Tells apart the extractions asked for: the command, the archive, the wanted names;
// written into `key`, whose room is used again.
std::string_view prefetchKey(std::string_view archiverCommand,
                             const std::string& hostPath,
                             const std::vector<MemberRequest>& requests,
                             std::string* key) {
  key->assign(archiverCommand);
  *key += '\0';
  *key += hostPath;
  for (const MemberRequest& request : requests) {
    *key += '\0';
    *key += request.wantedName;
  }
  return *key;
}

// Whether the chain goes on after the reading ahead: a request is still open and a
// step is left.
bool toolsLeft(const ChainDefinition& chain, const PrefetchedExtraction& reading) {
  // The bound is tested before the index because a reading may have stopped at the end of the
  // array. In a shorter chain kNone marks the end: after the single step of "HYPER -X", steps[1]
  // is kNone and nothing is left.
  return anyOpen(reading.requests) && reading.step < chain.steps.size() &&
         chain.steps[reading.step].kind != ExtractorKind::kNone;
}

// What the archive's name stands for now, as openArchive would find it; nothing when it
// is not a regular file.
std::optional<FileIdentity> currentIdentity(const std::string& hostPath) {
  struct stat status {};
  if (::stat(hostPath.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) {
    return std::nullopt;
  }
  return FileIdentity::of(status);
}

// Writes what a reading ahead wrote into memory into the real target, as the readers
// would have; a member the target refuses is settled, as theirs would be.
void writeReadAhead(PrefetchedExtraction& reading, TargetDirectory& target) {
  for (MemberRequest& request : reading.requests) {
    if (request.state != RequestState::kWritten) continue;
    const std::string* bytes = reading.members.find(request.wantedName);
    Status s = writeMember(target, request.wantedName,
                           bytes != nullptr ? std::string_view(*bytes) : "");
    // A settled request stays out of the written list that extract() returns.
    request.state = s.ok() ? RequestState::kWritten : RequestState::kSettled;
  }
}

}  // namespace

// The views point at the table's string literals and stay valid for the whole run.
std::vector<std::string_view> chainedArchiverCommands() {
  std::vector<std::string_view> commands;
  for (const ChainDefinition& chain : kChainDefinitions) {
    commands.push_back(chain.archiverCommand);
  }
  return commands;
}

// The match is exact, options included: "PKUNZIP" alone finds no chain. The pointer leads into the
// static table, so a queued reading may keep it.
const ChainDefinition* chainDefinitionFor(std::string_view archiverCommand) {
  for (const ChainDefinition& chain : kChainDefinitions) {
    if (chain.archiverCommand == archiverCommand) return &chain;
  }
  return nullptr;
}

std::size_t defaultPrefetchWorkers() { return readAheadWorkersFor(usableProcessors()); }

ExtractorChain::ExtractorChain(ToolLocator locate,
                               std::chrono::milliseconds toolTimeLimit,
                               std::size_t prefetchWorkers, AbandonedNameSweep* sweep)
    : locateOnce_([this, locate = std::move(locate)](std::string_view program) {
        auto known = toolPaths_.find(program);
        if (known == toolPaths_.end()) {
          known = toolPaths_.emplace(std::string(program), locate(program)).first;
        }
        return known->second;
      }),
      toolTimeLimit_(toolTimeLimit),
      sweep_(sweep),
      workerReaders_(prefetchWorkers),
      prefetch_(prefetchWorkers) {}

namespace {

// What the caller of extract() is told of a record.
ExtractedMembers membersOf(ExtractionRecord record) {
  ExtractedMembers extracted;
  for (const MemberRequest& request : record.requests) {
    if (request.state == RequestState::kWritten) {
      extracted.written.push_back(request.wantedName);
    }
  }
  extracted.targetFailure = std::move(record.targetFailure);
  extracted.read = record.read;
  extracted.outcome = std::move(record.outcome);
  return extracted;
}

}  // namespace

ExtractedMembers ExtractorChain::extract(std::string_view archiverCommand,
                                         const std::string& archiveHostPath,
                                         const std::vector<std::string>& memberNames,
                                         const MemberTarget& target) {
  return membersOf(
      extractRecorded(archiverCommand, archiveHostPath, memberNames, target));
}

ExtractedMembers ExtractorChain::extractFound(std::string_view archiverCommand,
                                              const std::string& archiveHostPath,
                                              const FileIdentity& found,
                                              const std::vector<std::string>& memberNames,
                                              const MemberTarget& target) {
  return membersOf(
      extractRecorded(archiverCommand, archiveHostPath, memberNames, target, &found));
}

ExtractionRecord ExtractorChain::extractRecorded(
    std::string_view archiverCommand, const std::string& archiveHostPath,
    const std::vector<std::string>& memberNames, const MemberTarget& target,
    const FileIdentity* found) {
  ExtractionRecord record;
  record.requests = requestsFor(memberNames);
  std::optional<PrefetchedExtraction> ahead = prefetch_.take(
      prefetchKey(archiverCommand, archiveHostPath, record.requests, &key_));
  const ChainDefinition* chain = chainDefinitionFor(archiverCommand);
  UniqueFd fd;
  ArchiveFile archive;
  FileIdentity identity;
  TargetDirectory targetDirectory;
  Status s = chain != nullptr
                 ? Status::Ok()
                 : Status::Failure("no extractors for " + std::string(archiverCommand));
  // What was read ahead stands for the readers' steps, unless the name now stands for
  // another file or the file has changed since. When no tool is left to run, the
  // archive need not even be opened. What the caller found at the path, when it just
  // looked, is what the path holds now.
  bool readAheadIsAll =
      s.ok() && ahead && !toolsLeft(*chain, *ahead) &&
      (found != nullptr ? std::optional<FileIdentity>(*found)
                        : currentIdentity(archiveHostPath)) == ahead->archive;
  if (s.ok() && !readAheadIsAll) {
    s = openArchive(archiveHostPath, &fd, &archive, &identity);
    if (!s.ok()) record.outcome = {ExtractionReason::kUnreadable, s.message()};
  }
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
  const FileIdentity& read = readAheadIsAll ? ahead->archive : identity;
  record.read = ArchiveFacts{static_cast<std::uint64_t>(read.size),
                             static_cast<std::int64_t>(read.modified.tv_sec)};
  std::size_t first = 0;
  if (ahead && (readAheadIsAll || ahead->archive == identity)) {
    writeReadAhead(*ahead, targetDirectory);
    record.requests = std::move(ahead->requests);
    record.failures = std::move(ahead->failures);
    first = readAheadIsAll ? chain->steps.size() : ahead->step;
    record.readAhead = true;
  }
  ToolBudget budget(toolTimeLimit_);
  for (std::size_t i = first; i < chain->steps.size(); ++i) {
    const ExtractorStep& step = chain->steps[i];
    if (step.kind == ExtractorKind::kNone || !anyOpen(record.requests)) break;
    // What stops one extractor for the machine's sake (nowhere to write, no process
    // to start) would stop the next: the run ends with the first such reason.
    if (!targetDirectory.failure().ok()) break;
    s = runStep(*chain, step, archive, record.requests, targetDirectory, budget);
    if (!s.ok()) record.failures.push_back(s.message());
  }
  record.targetFailure = targetDirectory.failure();
  record.outcome = extractionOutcome(record.requests);
  return record;
}

void ExtractorChain::prefetch(std::string_view archiverCommand,
                              const std::string& archiveHostPath,
                              const std::vector<std::string>& memberNames) {
  const ChainDefinition* chain = chainDefinitionFor(archiverCommand);
  if (chain == nullptr || !InProcessReaders::reads(chain->steps[0].kind)) return;
  std::vector<MemberRequest> requests = requestsFor(memberNames);
  if (requests.empty()) return;
  std::string_view key = prefetchKey(archiverCommand, archiveHostPath, requests, &key_);
  prefetch_.begin(key,
                  [this, chain, path = archiveHostPath, requests = std::move(requests)](
                      std::size_t worker, PrefetchedExtraction* reading) mutable {
                    return readAhead(*chain, path, std::move(requests), worker, reading);
                  });
}

bool ExtractorChain::readAhead(const ChainDefinition& chain,
                               const std::string& archiveHostPath,
                               std::vector<MemberRequest> requests, std::size_t worker,
                               PrefetchedExtraction* reading) {
  UniqueFd fd;
  ArchiveFile archive;
  // The failure is not recorded: with no reading kept, extractRecorded() opens the archive itself
  // and reports what it finds. The identity is stored before any member is read, so a change
  // during the reading shows up in the later comparison.
  if (!openArchive(archiveHostPath, &fd, &archive, &reading->archive).ok()) return false;
  // The vector gets its full size in the constructor and is never resized, so a worker can fill
  // its own slot without a lock.
  std::unique_ptr<InProcessReaders>& readers = workerReaders_[worker];
  if (!readers) readers = std::make_unique<InProcessReaders>();
  TargetDirectory target;
  // This target writes into the reading's memory files, so nothing reaches the real target until
  // writeReadAhead().
  if (!target.open(reading->members).ok()) return false;
  reading->requests = std::move(requests);
  std::size_t step = 0;
  for (; step < chain.steps.size(); ++step) {
    ExtractorKind kind = chain.steps[step].kind;
    // Stops at the first step that is not a reader, even if a reader came after it, so that the
    // order of the chain holds when the caller resumes.
    if (!InProcessReaders::reads(kind) || !anyOpen(reading->requests)) break;
    Status s = readers->extract(kind, archive, reading->requests, target);
    // Kept with the reading, so the record lists these messages ahead of those from the tools.
    if (!s.ok()) reading->failures.push_back(s.message());
  }
  reading->step = step;
  // A member that could not be stored in memory makes the whole reading void, and the caller's
  // thread then runs the readers against the real target.
  return target.failure().ok();
}

Status ExtractorChain::runStep(const ChainDefinition& chain, const ExtractorStep& step,
                               const ArchiveFile& archive,
                               std::span<MemberRequest> requests, TargetDirectory& target,
                               ToolBudget& budget) {
  if (step.kind == ExtractorKind::kTool) {
    return ToolExtractor(*step.tool, locateOnce_, budget, chain.storedMembers, sweep_)
        .extract(archive, requests, target);
  }
  if (InProcessReaders::reads(step.kind)) {
    return readers_.extract(step.kind, archive, requests, target);
  }
  return Status::Ok();
}

}  // namespace korvane
