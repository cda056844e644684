#include "platform/commands/archiver_commands.h"

#include "platform/commands/dos_name.h"
#include "platform/extract/archive_extractor.h"
#include "platform/files/dos_path_resolver.h"

namespace korvane {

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

CommandFunction archiverCommand(ArchiveExtractor& extractor,
                                std::string_view archiverCommand) {
  return [&extractor, command = std::string(archiverCommand)](CommandContext& context,
                                                              CommandArguments args) {
    std::string archive;
    std::vector<std::string> members;
    if (!splitArchiverArguments(args, &archive, &members)) return false;
    std::string archiveHostPath;
    if (!context.resolve(archive, &archiveHostPath)) return true;
    // The members go to the current directory, which this program never leaves, or
    // into memory when the layer keeps them there.
    MemoryFiles* memory = context.memory();
    ExtractedMembers extracted =
        memory != nullptr ? extractor.extract(command, archiveHostPath, members, *memory)
                          : extractor.extract(command, archiveHostPath, members, ".");
    // The extractor wrote behind the resolver's back; tell it what appeared.
    if (memory == nullptr) {
      for (const std::string& written : extracted.written) {
        context.resolver().noteCreated(written);
      }
    }
    if (!extracted.targetFailure.ok()) context.noteWriteFailure(extracted.targetFailure);
    context.noteExtraction(std::move(extracted.outcome));
    context.noteArchiveRead(extracted.read);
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
    if (splitArchiverArguments(args, &archive, &members) &&
        context.lookUp(archive, &archiveHostPath)) {
      extractor.prefetch(command, archiveHostPath, members);
    }
  };
}

}  // namespace korvane
