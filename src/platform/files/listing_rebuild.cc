#include "platform/files/listing_rebuild.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "platform/base/copy_bytes.h"
#include "platform/base/file_identity.h"
#include "platform/base/replacement_file.h"
#include "platform/base/unique_fd.h"
#include "platform/files/dos_path_resolver.h"

namespace korvane {
namespace {

constexpr std::size_t kChunk = 64 * 1024;

// Copies what is left of `from` to `to`, up to the first Ctrl-Z when `stopAtCtrlZ`.
Status copyPart(int from, const std::string& fromName, int to, const std::string& toName,
                bool stopAtCtrlZ, std::vector<char>& buffer) {
  // The new listing is synced before it is put in place: its bytes go to the disk as
  // they are copied.
  return copyBytes(
             from, to, stopAtCtrlZ, buffer,
             {.from = fromName, .writing = "writing the new listing for", .to = toName},
             true)
      .status;
}

// Writes the new listing into `to` from the open listing and entries.
Status writeNewListing(int listing, const std::string& listingName, int entries,
                       const std::string& entriesName, int to) {
  std::vector<char> buffer(kChunk);
  if (::lseek(entries, 0, SEEK_SET) < 0)
    return Status::FromErrno("reading", entriesName, errno);
  Status s = copyPart(listing, listingName, to, listingName, true, buffer);
  if (s.ok()) s = copyPart(entries, entriesName, to, listingName, false, buffer);
  // The bytes from the Ctrl-Z on are kept as they were.
  if (s.ok()) s = copyPart(listing, listingName, to, listingName, false, buffer);
  return s;
}

// The bytes another program appended to the old listing, `old`, after it was last
// found `checkedSize` long and before the rename, go to the end of the new one, `made`,
// in one O_APPEND write, so that they land after whatever is appended to the new one
// meanwhile.
Status carryAppended(int old, off_t checkedSize, const std::string& listingHost,
                     const struct stat& made, const std::string& name) {
  struct stat now;
  if (::fstat(old, &now) != 0 || now.st_size <= checkedSize) return Status::Ok();
  std::string appended(static_cast<std::size_t>(now.st_size - checkedSize), '\0');
  const std::string what = "adding to " + name +
                           " the lines another program appended "
                           "while it was replaced";
  std::size_t got = 0;
  while (got < appended.size()) {
    ssize_t n = ::pread(old, appended.data() + got, appended.size() - got,
                        checkedSize + static_cast<off_t>(got));
    if (n < 0 && errno == EINTR) continue;
    // A read that fails would carry over fewer lines without a word.
    if (n < 0) return Status::Failure(what + ": " + std::strerror(errno));
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  appended.resize(got);
  UniqueFd listing(::open(listingHost.c_str(),
                          O_WRONLY | O_APPEND | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC));
  struct stat st;
  if (!listing.valid() || ::fstat(listing.get(), &st) != 0) {
    return Status::Failure(what + ": " + std::strerror(errno));
  }
  // Yet another program replaced the listing since the rename: it is left alone.
  if (st.st_dev != made.st_dev || st.st_ino != made.st_ino) {
    return Status::Failure(what + ": it was replaced again meanwhile");
  }
  ssize_t wrote;
  do {
    wrote = ::write(listing.get(), appended.data(), appended.size());
  } while (wrote < 0 && errno == EINTR);
  if (wrote < 0) return Status::Failure(what + ": " + std::strerror(errno));
  if (static_cast<std::size_t>(wrote) != appended.size()) {
    return Status::Failure(what + ": the disk took only part of them");
  }
  return Status::Ok();
}

}  // namespace

Status rebuildListingWithEntries(const std::string& listingHost, const std::string& name,
                                 const std::string& entriesHost,
                                 DosPathResolver& resolver, AbandonedNameSweep* sweep,
                                 const std::function<void()>& written,
                                 const std::function<void()>& checked) {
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
    Status s = rebuilt.create({"creating the new listing beside", name});
    if (!s.ok()) return s;
    const std::string temporary = rebuilt.newPath();
    resolver.noteCreated(temporary);
    rebuilt.takeIdentityOf(listing.get());
    s = writeNewListing(listing.get(), name, entries.get(), entriesHost, rebuilt.fd());
    struct stat made {};
    if (s.ok() && ::fstat(rebuilt.fd(), &made) != 0) {
      s = Status::FromErrno("writing the new listing for", name, errno);
    }
    if (s.ok()) s = rebuilt.finishWriting(true, {"writing the new listing for", name});
    // Right before the rename: a line another program added since the read would be
    // lost, so the listing is read again.
    if (s.ok() && written) written();
    struct stat now;
    bool unchanged =
        s.ok() && ::stat(listingHost.c_str(), &now) == 0 && FileIdentity::of(now) == read;
    if (unchanged && checked) checked();
    if (unchanged) s = rebuilt.putInPlace(true, {"replacing", name});
    rebuilt.discard();
    resolver.noteRemoved(temporary);
    if (!s.ok()) return s;
    if (unchanged) {
      resolver.noteCreated(listingHost);
      return carryAppended(listing.get(), st.st_size, listingHost, made, name);
    }
  }
  return Status::Failure("rebuilding " + name + ": it kept changing while the new " +
                         "entries were added (another program writes to it); it was " +
                         "left as it is");
}

}  // namespace korvane
