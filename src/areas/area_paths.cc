/*
 * Works out what korvane is given for an area's listing and directory and where each leads on the
 * host, and fails the area at the first thing that stands in the way. settle runs the steps in
 * order: build both arguments, check each against the command tail, resolve it, check its letter
 * case, and last look at what stands on disk. Its findings go into the Area itself, while hostPath
 * and readWholeFile return a Status. The resolver and the twin check share one drive map.
 */
#include "areas/area_paths.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "areas/config/config_text.h"
#include "areas/tail_check.h"
#include "platform/base/dos_case.h"
#include "platform/base/unique_fd.h"

namespace korvane {
namespace {

// Looks only at the letter and the colon, so "C:DIR1" counts as well as "C:\DIR1" and neither is
// joined to a base directory.
bool namesDrive(const std::string& path) {
  return path.size() >= 2 && path[1] == ':' &&
         ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
}

// Adds the host path only when it is known and says something new, as in "C:\PCB\DIR1
// (/srv/pcb/DIR1)".
std::string shown(const std::string& argument, const std::string& host) {
  std::string text = printable(argument);
  if (!host.empty() && host != argument) text += " (" + printable(host) + ")";
  return text;
}

// What stands at `host`; the failure (with its outcome) when it is not what `directory`
// wants.
bool checkEntry(Area& area, const char* what, const std::string& argument,
                const std::string& host, bool directory) {
  struct stat status;
  std::string failed;
  std::string outcome;
  if (stat(host.c_str(), &status) != 0) {
    // errno is copied at once, since the calls and string work that follow may change it.
    const int err = errno;
    failed = std::strerror(err);
    if (err == ELOOP) {
      // ENOTDIR counts as missing too: a path that runs through a plain file leads to nothing,
      // just like one with an absent name.
      outcome = "failed: a loop of symbolic links";
    } else if (err == ENOENT || err == ENOTDIR) {
      outcome = directory ? "missing directory" : "failed: missing listing";
    } else {
      outcome = std::string("failed: ") + what + ": " + failed;
    }
  } else if (directory && !S_ISDIR(status.st_mode)) {
    failed = "not a directory";
    outcome = "failed: the directory is not a directory";
  } else if (!directory && !S_ISREG(status.st_mode)) {
    failed = "not a regular file";
    outcome = "failed: the listing is not a file";
  } else {
    return true;
  }
  // The outcome is the short class that lists show in brackets; the reason is the full sentence
  // with the area's label and path.
  area.state = AreaState::kFails;
  area.outcome = outcome;
  area.reason =
      area.label + ": the " + what + " " + shown(argument, host) + ": " + failed;
  return false;
}

}  // namespace

// The initializers rely on the order of the members: the lookup reads drives_, and files_ is built
// on resolver_. The lookup captures `this`, so it holds good only while this object stays where it
// is.
AreaPaths::AreaPaths(const DriveMap& drives)
    : drives_(drives),
      resolver_([this](const char* name) { return drives_.lookup(name); }),
      files_(resolver_) {}

// "MAIN/DIR1" with base "/srv/pcb" becomes "/srv/pcb/MAIN/DIR1"; a base that ends in a slash gets
// no second one, and an empty base leaves the path relative.
std::string AreaPaths::argumentFor(const std::string& path, const std::string& base) {
  if (namesDrive(path) || path.starts_with('\\') || path.starts_with('/')) return path;
  std::string joined = base;
  if (!joined.empty() && joined.back() != '/') joined += '/';
  return joined + path;
}

Status AreaPaths::hostPath(const std::string& path, std::string* host) {
  Status s = resolver_.resolve(path, host);
  // The advice on mapping is added only for a path with a drive letter. The letter is upper-cased,
  // so "d:\FILES" suggests --drive D=DIRECTORY.
  if (!s.ok() && namesDrive(path)) {
    return Status::Failure(s.message() + "; set it, or give --drive " +
                           std::string(1, dosUpper(path[0])) + "=DIRECTORY");
  }
  return s;
}

std::string AreaPaths::letterCaseProblem(const std::string& argument,
                                         const std::string& host, bool everyComponent) {
  const std::string upper = asKorvaneReadsIt(argument);
  std::string upperHost;
  // A path that leads nowhere is reported as missing, whatever its letter case.
  struct stat status;
  const bool exists = stat(host.c_str(), &status) == 0;
  // Compares where the path leads as written with where its upper-case form leads; the two must
  // end at the same host path.
  if (exists && (!resolver_.resolve(upper, &upperHost).ok() || upperHost != host)) {
    return "korvane upper-cases its command line and would read it as " +
           shown(upper, upperHost);
  }
  // korvane refuses a name that more than one file matches in letter case: the
  // listing's own, or any of the directory's.
  std::vector<std::string> twins = files_.caseTwins(upper, everyComponent);
  if (!twins.empty()) {
    std::string listed;
    for (const std::string& twin : twins) listed += (listed.empty() ? "" : ", ") + twin;
    return printable(listed) +
           " differ only in letter case; korvane upper-cases its command line and cannot "
           "tell which one is meant";
  }
  return std::string();
}

void AreaPaths::settle(Area& area, const std::string& base) {
  // An area that was already left out or failed keeps its first state and reason.
  if (area.state != AreaState::kRuns) return;
  struct Path {
    const char* what;
    const std::string& configured;
    std::string& argument;
    std::string& host;
    bool everyName;  // whether korvane looks at each name of the path for twins
  } paths[] = {
      {"listing", area.listing, area.listingArgument, area.listingHost, false},
      {"directory", area.directory, area.directoryArgument, area.directoryHost, true}};
  // Both arguments are filled in before either is checked, so the report can show both even when
  // the listing fails first. The references in `paths` write straight into the area.
  for (Path& path : paths) path.argument = argumentFor(path.configured, base);
  for (Path& path : paths) {
    // A path the command tail cannot carry is not resolved at all; its problem goes straight to
    // the refusal below.
    std::string problem = commandTailProblem(path.argument);
    Status s;
    if (problem.empty()) {
      s = hostPath(path.argument, &path.host);
      if (!s.ok()) {
        area.state = AreaState::kFails;
        area.outcome = "unmapped drive";
        area.reason = area.label + ": the " + path.what + " " + s.message();
        return;
      }
      problem = letterCaseProblem(path.argument, path.host, path.everyName);
    }
    if (!problem.empty()) {
      area.state = AreaState::kFails;
      area.outcome = "refused path";
      area.reason = area.label + ": the " + path.what + " " +
                    shown(path.argument, path.host) + ": " + problem +
                    " (a symbolic link without the problem is a way out)";
      return;
    }
  }
  // The directory comes first, so an area that lacks both is reported as a missing directory.
  if (!checkEntry(area, "directory", area.directoryArgument, area.directoryHost, true)) {
    return;
  }
  checkEntry(area, "listing", area.listingArgument, area.listingHost, false);
}

// Tests the open descriptor, not the path, so the file checked is the file read. Reading goes on
// until read returns 0 and does not rely on the size from fstat. After a read error `bytes` still
// holds the part read before it, so callers must go by the Status.
Status readWholeFile(const std::string& hostPath, std::string* bytes) {
  bytes->clear();
  UniqueFd fd(open(hostPath.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.valid()) return Status::FromErrno("reading", printable(hostPath), errno);
  struct stat status;
  if (fstat(fd.get(), &status) != 0) {
    return Status::FromErrno("reading", printable(hostPath), errno);
  }
  if (!S_ISREG(status.st_mode)) {
    return Status::Failure("reading " + printable(hostPath) + ": not a regular file");
  }
  char buffer[65536];
  for (;;) {
    const ssize_t got = read(fd.get(), buffer, sizeof buffer);
    if (got == 0) return Status::Ok();
    if (got < 0) {
      if (errno == EINTR) continue;
      return Status::FromErrno("reading", printable(hostPath), errno);
    }
    bytes->append(buffer, static_cast<std::size_t>(got));
  }
}

}  // namespace korvane
