#include "import/import_description.h"

#include <string>

#include "listing/dir_line.h"
#include "listing/dos_text.h"
#include "listing/listing_line.h"
#include "run/console.h"
#include "run/run_context.h"
#include "shell/command_lines.h"
#include "shell/run_shell.h"

namespace korvane {
namespace {

// Only this much of a description line fits into a listing line.
constexpr std::size_t kTextWidth = 45;
constexpr std::size_t kEchoRuleWidth = 79;
constexpr unsigned char kLineFeed = 10;
constexpr unsigned char kFirstPrintable = 32;

// The state of one import, and what each line end does with it.
class DescriptionImport {
 public:
  DescriptionImport(RunContext& context, const DirEntry& entry)
      : context_(context), entry_(entry) {}

  // Reads the whole description; stops early at ESC or when the limit is passed.
  Status run(bool* escPressed);
  // What the console shows once the import is over.
  void printOutcome();

 private:
  // Handles the end of `currentLine_`; `*finished` when the import is over.
  Status endLine(bool* finished);

  RunContext& context_;
  const DirEntry& entry_;
  std::string currentLine_;
  int lineCount_ = 0;
  bool atEnd_ = false;
};

Status DescriptionImport::run(bool* escPressed) {
  bool readFoundNothing = false;
  for (;;) {
    if (context_.console.pollKey() == kEscKey) {
      *escPressed = true;
      return Status::Ok();
    }
    bool lineEnded = false;
    if (readFoundNothing) {
      atEnd_ = true;
      lineEnded = true;
    } else {
      bool got = false;
      unsigned char byte = 0;
      Status s = context_.channel3.readByte(&got, &byte);
      if (!s.ok()) return s;
      readFoundNothing = !got;
      if (byte >= kFirstPrintable) {
        if (currentLine_.size() < kTextWidth) currentLine_ += static_cast<char>(byte);
      } else if (byte == kLineFeed) {
        lineEnded = true;
      }
    }
    if (!lineEnded) continue;
    bool finished = false;
    Status s = endLine(&finished);
    if (!s.ok() || finished) return s;
  }
}

Status DescriptionImport::endLine(bool* finished) {
  currentLine_.resize(trimTrailingBlanks(currentLine_).size());
  if (!currentLine_.empty()) {
    ++lineCount_;
    if (lineCount_ > context_.maxLines) {
      *finished = true;
      return Status::Ok();
    }
    Status s;
    if (lineCount_ == 1) {
      s = context_.channel2.writeLine(formatEntryLine(entry_.fileName, entry_.sizeField,
                                                      entry_.dateField, currentLine_));
      ++context_.entriesAdded;
    } else {
      s = context_.channel2.writeLine(formatContinuationLine(currentLine_));
    }
    if (!s.ok()) return s;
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
  s = runShellLines(context, commands::removeDescriptionsAfterImport());
  if (!s.ok()) return s;
  import.printOutcome();
  return Status::Ok();
}

}  // namespace korvane
