#include "platform/files/listing_rebuild.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "platform/base/copy_bytes.h"
#include "platform/base/file_identity.h"
#include "platform/base/replacement_file.h"
#include "platform/base/unique_fd.h"
#include "platform/files/dos_path_resolver.h"

namespace korvane {
namespace {

constexpr std::size_t kChunk = 64 * 1024;

// Why a step failed: what failed, on which file, and the errno.
struct Failure {
  const char* what = nullptr;
  const std::string* file = nullptr;
  int err = 0;
};

// Copies what is left of `from` to `to`, up to the first Ctrl-Z when `stopAtCtrlZ`.
bool copyPart(int from, const std::string& fromName, int to, const std::string& toName,
              bool stopAtCtrlZ, std::vector<char>& buffer, Failure* failure) {
  CopyOutcome copied = copyBytes(from, to, stopAtCtrlZ, buffer);
  if (copied.failed == CopyOutcome::Failed::kReading) {
    *failure = {"reading", &fromName, copied.err};
  } else if (copied.failed == CopyOutcome::Failed::kWriting) {
    *failure = {"writing the new listing for", &toName, copied.err};
  }
  return copied.ok();
}

// Writes the new listing into `to` from the open listing and entries.
bool writeNewListing(int listing, const std::string& listingName, int entries,
                     const std::string& entriesName, int to, Failure* failure) {
  std::vector<char> buffer(kChunk);
  if (::lseek(entries, 0, SEEK_SET) < 0) {
    *failure = {"reading", &entriesName, errno};
    return false;
  }
  return copyPart(listing, listingName, to, listingName, true, buffer, failure) &&
         copyPart(entries, entriesName, to, listingName, false, buffer, failure) &&
         // The bytes from the Ctrl-Z on are kept as they were.
         copyPart(listing, listingName, to, listingName, false, buffer, failure);
}

}  // namespace

Status rebuildListingWithEntries(const std::string& listingHost, const std::string& name,
                                 const std::string& entriesHost,
                                 DosPathResolver& resolver, AbandonedNameSweep* sweep,
                                 const std::function<void()>& written) {
  UniqueFd entries(::open(entriesHost.c_str(), O_RDONLY | O_CLOEXEC));
  if (!entries.valid()) return Status::FromErrno("opening", entriesHost, errno);
  for (int attempt = 0; attempt < kRebuildAttempts; ++attempt) {
    UniqueFd listing(::open(listingHost.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY));
    struct stat st;
    if (!listing.valid() || ::fstat(listing.get(), &st) != 0) {
      return Status::FromErrno("opening", name, errno);
    }
    // Another program's change gives the listing another identity, size or time.
    const FileIdentity read = FileIdentity::of(st);
    ReplacementFile rebuilt(listingHost, sweep);
    if (int err = rebuilt.create(); err != 0) {
      return Status::FromErrno("creating the new listing beside", name, err);
    }
    const std::string temporary = rebuilt.newPath();
    resolver.noteCreated(temporary);
    rebuilt.takeIdentityOf(listing.get());
    Failure failure;
    bool complete = writeNewListing(listing.get(), name, entries.get(), entriesHost,
                                    rebuilt.fd(), &failure);
    if (complete && (failure.err = rebuilt.finishWriting(true)) != 0) {
      complete = false;
      failure = {"writing the new listing for", &name, failure.err};
    }
    // Right before the rename: a line another program added since the read would be
    // lost, so the listing is read again.
    if (complete && written) written();
    struct stat now;
    bool unchanged = complete && ::stat(listingHost.c_str(), &now) == 0 &&
                     FileIdentity::of(now) == read;
    if (unchanged && (failure.err = rebuilt.putInPlace(true)) != 0) {
      complete = false;
      failure = {"replacing", &name, failure.err};
    }
    rebuilt.discard();
    resolver.noteRemoved(temporary);
    if (!complete) return Status::FromErrno(failure.what, *failure.file, failure.err);
    if (unchanged) {
      resolver.noteCreated(listingHost);
      return Status::Ok();
    }
  }
  return Status::Failure("rebuilding " + name + ": it kept changing while the new " +
                         "entries were added (another program writes to it); it was " +
                         "left as it is");
}

}  // namespace korvane
