/*
 * Turns the raw command tail into the settings of a run and prints the usage text.
 * parseCommandLine drives the rest: it takes the -V switch out of the tail, splits what is left at
 * blanks, refuses a path that holds a dropped character, and only then fills the paths and the
 * line limit of the RunContext. The backup, scratch and marker paths share one base, the listing's
 * path without its extension.
 */
#include "run/command_line.h"

#include "run/context/console.h"
#include "run/context/read_number.h"
#include "run/context/run_context.h"

namespace korvane {
namespace {

constexpr float kFewestLines = 1;
constexpr float kMostLines = 96;

bool isKept(unsigned char c) { return c >= 33 && c <= 111; }

// Zero is replaced before the clamp; the other way round it would become 1 instead of the default.
// Then -5 gives 1 and 200 gives 96.
float lineLimit(std::string_view argument) {
  double v = readNumber(argument);
  if (v == 0) v = defaultMaxLines;
  if (v < kFewestLines) v = kFewestLines;
  if (v > kMostLines) v = kMostLines;
  return static_cast<float>(v);
}

}  // namespace

// A dot of a folder's name (..\\L, SUB.D\\L) is no extension: the backup is made
// beside the listing, from its name.
std::string listingBaseName(const std::string& path) {
  std::size_t separator = path.find_last_of("\\/");
  std::size_t name = separator == std::string::npos ? 0 : separator + 1;
  // Only the last four characters of the name are searched, for the first dot among them.
  // D:\LIST.TXT gives D:\LIST and A.B.TXT gives A.B, but A.LONG stays whole, its dot being too far
  // from the end. A name of four characters or fewer is searched from its start, never from before
  // the separator.
  std::size_t from = path.size() > name + 4 ? path.size() - 4 : name;
  std::size_t dot = path.find('.', from);
  return dot == std::string::npos ? path : path.substr(0, dot);
}

// Works on the unsplit tail and is case-sensitive. The blanks on both sides of the switch stay
// behind: "A -V B" becomes "A", two blanks and "B", which still splits into two arguments.
bool takeVerboseSwitch(std::string* tail) {
  std::size_t at = tail->find("-V");
  if (at == std::string::npos) return false;
  tail->erase(at, 2);
  return true;
}

std::vector<std::string> splitTypedArguments(std::string_view tail) {
  std::vector<std::string> arguments;
  // A blank that removing the switch leaves in front of the tail separates nothing.
  bool previousBlank = true;
  for (std::size_t i = 0; i < tail.size(); ++i) {
    char c = tail[i];
    // The first character opens the first argument even when it is a blank, so back() below has a
    // string to append to. An empty tail gives no arguments at all.
    if (i == 0) arguments.emplace_back();
    if (c == ' ') {
      // The new argument is opened at the blank, not at the character after it, so a trailing
      // blank leaves an empty last argument: "A B " gives "A", "B" and "".
      if (!previousBlank) arguments.emplace_back();
    } else {
      arguments.back() += c;
    }
    previousBlank = c == ' ';
  }
  return arguments;
}

std::string keptCharacters(std::string_view typed) {
  std::string kept;
  for (char c : typed) {
    if (isKept(static_cast<unsigned char>(c))) kept += c;
  }
  return kept;
}

CommandLineOutcome parseCommandLine(RunContext& context, std::string_view commandTail,
                                    std::string* refusedPath) {
  std::string tail(commandTail);
  // The switch has to go before the split, or it would be counted as an argument and could be
  // taken for a path or the line limit.
  context.verbose = takeVerboseSwitch(&tail);
  std::vector<std::string> arguments = splitTypedArguments(tail);
  if (arguments.size() < 2) return CommandLineOutcome::kUsage;
  // Dropping a character from a path would make it name another file, so the paths are
  // taken only when every character of them is kept.
  for (std::size_t i = 0; i < 2; ++i) {
    if (keptCharacters(arguments[i]) != arguments[i]) {
      if (refusedPath != nullptr) *refusedPath = arguments[i];
      return CommandLineOutcome::kPathRefused;
    }
  }

  context.listingPath = arguments[0];
  std::string base = listingBaseName(context.listingPath);
  context.backupPath = base + ".BAK";
  context.tempPath = base + ".TMP";
  context.markerPath = base + ".MRG";
  context.diskDir = arguments[1];
  // The closing backslash lets a file name be appended directly. The empty test comes first
  // because back() needs at least one character, and the second argument can be empty after a
  // trailing blank.
  if (context.diskDir.empty() || context.diskDir.back() != '\\') context.diskDir += '\\';
  context.maxLines =
      arguments.size() > 2 ? lineLimit(keptCharacters(arguments[2])) : defaultMaxLines;
  return CommandLineOutcome::kRun;
}

// The default's label, number and ")" come from three calls but form one screen line, since
// printText and printNumber do not end the line.
void printUsage(Console& console) {
  console.printLine("Usage: KORVANE FileList DiskDir [Maximum Lines] [-V]");
  console.printLine("");
  console.printLine("Where: FileList = FILE LISTING for PCBoard to be processed");
  console.printLine("        DiskDir = DISK DIRECTORY for files within the FileList");
  console.printText("  Maximum Lines = MAXIMUM # OF LINES for descriptions (Default =");
  console.printNumber(defaultMaxLines);
  console.printLine(")");
  console.printLine(
      "             -V = VERBOSITY ON (show descriptions as they are extracted)");
  console.printLine("");
  console.printLine("Example: KORVANE C:\\PCB\\MAIN\\DIR20 D:\\DL20 10 -V");
  console.printLine("");
  console.printLine(
      "KORVANE will compare your PCBoard file listing with the directory listing");
  console.printLine(
      "of the disk directory you specify and include any new files it can extract");
  console.printLine(
      "a FILE_ID.DIZ or DESC.SDI description for. Will ignore existing filenames.");
  console.printLine("");
  console.printLine(
      "Use the -V switch to turn on verbosity. This will display each description");
  console.printLine("as it is extracted from the archives.");
}

}  // namespace korvane
