#include "import/import_description.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>

#include "import/description_text.h"
#include "import/extract_description.h"
#include "listing/dir_line.h"
#include "listing/dos_text.h"
#include "listing/listing_line.h"
#include "platform/vocabulary/scratch_names.h"
#include "run/context/console.h"
#include "run/context/run_context.h"
#include "shell/command_lines.h"
#include "shell/run_shell.h"

namespace korvane {
namespace {

// Only this much of a description line fits into a listing line.
constexpr std::size_t kTextWidth = 45;
constexpr std::size_t kEchoRuleWidth = 79;
constexpr unsigned char kLineFeed = 10;
constexpr unsigned char kFirstPrintable = 32;
// The extractors write no more of a member than this; a description that an outside
// command interpreter wrote is held to the same bound.
constexpr std::size_t kMaxDescriptionBytes = std::size_t{1} << 20;

// The state of one import, and what each line end does with it.
class DescriptionImport {
 public:
  DescriptionImport(RunContext& context, const DirEntry& entry)
      : context_(context), entry_(entry) {}

  // Reads the whole description, cleans it and writes its lines; stops early at ESC.
  Status run(bool* escPressed);
  // What the console shows once the import is over.
  void printOutcome();
  // The entry as written, CR LF after each line; empty when the description had no
  // line to write.
  const std::string& written() const { return written_; }
  int lines() const { return std::min(lineCount_, static_cast<int>(context_.maxLines)); }

 private:
  // The cleaning needs the whole text (a SAUCE record sits at its end, and whether it
  // is UTF-8 depends on all of it), so the bytes are gathered first.
  Status readAll(bool* escPressed);
  // The line rules over the cleaned text; stops when the limit is passed.
  Status writeLines(std::string_view text);
  // Handles the end of `currentLine_`; `*finished` when the import is over.
  Status endLine(bool* finished);

  RunContext& context_;
  const DirEntry& entry_;
  std::string bytes_;
  std::string written_;
  std::string currentLine_;
  int lineCount_ = 0;
  bool atEnd_ = false;
};

Status DescriptionImport::run(bool* escPressed) {
  Status s = readAll(escPressed);
  if (!s.ok() || *escPressed) return s;
  return writeLines(cleanDescription(bytes_));
}

// The keyboard counts as polled before every byte and once more when a read has found
// the end, so ESC is noticed within one byte however long the description: the bytes
// are read in one piece, then the key source is asked once for all those polls, which
// take as many keys typed ahead as single polls would (an ESC among them ends it
// there). A read that fails had its poll before it, and an ESC in time still wins.
Status DescriptionImport::readAll(bool* escPressed) {
  Status read = context_.channel3.readUpTo(kMaxDescriptionBytes, &bytes_);
  // A poll before each byte read, one before the read that failed or found the end,
  // and one after the end was found; at the bound the last byte's read ends it.
  std::size_t polls = bytes_.size() + 1;
  if (read.ok() && bytes_.size() < kMaxDescriptionBytes) ++polls;
  if (context_.console.pollKeys(polls) == kEscKey) {
    *escPressed = true;
    return Status::Ok();
  }
  return read;
}

Status DescriptionImport::writeLines(std::string_view text) {
  bool finished = false;
  auto printable = [](char c) {
    return static_cast<unsigned char>(c) >= kFirstPrintable;
  };
  for (auto at = text.begin(); at != text.end();) {
    if (printable(*at)) {
      // A run of printable bytes: what fits in the line's width is kept.
      auto runEnd = std::find_if_not(at, text.end(), printable);
      const std::size_t room = kTextWidth - std::min(currentLine_.size(), kTextWidth);
      const std::size_t run = static_cast<std::size_t>(runEnd - at);
      currentLine_.append(at, at + static_cast<std::ptrdiff_t>(std::min(run, room)));
      at = runEnd;
      continue;
    }
    if (static_cast<unsigned char>(*at++) == kLineFeed) {
      Status s = endLine(&finished);
      if (!s.ok() || finished) return s;
    }
  }
  atEnd_ = true;
  return endLine(&finished);
}

Status DescriptionImport::endLine(bool* finished) {
  currentLine_.resize(trimTrailingBlanks(currentLine_).size());
  if (!currentLine_.empty()) {
    ++lineCount_;
    if (lineCount_ > context_.maxLines) {
      *finished = true;
      return Status::Ok();
    }
    const std::string line = lineCount_ == 1
                                 ? formatEntryLine(entry_.fileName, entry_.sizeField,
                                                   entry_.dateField, currentLine_)
                                 : formatContinuationLine(currentLine_);
    Status s = context_.channel2.writeLine(line);
    if (!s.ok()) return s;
    if (lineCount_ == 1) ++context_.entriesAdded;
    written_ += line;
    written_ += "\r\n";
  }
  if (atEnd_) {
    *finished = true;
    return Status::Ok();
  }
  if (context_.verbose) context_.console.printLine(currentLine_);
  currentLine_.clear();
  return Status::Ok();
}

void DescriptionImport::printOutcome() {
  if (!context_.verbose) {
    context_.console.printLine("SUCCESSFUL");
    return;
  }
  // The last line of a file without a final line feed was written but not yet shown.
  if (lineCount_ <= context_.maxLines && !currentLine_.empty()) {
    context_.console.printLine(currentLine_);
  }
  context_.console.printRule(kEchoRuleWidth);
}

}  // namespace

Status importDescription(RunContext& context, const DirEntry& entry,
                         DescriptionSource source, bool* escPressed) {
  *escPressed = false;
  context.console.printText(source == DescriptionSource::kDescSdi
                                ? "DESC.SDI found...          "
                                : "FILE_ID.DIZ found...       ");
  if (context.verbose) context.console.printRule(kEchoRuleWidth);

  DescriptionImport import(context, entry);
  Status s = import.run(escPressed);
  if (!s.ok() || *escPressed) return s;

  context.channel3.close();
  s = removeDescriptionFiles(context, ShellDialect{});
  if (!s.ok()) return s;
  import.printOutcome();
  if (import.written().empty()) {
    return context.report.skipped(entry.fileName, kEmptyDescription);
  }
  return context.report.added(
      entry.fileName, source == DescriptionSource::kDescSdi ? kDescSdi : kFileIdDiz,
      import.lines(), import.written());
}

}  // namespace korvane
