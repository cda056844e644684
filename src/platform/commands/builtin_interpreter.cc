/*
 * Carries out command lines inside the process from a table of commands. A line is parsed into
 * words and a redirection, stripped of its IF EXIST conditions, matched against the table and run
 * with a fresh CommandContext, whose findings are then kept as the last line's results. Requests
 * in parts skip the parsing where that gives the same result, and otherwise fall back to their
 * line. Prefetching and announcing find the command in the same way but run only its announcement.
 * The checked members, the archiver entry and the archive's spelling are remembered from one
 * request to the next.
 */
#include "platform/commands/builtin_interpreter.h"

#include <limits.h>
#include <sys/stat.h>

#include <algorithm>
#include <limits>
#include <new>

#include "platform/base/dos_case.h"
#include "platform/commands/archiver_commands.h"
#include "platform/commands/basic_commands.h"
#include "platform/commands/copy_command.h"
#include "platform/commands/dir_command.h"
#include "platform/commands/dos_name.h"
#include "platform/commands/shell_line.h"
#include "platform/extract/extractor_chain.h"
#include "platform/files/dos_path_resolver.h"

namespace korvane {

namespace {

// IF EXIST path command...: the words of the condition.
constexpr std::size_t kIfExistWords = 3;

// Needs all three words, path included, so that callers may read words[2] and drop kIfExistWords
// words without going past the end.
bool startsWithIfExist(CommandArguments words) {
  return words.size() >= kIfExistWords && sameIgnoringCase(words[0], "IF") &&
         sameIgnoringCase(words[1], "EXIST");
}

}  // namespace

// nameWords_[i] holds the split name of commands_[i], which find relies on, so the two must keep
// the same order and length. One command with an announcement is enough to make readsAhead_ true.
BuiltinInterpreter::BuiltinInterpreter(DosPathResolver& resolver,
                                       BuiltinCommandTable commands, MemoryFiles* memory,
                                       AbandonedNameSweep* sweep)
    : resolver_(resolver),
      commands_(std::move(commands)),
      memory_(memory),
      sweep_(sweep) {
  for (const BuiltinCommand& command : commands_) {
    nameWords_.push_back(splitWords(dosUpper(command.name)));
    readsAhead_ = readsAhead_ || command.announce || command.announceFrom;
  }
}

// PATH_MAX counts the closing NUL, so a path may have one character less: 4095 where PATH_MAX is
// 4096. The line itself has no limit.
CommandLimits BuiltinInterpreter::commandLimits() const {
  return {std::numeric_limits<std::size_t>::max(), PATH_MAX - 1};
}

// Called before anything can fail, so that a line that stops early does not show its predecessor's
// results. What is remembered to speed up later requests stays.
void BuiltinInterpreter::forgetLastLine() {
  lastExtraction_ = {};
  lastArchiveRead_.reset();
  leftOut_.clear();
}

Status BuiltinInterpreter::run(const std::string& commandLine) {
  forgetLastLine();
  ShellLine parsed;
  // A line that cannot be parsed is answered with a message, as DOS does, and is no failure of the
  // interpreter. Its redirection is unknown, so the message goes out without one.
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

// The conditions are skipped without being tested, since their answer may change before the line
// runs. The words point into `parsed`, which must therefore live until the announcement returns.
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

namespace {

// Whether `text`, put into a line, stays one word of it: this layer's lines split at
// blanks, redirect at ">" and refuse a NUL.
bool staysOneWord(std::string_view text) {
  return std::none_of(text.begin(), text.end(),
                      [](char c) { return c == ' ' || c == '>' || c == '\0'; });
}

// `name` with A to Z in small letters, as archives uploaded from Unix are often named.
std::string inSmallLetters(std::string_view name) {
  std::string small(name);
  for (char& c : small) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return small;
}

}  // namespace

// The shortcut needs a name that memory keeps and the disk is known not to hold; in any other case
// the line is run, since a file on disk may have to go too.
Status BuiltinInterpreter::remove(const RemovalRequest& request) {
  if (memory_ == nullptr || !MemoryFiles::keeps(request.file) ||
      !memory_->knownAbsentFromDisk(request.file) || !staysOneWord(request.file)) {
    return run(request.line());
  }
  // The line would find the file only in memory, and remove it there.
  forgetLastLine();
  memory_->remove(request.file);
  return Status::Ok();
}

// Returns the table entry that can take the request in its parts, or null when its line must be
// run instead. On success members_ holds the request's members, ready to be passed on.
const BuiltinCommand* BuiltinInterpreter::archiverFor(const ExtractionRequest& request) {
  if (!staysOneWord(request.name) || !staysOneWord(request.directory) ||
      request.directory.empty() || request.members.empty()) {
    return nullptr;
  }
  // members_ holds nothing but lists that passed isDosName, so an equal list needs no second
  // check. It is emptied before a new list is checked, and a refused one leaves it empty.
  if (!std::equal(request.members.begin(), request.members.end(), members_.begin(),
                  members_.end())) {
    members_.clear();
    for (std::string_view member : request.members) {
      if (!isDosName(member)) return nullptr;
    }
    members_.assign(request.members.begin(), request.members.end());
  }
  // The remembered entry points into commands_, so the table must not be changed once requests are
  // served. The name must match exactly here, letter case included.
  if (lastArchiver_ != nullptr && lastArchiver_->name == request.archiverCommand) {
    return lastArchiver_;
  }
  for (const BuiltinCommand& command : commands_) {
    if (command.extractFrom && command.name == request.archiverCommand) {
      lastArchiver_ = &command;
      return &command;
    }
  }
  return nullptr;
}

Status BuiltinInterpreter::extract(const ExtractionRequest& request) {
  const BuiltinCommand* entry = archiverFor(request);
  if (entry == nullptr) return run(request.line());
  forgetLastLine();
  // As ">NUL" behind the line: whatever the command says is discarded.
  CommandContext context(resolver_, std::string("NUL"), memory_, sweep_);
  try {
    std::string archiveHostPath;
    if (context.openOutput() &&
        context.resolveIn(request.directory, request.name, &archiveHostPath)) {
      // The end of the host path shows how the disk spells the name. Asked for GAME.ZIP, a path
      // ending in GAME.ZIP gives kAsAsked, game.zip gives kSmallLetters and Game.zip gives kOther.
      // The min keeps substr in range when the path is shorter than the name.
      std::string_view found =
          std::string_view(archiveHostPath)
              .substr(archiveHostPath.size() -
                      std::min(archiveHostPath.size(), request.name.size()));
      lastArchiveSpelling_ = found == request.name ? Spelling::kAsAsked
                             : found == inSmallLetters(request.name)
                                 ? Spelling::kSmallLetters
                                 : Spelling::kOther;
      entry->extractFrom(context, archiveHostPath, members_);
    }
    lastExtraction_ = context.extraction();
    lastArchiveRead_ = context.archiveRead();
  } catch (const std::bad_alloc&) {
    return Status::Failure("running \"" + request.line() + "\": out of memory");
  }
  return context.writeFailure();
}

void BuiltinInterpreter::announce(const ExtractionRequest& request) {
  const BuiltinCommand* entry = archiverFor(request);
  if (entry == nullptr) {
    prefetch(request.line());
    return;
  }
  if (!entry->announceFrom) return;
  try {
    std::string archiveHostPath;
    Status s;
    // The spelling of the last archive extracted serves as the guess for this one; with kOther the
    // entry is looked up instead. A wrong guess does not decide what is extracted, because extract
    // resolves the name itself.
    if (lastArchiveSpelling_ == Spelling::kAsAsked) {
      s = resolver_.spellIn(request.directory, request.name, &archiveHostPath);
    } else if (lastArchiveSpelling_ == Spelling::kSmallLetters) {
      s = resolver_.spellIn(request.directory, inSmallLetters(request.name),
                            &archiveHostPath);
    } else {
      DosPathResolver::Entry found;
      s = resolver_.resolveEntryIn(request.directory, request.name, &archiveHostPath,
                                   &found);
    }
    if (s.ok()) entry->announceFrom(archiveHostPath, members_);
  } catch (const std::bad_alloc&) {
    // Nothing was begun; the request itself meets the shortage when it runs.
  }
}

// The first entry whose words all begin the line wins, and `args` becomes the words after them.
// "ATTRIB -H -R -S A.TXT" matches four words and leaves one argument; "ATTRIB -H" is too short to
// match.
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
  // The command is looked up before any condition is tested, so an unknown one is reported even
  // where a condition would have failed.
  if (entry == nullptr) {
    context.writeLine(kBadCommand);
    return;
  }
  // Walks the conditions from the left until it reaches the command. In "IF EXIST A IF EXIST B DEL
  // B" it tests A, then B, and stops at the seventh word, DEL.
  for (CommandArguments rest = words; rest.data() != command.data();
       rest = rest.subspan(kIfExistWords)) {
    if (!exists(rest[2], context)) return;
  }
  if (!entry->opensOutputItself && !context.openOutput()) return;
  if (!entry->run(context, args)) context.writeLine(kBadCommand);
}

bool BuiltinInterpreter::exists(const std::string& dosPath,
                                CommandContext& context) const {
  // Memory is asked first, so a file kept there exists whatever the disk holds; a name the disk
  // cannot hold is settled without a lookup.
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
  // COPY/Y has an entry of its own because lines split at blanks, which makes it a single word
  // that COPY does not match.
  BuiltinCommandTable table = {
      {"VER", runVer},   {"DIR", runDir},
      {"DEL", runDel},   {"ATTRIB -H -R -S", runAttrib},
      {"COPY", runCopy}, {"COPY/Y", runCopy},
  };
  // Announcements only where something can be read ahead.
  bool announce = extractor.readsAhead();
  for (std::string_view archiver : chainedArchiverCommands()) {
    table.push_back(
        {std::string(archiver), archiverCommand(extractor, archiver), false,
         announce ? archiverAnnouncement(extractor, archiver) : CommandAnnouncement(),
         archiveExtraction(extractor, archiver),
         announce ? archiveAnnouncement(extractor, archiver) : ArchiveAnnouncement()});
  }
  return table;
}

}  // namespace korvane
