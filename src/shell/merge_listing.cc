#include "shell/merge_listing.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/command_interpreter.h"
#include "platform/file_system.h"
#include "platform/interrupts.h"
#include "platform/listing_store.h"
#include "platform/vocabulary/listing_text.h"
#include "run/context/run_context.h"
#include "shell/command_lines.h"
#include "shell/run_shell.h"

namespace korvane {
namespace {

// The listing's own name, after its folders.
std::string nameOf(const std::string& path) {
  std::size_t separator = path.find_last_of("\\/");
  return separator == std::string::npos ? path : path.substr(separator + 1);
}

std::string folderOf(const std::string& path) {
  return path.substr(0, path.size() - nameOf(path).size());
}

// The marker holds the listing's name and a line end; once the backup is made, also
// the backup's size and a line end, so that a recovery can tell a backup that did not
// reach the disk whole (its data is not forced there) from one that did.
Status writeMarker(RunContext& context, std::optional<std::uint64_t> backupSize) {
  std::unique_ptr<ByteSink> marker;
  std::string text = nameOf(context.listingPath) + "\r\n";
  if (backupSize) text += std::to_string(*backupSize) + "\r\n";
  Status s = context.platform.files.openForWriting(context.markerPath, &marker);
  if (s.ok()) s = marker->write(text);
  if (marker != nullptr) {
    Status closed = marker->close();
    if (s.ok()) s = closed;
  }
  if (s.ok()) return s;
  return Status::Failure("making the marker " + context.markerPath + " of the merge: " +
                         s.message() + "; the listing was left as it was");
}

// The length of a file's text: its bytes up to the first Ctrl-Z, which is where COPY
// stops reading it when it joins files.
Status textLength(FileSystem& files, const std::string& path, std::uint64_t* length) {
  std::unique_ptr<ByteSource> file;
  Status s = files.openForReading(path, &file);
  if (!s.ok()) return s;
  *length = 0;
  char buffer[65536];
  for (;;) {
    std::size_t got = 0;
    s = file->read(buffer, sizeof buffer, &got);
    if (!s.ok() || got == 0) return s;
    const std::size_t text = textEnd(std::string_view(buffer, got));
    *length += text;
    if (text < got) return Status::Ok();
  }
}

// The backup must hold the whole listing before the listing may be removed.
Status checkBackup(RunContext& context, std::uint64_t listingSize) {
  FileSystem& files = context.platform.files;
  std::uint64_t backupSize = 0;
  Status s = files.fileSize(context.backupPath, &backupSize);
  if (s.ok() && backupSize == listingSize) return Status::Ok();
  return Status::Failure("making the backup " + context.backupPath + " of " +
                         context.listingPath +
                         (s.ok() ? ": the copy is incomplete" : ": " + s.message()) +
                         "; the listing was left as it was");
}

// The rebuilt listing must hold the old text and every new entry; otherwise the
// backup is put back in its place.
Status checkRebuiltListing(RunContext& context, std::uint64_t expected) {
  FileSystem& files = context.platform.files;
  std::uint64_t size = 0;
  if (files.fileSize(context.listingPath, &size).ok() && size >= expected) {
    return Status::Ok();
  }
  Status restored = files.copyFile(context.backupPath, context.listingPath);
  std::string what = "appending the new entries to " + context.listingPath + " failed; ";
  if (restored.ok()) {
    return Status::Failure(what + "it was restored from " + context.backupPath +
                           ", and the new entries are still in " + context.tempPath);
  }
  return Status::Failure(what + "restoring it from " + context.backupPath +
                         " failed too (" + restored.message() + "): copy " +
                         context.backupPath + " to " + context.listingPath + " by hand");
}

// An outside interpreter removes the listing and joins the backup and the new entries
// under its name, as under DOS; the listing must be checked afterwards.
Status mergeByCommands(RunContext& context) {
  FileSystem& files = context.platform.files;
  std::uint64_t listingSize = 0, oldText = 0, newEntries = 0;
  Status s = files.fileSize(context.listingPath, &listingSize);
  if (s.ok()) s = checkBackup(context, listingSize);
  // The backup is whole: the marker says how long, before the listing is removed.
  if (s.ok()) s = writeMarker(context, listingSize);
  if (s.ok()) s = textLength(files, context.backupPath, &oldText);
  if (s.ok()) s = files.fileSize(context.tempPath, &newEntries);
  if (!s.ok()) return s;
  // From here on the new entries may be all that is left of them: the scratch output
  // stays whatever happens.
  context.scratchOutputOwned = false;
  // A command that could not be started did nothing: the listing is as it was.
  s = runShell(context, commands::removeListing(context.listingPath));
  if (!s.ok()) return s;
  s = runShell(context, commands::rebuildListing(context.dialect, context.backupPath,
                                                 context.tempPath, context.listingPath));
  Status check = checkRebuiltListing(context, oldText + newEntries);
  if (s.ok() || check.ok()) return s.ok() ? check : s;
  // Both matter: why the rebuild did not run, and where the listing now stands.
  return Status::Failure(s.message() + "; " + check.message(), s.code());
}

// The built-in command layer fails a copy it could not make whole, and the listing is
// replaced in one rename: at no moment is it missing or partly written, and lines
// another program appends meanwhile are kept.
Status mergeInOneStep(RunContext& context) {
  FileSystem& files = context.platform.files;
  std::uint64_t backupSize = 0;
  Status s = files.fileSize(context.backupPath, &backupSize);
  if (!s.ok()) {
    return Status::Failure("making the backup " + context.backupPath + " of " +
                           context.listingPath + ": " + s.message() +
                           "; the listing was left as it was");
  }
  s = writeMarker(context, backupSize);
  if (!s.ok()) return s;
  return context.platform.listings.appendEntries(context.listingPath, context.tempPath);
}

Status runMergeCommands(RunContext& context) {
  Status s = runShell(context, commands::removeBackup(context.backupPath));
  if (s.ok()) {
    s = runShell(context, commands::copyListingToBackup(
                              context.dialect, context.listingPath, context.backupPath));
  }
  if (!s.ok()) return s;
  return context.platform.interpreter.isBuiltIn() ? mergeInOneStep(context)
                                                  : mergeByCommands(context);
}

// What the marker beside a backup says of it.
struct MarkerText {
  // Which listing the backup was made from, or "" when the marker names none: a merge
  // stopped before it wrote the name had not touched the backup yet, and a name with a
  // folder in it is none the merge writes (the file is outside input).
  std::string owner;
  // The backup's size, once the merge recorded it; a marker of an earlier version
  // holds the name alone.
  std::optional<std::uint64_t> backupSize;
  // Something follows the name that is no whole size: a size cut short.
  bool sizeUnreadable = false;
};

// Reads a size and its line end, the whole of `text`.
bool readSizeLine(std::string_view text, std::uint64_t* size) {
  if (!text.ends_with("\r\n")) return false;
  text.remove_suffix(2);
  if (text.empty() || text.size() > 19) return false;
  *size = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    *size = *size * 10 + static_cast<std::uint64_t>(c - '0');
  }
  return true;
}

Status readMarker(FileSystem& files, const std::string& path, MarkerText* marker) {
  *marker = MarkerText{};
  if (!files.exists(path)) return Status::Ok();
  std::unique_ptr<ByteSource> source;
  char text[128];
  std::size_t got = 0;
  Status s = files.openForReading(path, &source);
  if (s.ok()) s = source->read(text, sizeof text, &got);
  if (!s.ok()) return Status::Failure("reading the marker " + path + ": " + s.message());
  std::string_view all(text, got);
  std::string_view name = all.substr(0, all.find_first_of("\r\n"));
  bool plain = !name.empty() && name.find_first_of("\\/:") == std::string::npos;
  for (char c : name) plain = plain && c > ' ' && c < 127;
  if (plain) marker->owner = name;
  // After the name and its line end, the backup's size, if the merge got that far.
  std::string_view rest = all.substr(name.size());
  if (rest.starts_with("\r")) rest.remove_prefix(1);
  if (rest.starts_with("\n")) rest.remove_prefix(1);
  if (rest.empty()) return Status::Ok();
  std::uint64_t size = 0;
  if (readSizeLine(rest, &size)) {
    marker->backupSize = size;
  } else {
    marker->sizeUnreadable = true;
  }
  return Status::Ok();
}

}  // namespace

Status finishScan(RunContext& context) {
  Status s = closeAllChannels(context);
  if (!s.ok()) return s;
  if (context.entriesAdded == 0) {
    context.console.printLine("");
    context.console.printLine("No modifications neccesary...");
    return Status::Ok();
  }
  if (context.platform.options.dryRun) {
    context.console.printLine("");
    context.console.printLine("Dry run: " + std::to_string(context.entriesAdded) +
                              (context.entriesAdded == 1 ? " entry" : " entries") +
                              " would be added; the listing is unchanged...");
    return Status::Ok();
  }
  s = mergeListing(context);
  if (s.ok()) context.listingChanged = true;
  return s;
}

bool recoveryPending(RunContext& context) {
  FileSystem& files = context.platform.files;
  return !files.exists(context.listingPath) && files.exists(context.backupPath) &&
         files.exists(context.tempPath);
}

Status recoverInterruptedMerge(RunContext& context) {
  FileSystem& files = context.platform.files;
  MarkerText marker;
  Status s = readMarker(files, context.markerPath, &marker);
  if (!s.ok()) return s;
  const std::string& owner = marker.owner;
  const std::string ours = nameOf(context.listingPath);
  // Another listing with the same backup name lost to an interrupted run: its backup
  // and new entries must wait for it.
  if (!owner.empty() && owner != ours && files.exists(context.backupPath)) {
    std::string other = folderOf(context.listingPath) + owner;
    if (!files.exists(other)) {
      return Status::Failure("the backup " + context.backupPath + " holds " + other +
                             ", lost to an interrupted run (" + context.markerPath +
                             " says so): copy " + context.backupPath + " to " + other +
                             " and run it again first");
    }
  }
  if (!recoveryPending(context)) return Status::Ok();
  if (owner != ours) {
    return Status::Failure(
        context.listingPath + " is missing, and the backup " + context.backupPath +
        (owner.empty() ? " is not known to be made from it (" + context.markerPath +
                             " does not name it)"
                       : " was made from " + owner) +
        ": it was not put back; copy it by hand if it holds this listing");
  }
  // A backup is put back only whole: the merge does not wait for its bytes to reach
  // the disk, so after the machine stopped it may be shorter than it was made.
  std::uint64_t backupSize = 0;
  if (marker.sizeUnreadable ||
      (marker.backupSize && (!files.fileSize(context.backupPath, &backupSize).ok() ||
                             backupSize != *marker.backupSize))) {
    return Status::Failure(
        context.listingPath + " is missing, and the backup " + context.backupPath +
        (marker.sizeUnreadable
             ? " is not known to be whole (" + context.markerPath +
                   " does not say how long it was made)"
             : " is " + std::to_string(backupSize) + " bytes long, not the " +
                   std::to_string(*marker.backupSize) + " bytes " + context.markerPath +
                   " says it was made with") +
        ": it was not put back; copy it by hand if it holds this listing");
  }
  context.console.printLine(
      "Restoring the listing from its backup after an interrupted run...");
  s = files.copyFile(context.backupPath, context.listingPath);
  if (!s.ok()) {
    return Status::Failure("restoring " + context.listingPath + " from " +
                           context.backupPath +
                           " after an interrupted run: " + s.message());
  }
  return Status::Ok();
}

Status removeStaleMarker(RunContext& context) {
  FileSystem& files = context.platform.files;
  MarkerText marker;
  if (!files.exists(context.markerPath) ||
      !readMarker(files, context.markerPath, &marker).ok() ||
      !files.exists(context.listingPath) ||
      (!marker.owner.empty() &&
       !files.exists(folderOf(context.listingPath) + marker.owner))) {
    return Status::Ok();
  }
  return runShell(context, commands::removeMergeMarker(context.markerPath));
}

Status mergeListing(RunContext& context) {
  Status s = closeAllChannels(context);
  if (!s.ok()) return s;
  context.console.printLine("");
  context.console.printLine("Making Backup and appending new file descriptions...");
  // An interrupt between removing the listing and rebuilding it would lose it.
  Interrupts& interrupts = context.platform.interrupts;
  interrupts.holdInterrupts();
  s = writeMarker(context, std::nullopt);
  if (s.ok()) s = runMergeCommands(context);
  // Once the listing is whole, the backup is no more a recovery's to put back; when
  // the merge failed, the marker stays with the backup and the new entries.
  if (s.ok()) s = runShell(context, commands::removeMergeMarker(context.markerPath));
  interrupts.releaseInterrupts();
  return s;
}

}  // namespace korvane
