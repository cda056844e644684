/*
 * Binds each archiver command to an ArchiveExtractor, as functions for the command table. The word
 * forms split their arguments and find the archive's host path first; the resolved forms start
 * from a host path and checked members. Both ways of running meet in extractResolved, which picks
 * the destination, has the extractor do the work and leaves the outcome in the CommandContext for
 * the interpreter. Both ways of announcing end in the extractor's prefetch and leave no outcome
 * behind.
 */
#include "platform/commands/archiver_commands.h"

#include <sys/stat.h>

#include "platform/base/file_identity.h"
#include "platform/commands/dos_name.h"
#include "platform/extract/archive_extractor.h"
#include "platform/files/dos_path_resolver.h"

namespace korvane {

// The first word is the archive and the rest are members. The archive is set on success alone,
// while a refused list may leave the members before the bad one in place, so callers must not use
// either after false.
bool splitArchiverArguments(CommandArguments args, std::string* archive,
                            std::vector<std::string>* members) {
  if (args.size() < 2) return false;
  members->clear();
  for (const std::string& member : args.subspan(1)) {
    if (!isDosName(member)) return false;
    members->push_back(member);
  }
  *archive = args[0];
  return true;
}

namespace {

// Takes the members out of the resolved archive. The lstat its lookup took, when it
// found a regular file, stands for what the path holds now: the extractor need not ask
// again.
void extractResolved(ArchiveExtractor& extractor, const std::string& command,
                     CommandContext& context, const std::string& archiveHostPath,
                     const std::vector<std::string>& members) {
  // The members go to the current directory, which this program never leaves, or
  // into memory when the layer keeps them there.
  MemoryFiles* memory = context.memory();
  MemberTarget target = memory != nullptr ? MemberTarget(*memory) : MemberTarget(".");
  const struct stat* found = context.statusTaken(archiveHostPath);
  // A link, a directory or a path with no lstat kept does not count as a regular file found, so
  // the extractor is then given the path alone.
  ExtractedMembers extracted =
      found != nullptr && S_ISREG(found->st_mode)
          ? extractor.extractFound(command, archiveHostPath, FileIdentity::of(*found),
                                   members, target)
          : extractor.extract(command, archiveHostPath, members, target);
  // The extractor wrote behind the resolver's back; tell it what appeared.
  if (memory == nullptr) {
    for (const std::string& written : extracted.written) {
      context.resolver().noteCreated(written);
    }
  }
  if (!extracted.targetFailure.ok()) context.noteWriteFailure(extracted.targetFailure);
  context.noteExtraction(std::move(extracted.outcome));
  context.noteArchiveRead(extracted.read);
}

}  // namespace

CommandFunction archiverCommand(ArchiveExtractor& extractor,
                                std::string_view archiverCommand) {
  // The command text is copied because the function outlives this call and a string_view may not;
  // the extractor is held by reference.
  return [&extractor, command = std::string(archiverCommand)](CommandContext& context,
                                                              CommandArguments args) {
    std::string archive;
    std::vector<std::string> members;
    if (!splitArchiverArguments(args, &archive, &members)) return false;
    std::string archiveHostPath;
    // An archive that cannot be resolved still returns true: false would make the interpreter add
    // its bad command message, which is meant for words of the wrong shape.
    if (!context.resolve(archive, &archiveHostPath)) return true;
    extractResolved(extractor, command, context, archiveHostPath, members);
    return true;
  };
}

CommandAnnouncement archiverAnnouncement(ArchiveExtractor& extractor,
                                         std::string_view archiverCommand) {
  return [&extractor, command = std::string(archiverCommand)](CommandContext& context,
                                                              CommandArguments args) {
    std::string archive;
    std::vector<std::string> members;
    std::string archiveHostPath;
    // Words of the wrong shape or a failed lookup begin nothing; the command deals with them when
    // it runs.
    if (splitArchiverArguments(args, &archive, &members) &&
        context.lookUp(archive, &archiveHostPath)) {
      extractor.prefetch(command, archiveHostPath, members);
    }
  };
}

// No member is checked here, so the caller must have passed each through isDosName, as the
// interpreter's archiverFor does.
ArchiveExtraction archiveExtraction(ArchiveExtractor& extractor,
                                    std::string_view archiverCommand) {
  return [&extractor, command = std::string(archiverCommand)](
             CommandContext& context, const std::string& archiveHostPath,
             const std::vector<std::string>& members) {
    extractResolved(extractor, command, context, archiveHostPath, members);
  };
}

ArchiveAnnouncement archiveAnnouncement(ArchiveExtractor& extractor,
                                        std::string_view archiverCommand) {
  return
      [&extractor, command = std::string(archiverCommand)](
          const std::string& archiveHostPath, const std::vector<std::string>& members) {
        extractor.prefetch(command, archiveHostPath, members);
      };
}

}  // namespace korvane
