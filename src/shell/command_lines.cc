/*
 * Puts command lines together as text and runs nothing; callers hand the results to the shell
 * functions. formsOf and copyOf turn the dialect flags into the pieces that vary, and small
 * helpers build the conditional removals. join puts nothing between its pieces, so each piece has
 * to bring its own spaces.
 */
#include "shell/command_lines.h"

#include "platform/vocabulary/scratch_names.h"

namespace korvane::commands {
namespace {

// The pieces of a command line that depend on the interpreter.
struct DialectForms {
  const char* remove;         // the removal after "IF EXIST file "
  const char* listDirectory;  // DIR with the switches that give the expected columns
  const char* commandPrefix;  // in front of an archiver command
};

constexpr DialectForms kPlainForms = {"DEL ", "DIR ", ""};
// In 4DOS a leading asterisk runs the command itself even when an alias has its name.
constexpr DialectForms k4DosForms = {"*DEL/QYZ ", "*DIR/E/H/K/M/OA/Z ", "*"};

// The two dialect flags are independent: with both set, removals take the 4DOS form while copyOf
// still gives COPY/Y.
const DialectForms& formsOf(const ShellDialect& dialect) {
  return dialect.is4Dos ? k4DosForms : kPlainForms;
}

// The DOS prompt of Windows 95 asks before COPY overwrites; /Y tells it not to.
const char* copyOf(const ShellDialect& dialect) {
  return dialect.isWindows95 ? "COPY/Y " : "COPY ";
}

std::string join(std::initializer_list<std::string_view> pieces) {
  std::string line;
  for (std::string_view piece : pieces) line += piece;
  return line;
}

// "IF EXIST file DEL file >NUL" in the form `remove` gives.
std::string removeIfThere(std::string_view file, const char* remove = "DEL ") {
  return join({"IF EXIST ", file, " ", remove, file, " >NUL"});
}

// The merge lines put ">NUL" right behind the last path.
std::string removeForMerge(std::string_view file) {
  return join({"IF EXIST ", file, " DEL ", file, ">NUL"});
}

std::string clearAttributesIfThere(std::string_view file) {
  return join({"IF EXIST ", file, " ATTRIB -H -R -S ", file, " >NUL"});
}

}  // namespace

// Takes no dialect because the output of this very command is what the dialect is recognised from.
std::string captureVersion() { return join({"VER >", kVersionFile}); }

std::string removeVersionFile(const ShellDialect& dialect) {
  return removeIfThere(kVersionFile, formsOf(dialect).remove);
}

std::string dirIntoFileList(const ShellDialect& dialect, std::string_view diskDir) {
  return join({formsOf(dialect).listDirectory, diskDir, " >", kFileListFile});
}

std::vector<std::string> staleDescriptionRemovals() {
  // The first deletion takes an ordinary file. One that it leaves behind, such as a read-only
  // file, has its attributes cleared and goes with the second; once the file is gone, IF EXIST
  // skips the remaining lines.
  return {removeIfThere(kFileIdDiz),        clearAttributesIfThere(kFileIdDiz),
          removeIfThere(kFileIdDiz),        removeIfThere(kDescSdi),
          clearAttributesIfThere(kDescSdi), removeIfThere(kDescSdi)};
}

std::vector<std::string> removeDescriptionsBeforeExtraction(const ShellDialect& dialect) {
  return {removeDescription(dialect, kFileIdDiz), removeDescription(dialect, kDescSdi)};
}

std::string removeDescription(const ShellDialect& dialect, std::string_view file) {
  return removeIfThere(file, formsOf(dialect).remove);
}

std::string extract(const ShellDialect& dialect, std::string_view archiverCommand,
                    std::string_view diskDir, std::string_view fileName) {
  // diskDir must already end in its separator: "D:\UP\" and "A.ZIP" join to "D:\UP\A.ZIP".
  return join({formsOf(dialect).commandPrefix, archiverCommand, " ", diskDir, fileName,
               " ", kFileIdDiz, " ", kDescSdi, " >NUL"});
}

std::vector<std::string> removeDescriptionsAfterImport() {
  return {removeIfThere(kFileIdDiz), removeIfThere(kDescSdi)};
}

std::string removeBackup(std::string_view backupPath) {
  return removeForMerge(backupPath);
}

std::string copyListingToBackup(const ShellDialect& dialect, std::string_view listingPath,
                                std::string_view backupPath) {
  return join({copyOf(dialect), listingPath, " ", backupPath, ">NUL"});
}

std::string removeListing(std::string_view listingPath) {
  return removeForMerge(listingPath);
}

std::string rebuildListing(const ShellDialect& dialect, std::string_view backupPath,
                           std::string_view tempPath, std::string_view listingPath) {
  // The backup comes first so that the new entries land behind the old text. COPY joins files as
  // text and stops reading at a Ctrl-Z, so the listing can end up shorter than the two file sizes
  // added.
  return join({copyOf(dialect), backupPath, " + ", tempPath, " ", listingPath, ">NUL"});
}

std::string removeMergeMarker(std::string_view markerPath) {
  return removeForMerge(markerPath);
}

std::string removeScratchOutput(std::string_view tempPath) {
  return removeIfThere(tempPath);
}

std::vector<std::string> scratchFileRemovals(std::string_view tempPath) {
  std::vector<std::string> removals = {
      removeIfThere(kFileListFile), clearAttributesIfThere(kFileIdDiz),
      removeIfThere(kFileIdDiz), clearAttributesIfThere(kDescSdi),
      removeIfThere(kDescSdi)};
  // Five lines without a scratch output, six with one, whose removal then goes first.
  if (!tempPath.empty()) removals.insert(removals.begin(), removeIfThere(tempPath));
  return removals;
}

}  // namespace korvane::commands
