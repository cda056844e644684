#include "shell/merge_listing.h"

#include <cstdint>
#include <memory>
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
  if (s.ok()) s = textLength(files, context.backupPath, &oldText);
  if (s.ok()) s = files.fileSize(context.tempPath, &newEntries);
  if (!s.ok()) return s;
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
  if (!recoveryPending(context)) return Status::Ok();
  context.console.printLine(
      "Restoring the listing from its backup after an interrupted run...");
  Status s = files.copyFile(context.backupPath, context.listingPath);
  if (!s.ok()) {
    return Status::Failure("restoring " + context.listingPath + " from " +
                           context.backupPath +
                           " after an interrupted run: " + s.message());
  }
  return Status::Ok();
}

Status mergeListing(RunContext& context) {
  Status s = closeAllChannels(context);
  if (!s.ok()) return s;
  context.console.printLine("");
  context.console.printLine("Making Backup and appending new file descriptions...");
  // An interrupt between removing the listing and rebuilding it would lose it.
  Interrupts& interrupts = context.platform.interrupts;
  interrupts.holdInterrupts();
  s = runMergeCommands(context);
  interrupts.releaseInterrupts();
  return s;
}

}  // namespace korvane
