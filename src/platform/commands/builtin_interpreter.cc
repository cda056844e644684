#include "platform/commands/builtin_interpreter.h"

#include <limits.h>
#include <sys/stat.h>

#include <limits>
#include <new>

#include "platform/base/dos_case.h"
#include "platform/commands/archiver_commands.h"
#include "platform/commands/basic_commands.h"
#include "platform/commands/copy_command.h"
#include "platform/commands/dir_command.h"
#include "platform/commands/shell_line.h"
#include "platform/extract/extractor_chain.h"
#include "platform/files/dos_path_resolver.h"

namespace korvane {

namespace {

// IF EXIST path command...: the words of the condition.
constexpr std::size_t kIfExistWords = 3;

bool startsWithIfExist(CommandArguments words) {
  return words.size() >= kIfExistWords && sameIgnoringCase(words[0], "IF") &&
         sameIgnoringCase(words[1], "EXIST");
}

}  // namespace

BuiltinInterpreter::BuiltinInterpreter(DosPathResolver& resolver,
                                       BuiltinCommandTable commands, MemoryFiles* memory,
                                       AbandonedNameSweep* sweep)
    : resolver_(resolver),
      commands_(std::move(commands)),
      memory_(memory),
      sweep_(sweep) {
  for (const BuiltinCommand& command : commands_) {
    nameWords_.push_back(splitWords(dosUpper(command.name)));
  }
}

CommandLimits BuiltinInterpreter::commandLimits() const {
  return {std::numeric_limits<std::size_t>::max(), PATH_MAX - 1};
}

Status BuiltinInterpreter::run(const std::string& commandLine) {
  lastExtraction_ = {};
  lastArchiveRead_.reset();
  leftOut_.clear();
  ShellLine parsed;
  if (!parseShellLine(commandLine, &parsed)) {
    CommandContext(resolver_, std::nullopt).writeLine(kBadCommand);
    return Status::Ok();
  }
  CommandContext context(resolver_, std::move(parsed.redirection), memory_, sweep_);
  try {
    execute(parsed.words, context);
    lastExtraction_ = context.extraction();
    lastArchiveRead_ = context.archiveRead();
    leftOut_ = std::move(context.leftOut());
  } catch (const std::bad_alloc&) {
    // The caller's checks after a command (the merge's among them) still run.
    return Status::Failure("running \"" + commandLine + "\": out of memory");
  }
  return context.writeFailure();
}

void BuiltinInterpreter::prefetch(const std::string& commandLine) {
  ShellLine parsed;
  if (!parseShellLine(commandLine, &parsed)) return;
  CommandArguments command = parsed.words;
  while (startsWithIfExist(command)) command = command.subspan(kIfExistWords);
  CommandArguments args;
  const BuiltinCommand* entry = find(command, &args);
  if (entry == nullptr || !entry->announce) return;
  CommandContext context(resolver_, std::nullopt, memory_, sweep_);
  try {
    entry->announce(context, args);
  } catch (const std::bad_alloc&) {
    // Nothing was begun; the line itself meets the shortage when it runs.
  }
}

const BuiltinCommand* BuiltinInterpreter::find(CommandArguments words,
                                               CommandArguments* args) const {
  for (std::size_t i = 0; i < commands_.size(); ++i) {
    const std::vector<std::string>& name = nameWords_[i];
    if (name.empty() || words.size() < name.size()) continue;
    bool matches = true;
    for (std::size_t w = 0; w < name.size() && matches; ++w) {
      matches = sameIgnoringCase(words[w], name[w]);
    }
    if (matches) {
      *args = words.subspan(name.size());
      return &commands_[i];
    }
  }
  return nullptr;
}

// The redirection at the end of the line belongs to the command behind the IF EXIST
// conditions, so a condition that fails leaves no output file.
void BuiltinInterpreter::execute(CommandArguments words, CommandContext& context) const {
  CommandArguments command = words;
  while (startsWithIfExist(command)) command = command.subspan(kIfExistWords);
  CommandArguments args;
  const BuiltinCommand* entry = find(command, &args);
  if (entry == nullptr) {
    context.writeLine(kBadCommand);
    return;
  }
  for (CommandArguments rest = words; rest.data() != command.data();
       rest = rest.subspan(kIfExistWords)) {
    if (!exists(rest[2], context)) return;
  }
  if (!entry->opensOutputItself && !context.openOutput()) return;
  if (!entry->run(context, args)) context.writeLine(kBadCommand);
}

bool BuiltinInterpreter::exists(const std::string& dosPath,
                                CommandContext& context) const {
  if (context.inMemory(dosPath)) return true;
  if (!context.diskMayHold(dosPath)) return false;
  std::string hostPath;
  struct stat status {};
  bool found =
      context.lookUp(dosPath, &hostPath) && context.entryStatus(hostPath, &status);
  if (!found) context.noteAbsentFromDisk(dosPath);
  return found;
}

BuiltinCommandTable standardBuiltinCommands(ArchiveExtractor& extractor) {
  BuiltinCommandTable table = {
      {"VER", runVer},   {"DIR", runDir},
      {"DEL", runDel},   {"ATTRIB -H -R -S", runAttrib},
      {"COPY", runCopy}, {"COPY/Y", runCopy},
  };
  for (std::string_view archiver : chainedArchiverCommands()) {
    table.push_back({std::string(archiver), archiverCommand(extractor, archiver), false,
                     archiverAnnouncement(extractor, archiver)});
  }
  return table;
}

}  // namespace korvane
