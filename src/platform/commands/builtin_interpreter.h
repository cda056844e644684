// BuiltinInterpreter runs the program's command lines inside the process, in place of
// a DOS command interpreter: it takes a line apart into words and an output
// redirection, and carries it out through its table of commands, with IF EXIST in
// front of any of them. A line it does not accept is answered "Bad command or file
// name" and has no effect. Nothing is ever handed to a Unix shell. What goes wrong
// inside a command is reported on the command's output, as DOS does; run() fails only
// when a file the command had to write could not be written, or memory ran out.
#ifndef KORVANE_PLATFORM_COMMANDS_BUILTIN_INTERPRETER_H_
#define KORVANE_PLATFORM_COMMANDS_BUILTIN_INTERPRETER_H_

#include <string>
#include <vector>

#include "platform/base/abandoned_names.h"
#include "platform/command_interpreter.h"
#include "platform/commands/builtin_command.h"

namespace korvane {

class ArchiveExtractor;
class DosPathResolver;

class BuiltinInterpreter : public CommandInterpreter {
 public:
  // `resolver`, and `memory` when given, must outlive the interpreter. With `memory` the
  // scratch files it keeps never touch the disk. `sweep`, when given, removes what
  // ended runs left beside the files that COPY replaces; it must outlive the
  // interpreter too.
  BuiltinInterpreter(DosPathResolver& resolver, BuiltinCommandTable commands,
                     MemoryFiles* memory = nullptr, AbandonedNameSweep* sweep = nullptr);

  Status run(const std::string& commandLine) override;
  bool isBuiltIn() const override { return true; }
  // No line is handed to a shell, so a line may be as long as it comes; each path in
  // it is one the system can take (PATH_MAX, its final NUL aside).
  CommandLimits commandLimits() const override;
  ExtractionOutcome lastExtraction() const override { return lastExtraction_; }
  std::optional<ArchiveFacts> lastArchiveRead() const override {
    return lastArchiveRead_;
  }
  std::vector<LeftOutEntry> leftOutOfDirectory() const override { return leftOut_; }
  // Passes the line to the announcement of its command, if it has one; the line's IF
  // EXIST conditions and output are left for when it runs.
  void prefetch(const std::string& commandLine) override;
  // Whether any command of the table has an announcement.
  bool readsAhead() const override { return readsAhead_; }

  // The requests of each archive are carried out without their lines: what a line
  // would have given, with nothing to take apart again. A request whose parts hold
  // what this layer's lines treat apart (a blank, ">", a NUL) runs as its line, and so
  // gives the same.
  bool takesRequests() const override { return true; }
  // Nothing is done, and nothing looked at, for a scratch file kept in memory that is
  // not there and that the disk is known not to hold.
  Status remove(const RemovalRequest& request) override;
  // The archive's directory is resolved as the resolver keeps it; the archive's own
  // lookup is its only look at the disk.
  Status extract(const ExtractionRequest& request) override;
  // Looks at nothing on the disk while the archives of the directory have been found
  // under the names DIR gave them, or under those names in small letters: the
  // read-ahead opens the archive itself.
  void announce(const ExtractionRequest& request) override;

 private:
  // The archiver command of `request`, when it can be carried out in its parts; the
  // members it names are then in `members_`.
  const BuiltinCommand* archiverFor(const ExtractionRequest& request);
  void forgetLastLine();
  const BuiltinCommand* find(CommandArguments words, CommandArguments* args) const;
  void execute(CommandArguments words, CommandContext& context) const;
  bool exists(const std::string& dosPath, CommandContext& context) const;

  DosPathResolver& resolver_;
  BuiltinCommandTable commands_;
  MemoryFiles* memory_;
  AbandonedNameSweep* sweep_;
  bool readsAhead_ = false;
  std::vector<std::vector<std::string>> nameWords_;  // per entry of commands_
  ExtractionOutcome lastExtraction_;                 // of the last line run
  std::optional<ArchiveFacts> lastArchiveRead_;      // of the last line run
  std::vector<LeftOutEntry> leftOut_;                // by the last line's DIR
  // How the last archive extracted was spelt on the disk.
  enum class Spelling { kAsAsked, kSmallLetters, kOther };
  Spelling lastArchiveSpelling_ = Spelling::kAsAsked;
  // The last request's archiver command and members, found valid: the next request
  // of every archive names the same.
  const BuiltinCommand* lastArchiver_ = nullptr;
  std::vector<std::string> members_;
};

// The real layer's table: VER, DIR, DEL, ATTRIB -H -R -S, COPY, COPY/Y, and the
// archiver commands, which go to `extractor`; it must outlive the table.
BuiltinCommandTable standardBuiltinCommands(ArchiveExtractor& extractor);

}  // namespace korvane

#endif  // KORVANE_PLATFORM_COMMANDS_BUILTIN_INTERPRETER_H_
