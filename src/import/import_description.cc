#include "import/import_description.h"

#include <algorithm>
#include <array>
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
// The extractors write no more of a member than this; a description that an outside
// command interpreter wrote is held to the same bound.
constexpr std::size_t kMaxDescriptionBytes = std::size_t{1} << 20;
// Room made for an entry at once: a dozen full lines.
constexpr std::size_t kEntryBytesAhead = 1024;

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
  // Handles the end of the current line; `*finished` when the import is over.
  Status endLine(bool* finished);
  // Writes what the entry holds beyond what was written of it already.
  Status writePending();
  std::string_view currentLine() const { return {line_.data(), lineSize_}; }

  RunContext& context_;
  const DirEntry& entry_;
  std::string bytes_;
  std::string cleaned_;  // where the cleaning puts a text it changed
  // The entry is put together here and written in one piece (with -V, up to each line
  // shown, so that the console still shows only lines that were written).
  std::string written_;
  std::size_t writtenOut_ = 0;
  // The current line: no more than fits in the listing line is ever kept.
  std::array<char, kTextWidth> line_;
  std::size_t lineSize_ = 0;
  int lineCount_ = 0;
  bool atEnd_ = false;
};

Status DescriptionImport::run(bool* escPressed) {
  Status s = readAll(escPressed);
  if (!s.ok() || *escPressed) return s;
  return writeLines(cleanDescription(bytes_, &cleaned_));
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

// Printable bytes (32 and up) go on the line while it has room; a line feed ends it;
// every other control byte (CR, tab, NUL, Ctrl-Z) is dropped. A line that is full
// takes nothing more up to its line feed.
Status DescriptionImport::writeLines(std::string_view text) {
  written_.reserve(kEntryBytesAhead);
  bool finished = false;
  std::size_t at = 0;
  while (at < text.size()) {
    if (lineSize_ == kTextWidth) {
      at = std::min(text.find(static_cast<char>(kLineFeed), at), text.size());
    } else {
      const std::size_t runEnd = findControlByte(text, at);
      const std::size_t take = std::min(runEnd - at, kTextWidth - lineSize_);
      std::copy_n(text.data() + at, take, line_.data() + lineSize_);
      lineSize_ += take;
      at = runEnd;
    }
    if (at == text.size()) break;
    if (static_cast<unsigned char>(text[at++]) == kLineFeed) {
      Status s = endLine(&finished);
      if (!s.ok()) return s;
      if (finished) return writePending();
    }
  }
  atEnd_ = true;
  Status s = endLine(&finished);
  if (!s.ok()) return s;
  return writePending();
}

Status DescriptionImport::endLine(bool* finished) {
  lineSize_ = trimTrailingBlanks(currentLine()).size();
  if (lineSize_ > 0) {
    ++lineCount_;
    if (lineCount_ > context_.maxLines) {
      *finished = true;
      return Status::Ok();
    }
    if (lineCount_ == 1) {
      appendEntryLine(&written_, entry_.fileName, entry_.sizeField, entry_.dateField,
                      currentLine());
    } else {
      appendContinuationLine(&written_, currentLine());
    }
    written_ += "\r\n";
  }
  if (atEnd_) {
    *finished = true;
    return Status::Ok();
  }
  if (context_.verbose) {
    Status s = writePending();
    if (!s.ok()) return s;
    context_.console.printLine(currentLine());
  }
  lineSize_ = 0;
  return Status::Ok();
}

Status DescriptionImport::writePending() {
  if (writtenOut_ == written_.size()) return Status::Ok();
  Status s =
      context_.channel2.writeEndedLines(std::string_view(written_).substr(writtenOut_));
  if (!s.ok()) return s;
  // The first write holds the entry line.
  if (writtenOut_ == 0) ++context_.entriesAdded;
  writtenOut_ = written_.size();
  return Status::Ok();
}

void DescriptionImport::printOutcome() {
  if (!context_.verbose) {
    context_.console.printLine("SUCCESSFUL");
    return;
  }
  // The last line of a file without a final line feed was written but not yet shown.
  if (lineCount_ <= context_.maxLines && lineSize_ > 0) {
    context_.console.printLine(currentLine());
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
