// The description's cleaning and line rules as they were first written, a byte and a
// line at a time, against the ones in use, which scan runs and write each entry in one
// piece: the same text, the same entry, console, report and outcome for tricky inputs
// (real descriptions, ANSI, SAUCE, UTF-8, tabs, CR and LF mixes, Ctrl-Z, long lines,
// blank lines at the end, each line limit) and for a scratch output that fails part way.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "import/description_text.h"
#include "import/extract_description.h"
#include "import/import_description.h"
#include "listing/dir_line.h"
#include "listing/dos_text.h"
#include "listing/listing_line.h"
#include "platform/code_page_437.h"
#include "platform/vocabulary/scratch_names.h"
#include "run/context/console.h"
#include "run/context/run_context.h"
#include "shell/command_lines.h"
#include "shell/run_shell.h"
#include "support/fake_platform.h"

namespace korvane {
namespace {
namespace first_written {
namespace text {

constexpr char kCtrlZ = 26;
constexpr char kBell = 7;
constexpr char kEscape = 27;
constexpr char kLineFeed = 10;

// SAUCE, the record that ANSI editors append to a drawing: 128 bytes that begin with
// this ID, after an optional comment block of kCommentId and 64 bytes per line.
constexpr std::string_view kSauceId = "SAUCE00";
constexpr std::string_view kCommentId = "COMNT";
constexpr std::size_t kSauceSize = 128;
constexpr std::size_t kCommentCountOffset = 104;
constexpr std::size_t kCommentLineSize = 64;

// A terminal moves the cursor no further than its last column, and that is already
// past the columns a listing keeps; the bound also keeps a crafted count harmless.
constexpr std::size_t kScreenWidth = 80;

bool inRange(char c, unsigned char low, unsigned char high) {
  unsigned char byte = static_cast<unsigned char>(c);
  return byte >= low && byte <= high;
}

// The description without its SAUCE record. Editors write a Ctrl-Z before the record
// so that DOS's TYPE stops there, and that Ctrl-Z marks where the text ends even when
// stray bytes follow the record. Without it, a record can only be recognised at its
// fixed place in the last 128 bytes.
std::string_view withoutSauce(std::string_view text) {
  for (std::size_t at = text.find(kCtrlZ); at != std::string_view::npos;
       at = text.find(kCtrlZ, at + 1)) {
    std::string_view after = text.substr(at + 1);
    if (after.starts_with(kSauceId) || after.starts_with(kCommentId)) {
      return text.substr(0, at);
    }
  }
  if (text.size() < kSauceSize) return text;
  std::size_t record = text.size() - kSauceSize;
  if (!text.substr(record).starts_with(kSauceId)) return text;
  std::size_t comments = static_cast<unsigned char>(text[record + kCommentCountOffset]);
  std::size_t block = kCommentId.size() + comments * kCommentLineSize;
  if (comments > 0 && block <= record &&
      text.substr(record - block).starts_with(kCommentId)) {
    return text.substr(0, record - block);
  }
  return text.substr(0, record);
}

// An escape sequence as the text at an ESC holds it.
struct EscapeSequence {
  bool complete = false;   // false: the text ends, or a byte comes that cannot belong
  std::size_t end = 0;     // one past its final byte
  std::size_t blanks = 0;  // what it draws: the blanks a cursor-forward moves over
};

// ESC [ n C moves the cursor n columns on; a missing or zero count means one.
std::size_t cursorForwardBlanks(std::string_view parameters) {
  std::size_t count = 0;
  for (char c : parameters) {
    if (!inRange(c, '0', '9')) return 0;
    count = std::min(count * 10 + static_cast<std::size_t>(c - '0'), kScreenWidth);
  }
  return std::max<std::size_t>(count, 1);
}

// An operating system command, ESC ] text, sets a window title and the like; its text
// runs to a BEL or to the string terminator ESC \. An ESC followed by anything else
// cancels it, as a terminal does, and starts a sequence of its own. A line end before
// the terminator leaves it unterminated.
EscapeSequence operatingSystemCommandAt(std::string_view text, std::size_t start) {
  EscapeSequence sequence;
  for (std::size_t at = start + 2; at < text.size(); ++at) {
    if (text[at] == kLineFeed) break;
    if (text[at] == kBell) {
      sequence.end = at + 1;
    } else if (text[at] == kEscape) {
      bool terminator = at + 1 < text.size() && text[at + 1] == '\\';
      sequence.end = terminator ? at + 2 : at;
    } else {
      continue;
    }
    sequence.complete = true;
    break;
  }
  return sequence;
}

// The sequence starting at the ESC at `start`: a control sequence (ESC [, parameter
// bytes 0x30-0x3F, intermediate bytes 0x20-0x2F, one final byte 0x40-0x7E), an
// operating system command (ESC ] up to its terminator), or any other escape sequence
// (ESC, intermediate bytes, one final byte 0x30-0x7E).
EscapeSequence escapeSequenceAt(std::string_view text, std::size_t start) {
  std::size_t at = start + 1;
  if (at < text.size() && text[at] == ']') return operatingSystemCommandAt(text, start);
  auto skip = [&](unsigned char low, unsigned char high) {
    while (at < text.size() && inRange(text[at], low, high)) ++at;
  };
  EscapeSequence sequence;
  if (at < text.size() && text[at] == '[') {
    std::size_t parameters = ++at;
    skip(0x30, 0x3F);
    std::string_view parameterBytes = text.substr(parameters, at - parameters);
    std::size_t intermediates = at;
    skip(0x20, 0x2F);
    if (at == text.size() || !inRange(text[at], 0x40, 0x7E)) return sequence;
    if (text[at] == 'C' && at == intermediates) {
      sequence.blanks = cursorForwardBlanks(parameterBytes);
    }
  } else {
    skip(0x20, 0x2F);
    if (at == text.size() || !inRange(text[at], 0x30, 0x7E)) return sequence;
  }
  sequence.complete = true;
  sequence.end = at + 1;
  return sequence;
}

// Dropping only the ESC would leave "[1;33m" in the text. A sequence that never ends
// cannot be told from the text after it, so the rest of its line goes with it.
std::string withoutEscapeSequences(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t escape = text.find(kEscape, at);
    out.append(text.substr(at, escape - at));
    if (escape == std::string_view::npos) break;
    EscapeSequence sequence = escapeSequenceAt(text, escape);
    if (sequence.complete) {
      out.append(sequence.blanks, ' ');
      at = sequence.end;
    } else {
      at = std::min(text.find(kLineFeed, escape), text.size());
    }
  }
  return out;
}

// The forms of a UTF-8 character by its first byte: how many bytes it takes, the bits
// its first byte gives, and the least value it may carry (less would be overlong).
struct Utf8Form {
  unsigned char firstLow, firstHigh;
  std::size_t length;
  unsigned char valueBits;
  char32_t smallest;
};

constexpr Utf8Form kUtf8Forms[] = {
    {0xC0, 0xDF, 2, 0x1F, 0x80},
    {0xE0, 0xEF, 3, 0x0F, 0x800},
    {0xF0, 0xF7, 4, 0x07, 0x10000},
};

// Decodes the character whose first byte, above 127, is text[*at] and moves *at past
// it. False for anything that is not well-formed UTF-8: a stray continuation byte, a
// sequence cut short, an overlong form, a surrogate, a value past U+10FFFF.
bool decodeUtf8(std::string_view text, std::size_t* at, char32_t* character) {
  const Utf8Form* form = std::find_if(
      std::begin(kUtf8Forms), std::end(kUtf8Forms),
      [&](const Utf8Form& f) { return inRange(text[*at], f.firstLow, f.firstHigh); });
  if (form == std::end(kUtf8Forms) || text.size() - *at < form->length) return false;
  char32_t value = static_cast<unsigned char>(text[*at]) & form->valueBits;
  for (std::size_t i = 1; i < form->length; ++i) {
    if (!inRange(text[*at + i], 0x80, 0xBF)) return false;
    value = value << 6 | (static_cast<unsigned char>(text[*at + i]) & 0x3F);
  }
  if (value < form->smallest || value > 0x10FFFF ||
      (value >= 0xD800 && value <= 0xDFFF)) {
    return false;
  }
  *at += form->length;
  *character = value;
  return true;
}

struct Cp437Character {
  char32_t unicode;
  unsigned char byte;
};

// The upper half of the code page, sorted by character for the way back.
constexpr std::array<Cp437Character, 128> makeUpperHalfByCharacter() {
  std::array<Cp437Character, 128> table{};
  for (int i = 0; i < 128; ++i) {
    table[i] = {kCp437UpperHalf[i], static_cast<unsigned char>(128 + i)};
  }
  std::sort(table.begin(), table.end(),
            [](Cp437Character a, Cp437Character b) { return a.unicode < b.unicode; });
  return table;
}

constexpr std::array<Cp437Character, 128> kUpperHalfByCharacter =
    makeUpperHalfByCharacter();

std::optional<unsigned char> cp437ByteOf(char32_t character) {
  auto found = std::lower_bound(
      kUpperHalfByCharacter.begin(), kUpperHalfByCharacter.end(), character,
      [](Cp437Character entry, char32_t c) { return entry.unicode < c; });
  if (found == kUpperHalfByCharacter.end() || found->unicode != character) {
    return std::nullopt;
  }
  return found->byte;
}

// The text in CP437 when it is UTF-8 through and through and every character has a
// byte in the code page; nothing otherwise. Real CP437 art almost never passes, since
// its frame and shading bytes do not line up as UTF-8. ASCII alone comes out as it
// went in, so only a text with a multi-byte character is ever changed.
std::optional<std::string> cp437FromUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    if (static_cast<unsigned char>(text[at]) < 0x80) {
      out.push_back(text[at++]);
      continue;
    }
    char32_t character = 0;
    if (!decodeUtf8(text, &at, &character)) return std::nullopt;
    std::optional<unsigned char> byte = cp437ByteOf(character);
    if (!byte) return std::nullopt;
    out.push_back(static_cast<char>(*byte));
  }
  return out;
}

}  // namespace text

std::string clean(std::string_view bytes) {
  std::string text = text::withoutEscapeSequences(text::withoutSauce(bytes));
  if (std::optional<std::string> converted = text::cp437FromUtf8(text)) {
    return *converted;
  }
  return text;
}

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
  return writeLines(clean(bytes_));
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

Status import(RunContext& context, const DirEntry& entry, DescriptionSource source,
              bool* escPressed) {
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

}  // namespace first_written

// Descriptions to try: the real ones kept as fixtures, those of the directory that
// KORVANE_DESCRIPTION_CORPUS names (when set), hand-picked edges and pieces of all of
// them put together at random (with a fixed seed).
std::vector<std::string> tryingDescriptions() {
  std::vector<std::string> out;
  auto readDirectory = [&](const std::filesystem::path& directory) {
    std::error_code error;
    std::vector<std::filesystem::path> files;
    for (const auto& file : std::filesystem::directory_iterator(directory, error)) {
      if (file.is_regular_file()) files.push_back(file.path());
    }
    std::sort(files.begin(), files.end());
    for (const auto& file : files) {
      std::ifstream in(file, std::ios::binary);
      std::ostringstream bytes;
      bytes << in.rdbuf();
      out.push_back(bytes.str());
    }
  };
  readDirectory(std::filesystem::path(KORVANE_FIXTURES_DIR) / "descriptions");
  if (const char* corpus = std::getenv("KORVANE_DESCRIPTION_CORPUS")) {
    readDirectory(corpus);
  }

  std::string sauce = "SAUCE00Tool";
  sauce.resize(128, '\0');
  sauce[90] = '\xdb';
  std::string sauceWithComment = sauce;
  sauceWithComment[104] = 1;
  const std::string comment = "COMNT" + std::string(64, 'c');
  const std::string longRun(120, 'L');
  const std::vector<std::string> pieces = {"DEMO TOOL 1.0",
                                           "Easy to use",
                                           "   ",
                                           " ",
                                           "\r\n",
                                           "\n",
                                           "\r",
                                           "\n\n\n",
                                           "\t",
                                           "\x1a",
                                           std::string(1, '\0'),
                                           "\x7f",
                                           "\x01\x02",
                                           longRun,
                                           std::string(44, 'w') + "  x",
                                           std::string(45, 'v') + "\t\r",
                                           "a b   ",
                                           "\x1b[1;33m",
                                           "\x1b[0m",
                                           "\x1b[5C",
                                           "\x1b[C",
                                           "\x1b[200C",
                                           "\x1b[2;5H",
                                           "\x1b[",
                                           "\x1b[12",
                                           "\x1b(B",
                                           "\x1b]0;title\x07",
                                           "\x1b]2;t\x1b\\",
                                           "\x1b]0;cut",
                                           "\x1b\x1b",
                                           "\x1b",
                                           "\xe2\x94\x80",
                                           "\xe2\x96\x84",
                                           "caf\xc3\xa9",
                                           "\xc2\xb0",
                                           "\xe2\x82\xac",
                                           "\xc3",
                                           "\xf0\x9f\x98\x80",
                                           "\xed\xa0\x80",
                                           "\xc0\xaf",
                                           "\xc9\xcd\xbb",
                                           "\xb0\xb1\xb2\xdb",
                                           "\x80\xff",
                                           "\x1a" + sauce,
                                           sauce,
                                           "\x1a" + comment + sauceWithComment,
                                           comment + sauceWithComment,
                                           "\x1aSAUCE00",
                                           "\x1a"
                                           "COMNT",
                                           "SAUCE00",
                                           "%CODE",
                                           "|bar|",
                                           "\\PATH"};
  const std::vector<std::string> edges = {
      "",
      "\n",
      "\r\n\r\n",
      "   \n   ",
      "X",
      "X\n",
      std::string(45, 'x'),
      std::string(46, 'x') + "\n" + std::string(45, ' ') + "y\n",
      std::string(1 << 16, 'z') + "\nEND\n",
      "LINE\n\n\n\n   \n\t\n\x1a\x1a\x1a",
      "\x1b[31m\n\x1b[0m\n",
      sauce,
      "\x1a" + sauce + "\r\nafter",
  };
  out.insert(out.end(), edges.begin(), edges.end());
  const std::size_t realOnes = out.size();
  std::mt19937 random(22);
  for (int i = 0; i < 1500; ++i) {
    std::string bytes;
    const int count = static_cast<int>(random() % 40);
    for (int n = 0; n < count; ++n) {
      if (random() % 8 == 0 && realOnes > 0) {
        // A slice of a real description.
        const std::string& real = out[random() % realOnes];
        const std::size_t from = real.empty() ? 0 : random() % real.size();
        bytes += real.substr(from, random() % 200);
      } else if (random() % 8 == 0) {
        bytes.push_back(static_cast<char>(random() % 256));
      } else {
        bytes += pieces[random() % pieces.size()];
      }
    }
    out.push_back(std::move(bytes));
  }
  return out;
}

TEST(DescriptionRulesTest, CleaningGivesWhatTheByteByByteCleaningGave) {
  std::string reused = "left over from before";
  for (const std::string& bytes : tryingDescriptions()) {
    const std::string expected = first_written::clean(bytes);
    ASSERT_EQ(cleanDescription(bytes), expected) << testing::PrintToString(bytes);
    std::string buffer;
    ASSERT_EQ(cleanDescription(bytes, &buffer), expected)
        << testing::PrintToString(bytes);
    ASSERT_EQ(cleanDescription(bytes, &reused), expected)
        << testing::PrintToString(bytes);
  }
}

// What one import leaves behind.
struct Outcome {
  bool ok = false;
  std::string message;
  bool esc = false;
  std::string scratch;
  std::string console;
  int entriesAdded = 0;
  std::vector<std::string> commands;
  int polls = 0;

  bool operator==(const Outcome&) const = default;
};

void PrintTo(const Outcome& o, std::ostream* out) {
  *out << "ok " << o.ok << " message " << testing::PrintToString(o.message) << " esc "
       << o.esc << " entries " << o.entriesAdded << " polls " << o.polls << "\nscratch "
       << testing::PrintToString(o.scratch) << "\nconsole "
       << testing::PrintToString(o.console);
}

using ImportFunction = Status (*)(RunContext&, const DirEntry&, DescriptionSource, bool*);

// `failAfter`: the scratch output takes that many bytes, then its writes fail.
Outcome importWith(ImportFunction import, const std::string& bytes, float maxLines,
                   bool verbose, std::optional<std::size_t> failAfter = std::nullopt,
                   std::vector<int> keys = {}) {
  FakePlatform fake;
  fake.keys = ScriptedKeys(std::move(keys));
  RunContext context(fake.platform);
  context.maxLines = maxLines;
  context.verbose = verbose;
  fake.files.files["FILE_ID.DIZ"] = bytes;
  if (failAfter) {
    fake.files.failOn(FileOperation::kWrite, "DIR20.TMP",
                      "writing DIR20.TMP: No space left on device", *failAfter);
  }
  Outcome o;
  if (!context.channel2.open(fake.files, "DIR20.TMP").ok() ||
      !context.channel3.open(fake.files, "FILE_ID.DIZ").ok()) {
    ADD_FAILURE() << "the channels did not open";
    return o;
  }
  DirEntry entry{"DEMO.ZIP", "ZIP", "     512", "11-23-95"};
  Status s = import(context, entry, DescriptionSource::kFileIdDiz, &o.esc);
  o.ok = s.ok();
  o.message = s.ok() ? "" : s.message();
  context.channel2.close().dropBecause("a failing scratch output fails its close too");
  o.scratch = fake.files.files["DIR20.TMP"];
  o.console = fake.console.text();
  o.entriesAdded = context.entriesAdded;
  o.commands = fake.interpreter.lines();
  o.polls = fake.keys.polls();
  return o;
}

TEST(DescriptionRulesTest, EntriesAreWhatTheLineByLineWritingGave) {
  for (const std::string& bytes : tryingDescriptions()) {
    for (float maxLines : {1.0f, 2.5f, 3.0f, 24.0f}) {
      for (bool verbose : {false, true}) {
        const Outcome expected =
            importWith(first_written::import, bytes, maxLines, verbose);
        ASSERT_EQ(importWith(importDescription, bytes, maxLines, verbose), expected)
            << testing::PrintToString(bytes) << " at " << maxLines << " lines"
            << (verbose ? ", verbose" : "");
      }
    }
  }
}

// A scratch output that fails part way: the same bytes reach it, the same failure comes
// back and the console shows the same lines. Only with -V are the lines written one
// by one; otherwise the entry is one write, so an entry whose first line was written
// before the failure is not counted as added (the run ends on the failure anyway).
TEST(DescriptionRulesTest, AScratchOutputFailingPartWayFailsAtTheSameBytes) {
  const std::vector<std::string> all = tryingDescriptions();
  for (std::size_t i = 0; i < all.size(); i += 7) {
    const std::string& bytes = all[i];
    const std::size_t size =
        importWith(first_written::import, bytes, 24, false).scratch.size();
    for (std::size_t failAfter :
         {std::size_t{0}, std::size_t{1}, std::size_t{34}, std::size_t{35},
          std::size_t{80}, std::size_t{81}, size / 2, size - 1, size}) {
      if (failAfter > size) continue;
      for (bool verbose : {false, true}) {
        Outcome expected =
            importWith(first_written::import, bytes, 24, verbose, failAfter);
        Outcome got = importWith(importDescription, bytes, 24, verbose, failAfter);
        if (!verbose && !got.ok) expected.entriesAdded = got.entriesAdded;
        ASSERT_EQ(got, expected) << testing::PrintToString(bytes) << " failing after "
                                 << failAfter << (verbose ? ", verbose" : "");
      }
    }
  }
}

// Keys typed ahead, an ESC among them at any poll: the same polls, the same outcome.
TEST(DescriptionRulesTest, EscTypedAheadEndsBothAtTheSamePoll) {
  const std::vector<std::string> all = tryingDescriptions();
  for (std::size_t i = 0; i < all.size(); i += 50) {
    const std::string& bytes = all[i];
    if (bytes.size() > 4096) continue;
    for (std::size_t at : {std::size_t{0}, std::size_t{1}, bytes.size() / 2, bytes.size(),
                           bytes.size() + 1, bytes.size() + 2}) {
      std::vector<int> keys(at, 'x');
      keys.push_back(kEscKey);
      const Outcome expected =
          importWith(first_written::import, bytes, 24, false, std::nullopt, keys);
      ASSERT_EQ(importWith(importDescription, bytes, 24, false, std::nullopt, keys),
                expected)
          << testing::PrintToString(bytes) << " ESC after " << at << " keys";
    }
  }
}

}  // namespace
}  // namespace korvane
