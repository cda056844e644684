#include "platform/files/listing_rebuild.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/base/replacement_file.h"
#include "platform/base/unique_fd.h"
#include "platform/base/write_all.h"
#include "platform/files/dos_path_resolver.h"

namespace korvane {
namespace {

constexpr char kCtrlZ = 26;
constexpr std::size_t kChunk = 64 * 1024;

// What a listing was when it was read: another program's change gives it another
// identity, size or time.
struct Snapshot {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  timespec mtime = {};
  bool operator==(const Snapshot& other) const {
    return device == other.device && inode == other.inode && size == other.size &&
           mtime.tv_sec == other.mtime.tv_sec && mtime.tv_nsec == other.mtime.tv_nsec;
  }
};

Snapshot snapshotOf(const struct stat& st) {
  return {st.st_dev, st.st_ino, st.st_size, st.st_mtim};
}

// Why a step failed: what failed, on which file, and the errno.
struct Failure {
  const char* what = nullptr;
  const std::string* file = nullptr;
  int err = 0;
};

// Copies what is left of `from` to `to`; at the first Ctrl-Z when `stopAtCtrlZ`, which
// is then left unread at `*stoppedAt` (-1 when the end came first).
bool copyBytes(int from, const std::string& fromName, int to, const std::string& toName,
               bool stopAtCtrlZ, std::vector<char>& buffer, off_t* stoppedAt,
               Failure* failure) {
  off_t offset = ::lseek(from, 0, SEEK_CUR);
  *stoppedAt = -1;
  for (;;) {
    ssize_t got = ::read(from, buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      *failure = {"reading", &fromName, errno};
      return false;
    }
    if (got == 0) return true;
    auto size = static_cast<std::size_t>(got);
    const void* ctrlZ = stopAtCtrlZ ? std::memchr(buffer.data(), kCtrlZ, size) : nullptr;
    if (ctrlZ != nullptr) size = static_cast<const char*>(ctrlZ) - buffer.data();
    if (int err = writeAll(to, buffer.data(), size); err != 0) {
      *failure = {"writing the new listing for", &toName, err};
      return false;
    }
    if (ctrlZ != nullptr) {
      *stoppedAt = offset + static_cast<off_t>(size);
      if (::lseek(from, *stoppedAt, SEEK_SET) >= 0) return true;
      *failure = {"reading", &fromName, errno};
      return false;
    }
    offset += got;
  }
}

// Writes the new listing into `to` from the open listing and entries.
bool writeNewListing(int listing, const std::string& listingName, int entries,
                     const std::string& entriesName, int to, Failure* failure) {
  std::vector<char> buffer(kChunk);
  off_t ctrlZ = -1;
  if (::lseek(entries, 0, SEEK_SET) < 0) {
    *failure = {"reading", &entriesName, errno};
    return false;
  }
  return copyBytes(listing, listingName, to, listingName, true, buffer, &ctrlZ,
                   failure) &&
         copyBytes(entries, entriesName, to, listingName, false, buffer, &ctrlZ,
                   failure) &&
         // The bytes from the Ctrl-Z on are kept as they were.
         copyBytes(listing, listingName, to, listingName, false, buffer, &ctrlZ, failure);
}

}  // namespace

Status rebuildListingWithEntries(const std::string& listingHost, const std::string& name,
                                 const std::string& entriesHost,
                                 DosPathResolver& resolver,
                                 const std::function<void()>& written) {
  UniqueFd entries(::open(entriesHost.c_str(), O_RDONLY | O_CLOEXEC));
  if (!entries.valid()) return Status::FromErrno("opening", entriesHost, errno);
  for (int attempt = 0; attempt < kRebuildAttempts; ++attempt) {
    UniqueFd listing(::open(listingHost.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY));
    struct stat st;
    if (!listing.valid() || ::fstat(listing.get(), &st) != 0) {
      return Status::FromErrno("opening", name, errno);
    }
    Snapshot read = snapshotOf(st);
    ReplacementFile rebuilt(listingHost);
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
    bool unchanged =
        complete && ::stat(listingHost.c_str(), &now) == 0 && snapshotOf(now) == read;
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
