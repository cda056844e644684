#include "platform/files/host_listing_store.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/base/absolute_path.h"
#include "platform/base/held_console_text.h"
#include "platform/base/unique_fd.h"
#include "platform/files/dos_path_resolver.h"
#include "platform/files/listing_rebuild.h"

namespace korvane {

Status HostListingStore::resolve(std::string_view operation, const std::string& dosPath,
                                 std::string* host, std::string* name) {
  Status s = resolver_.resolve(dosPath, host);
  if (!s.ok()) return Status::Failure(std::string(operation) + " " + s.message());
  *name = pathInMessages(dosPath, *host);
  return Status::Ok();
}

namespace {

std::string directoryOf(const std::string& host) {
  std::size_t slash = host.rfind('/');
  return slash == std::string::npos ? "." : host.substr(0, slash + 1);
}

// Whether files can be made in `dir`; the failure says why not, in `wording`.
Status checkFilesCanBeMadeIn(const std::string& dir, FailureWording wording) {
  // A file without a name shows whether one can be made there, and is gone on close.
  UniqueFd probe(::open(dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600));
  if (probe.valid()) return Status::Ok();
  int err = errno;
  bool noTemporaryFiles = err == EOPNOTSUPP || err == EISDIR || err == EINVAL;
  if (!noTemporaryFiles) return Status::FromErrno(wording, err);
  if (faccessat(AT_FDCWD, dir.c_str(), W_OK | X_OK, AT_EACCESS) != 0) {
    return Status::FromErrno(wording, errno);
  }
  return Status::Ok();
}

}  // namespace

Status HostListingStore::checkWritable(const std::string& listingPath) {
  std::string host, name;
  Status s = resolve("writing", listingPath, &host, &name);
  if (!s.ok()) return s;
  // Opening for writing without O_TRUNC changes nothing.
  UniqueFd file(::open(host.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!file.valid()) return Status::FromErrno("writing", name, errno);
  s = checkFilesCanBeMadeIn(directoryOf(host),
                            {"making files in the directory of", name});
  if (!s.ok()) return s;
  // Through a link, the new listing is made beside the file the link names.
  std::string target = followLink(host);
  if (target == host) return Status::Ok();
  return checkFilesCanBeMadeIn(
      directoryOf(target),
      {"making files in the directory of", target + ", which " + name + " links to"});
}

Status HostListingStore::appendEntries(const std::string& listingPath,
                                       const std::string& entriesPath) {
  releaseHeldConsoleText();  // the merge syncs files to disk: it can take its time
  std::string host, name, entriesHost, entriesName;
  Status s = resolve("adding the new entries to", listingPath, &host, &name);
  if (s.ok()) s = resolve("opening", entriesPath, &entriesHost, &entriesName);
  if (!s.ok()) return s;
  return rebuildListingWithEntries(followLink(host), name, entriesHost, resolver_,
                                   sweep_);
}

}  // namespace korvane
