#include "platform/extract/tools/tool_extractor.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <deque>
#include <vector>

#include "platform/base/absolute_path.h"
#include "platform/base/dos_case.h"
#include "platform/base/tool_directories.h"
#include "platform/base/unique_fd.h"
#include "platform/extract/members/member_writer.h"
#include "platform/extract/tools/tool_process.h"

namespace korvane {

namespace {

constexpr std::size_t kMaxMemberListBytes = 4 << 20;
// A member deeper than this is not handed to a tool, so that what a tool unpacks
// stays within reach of the search and the removal.
constexpr std::size_t kMaxMemberDepth = 16;
constexpr std::size_t kMaxSearchedDirectories = 64;
constexpr std::string_view kArchiveLink = "ARCHIVE";

std::string lowerCase(std::string_view name) {
  std::string lower(name);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

// The tool sees the archive through a link whose name only it and the extension make
// up, so that no character of the real path can read as an option or a wildcard.
std::string archiveLinkName(const std::string& path) {
  std::string_view base = memberBaseName(path);
  std::size_t dot = base.rfind('.');
  std::string name(kArchiveLink);
  if (dot == std::string_view::npos) return name;
  std::string_view extension = base.substr(dot + 1);
  bool plain =
      !extension.empty() && extension.size() <= 3 &&
      std::all_of(extension.begin(), extension.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
      });
  return plain ? name + "." + std::string(extension) : name;
}

// A stored name that can be handed to any tool: not an option, no control character,
// no climbing out, not too deep.
bool safeToHand(std::string_view name) {
  if (name.empty() || name[0] == '-' || name[0] == '@' || name[0] == '/') return false;
  if (std::any_of(name.begin(), name.end(), [](char c) {
        return static_cast<unsigned char>(c) < 32 || c == 127;
      })) {
    return false;
  }
  if (static_cast<std::size_t>(std::count(name.begin(), name.end(), '/')) >
      kMaxMemberDepth) {
    return false;
  }
  for (std::size_t at = 0; at <= name.size();) {
    std::size_t end = std::min(name.find_first_of("/\\", at), name.size());
    if (name.substr(at, end - at) == "..") return false;
    at = end + 1;
  }
  return true;
}

bool printableAscii(std::string_view name) {
  return std::all_of(name.begin(), name.end(), [](char c) { return c >= 32 && c < 127; });
}

// Reads the member list the tool wrote, at most kMaxMemberListBytes of it.
Status readMemberList(int fd, const std::string& path, std::string* text) {
  constexpr std::size_t kStep = 64 << 10;
  for (;;) {
    std::size_t had = text->size();
    std::size_t room = std::min(kStep, kMaxMemberListBytes - had);
    if (room == 0) return Status::Ok();
    text->resize(had + room);
    ssize_t n = ::pread(fd, text->data() + had, room, static_cast<off_t>(had));
    text->resize(had + static_cast<std::size_t>(std::max<ssize_t>(n, 0)));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Status::FromErrno("reading", path, errno);
    if (n == 0) return Status::Ok();
  }
}

// The stored name of the member that serves `request` is not handed to the tool.
void noteUnsafeName(MemberRequest& request, const std::string& storedName) {
  noteReason(request, ExtractionReason::kUnsafeMemberName,
             "the archive stores it as \"" + storedName + "\"");
}

Status notStarted(std::string_view program) {
  return Status::Failure(std::string(program) +
                         " was not started: the archive's time for outside tools is "
                         "used up");
}

struct Pick {
  MemberRequest* request;
  std::string argument;  // how the tool is told of the member
};

// One extract() of a ToolExtractor: the private directory with the link to the
// archive, the member list and the tool's working directory, removed at the end.
class ToolSession {
 public:
  ToolSession(const ToolForm& form, const ToolLocator& locate, ToolBudget& budget,
              MemberLister storedMembers, const ArchiveFile& archive,
              AbandonedNameSweep* sweep)
      : form_(form),
        locate_(locate),
        budget_(budget),
        storedMembers_(storedMembers),
        archive_(archive),
        scratch_(sweep) {}

  Status prepare();
  Status choose(std::span<MemberRequest*> open, std::vector<Pick>* picks);
  // Has the tool take the picked members and copies what it wrote into the target.
  Status extractAndCollect(std::vector<Pick>& picks, TargetDirectory& target);
  // Empties the tool's directory for another call.
  void clearOutput() { removeDirectoryContents(out_.get()); }
  // The last call ended by itself with a status that means failure.
  bool refused() const { return refused_; }
  // Why the last call failed: the tool missing, out of time, or what its exit status
  // tells.
  ExtractionReason failureReason() const { return failureReason_; }
  // The program the last call did not find, when it found none.
  const std::string& missingProgram() const { return missingProgram_; }
  // A tool was started, whatever came of it.
  bool started() const { return started_; }
  // Why no tool could do its work for a reason that is the machine's, not the
  // archive's: one that could not be started, or was stopped writing by a limit or a
  // file system short of room. Ok when there was none.
  const Status& machineFault() const { return machineFault_; }
  // Notes why the last call failed in the requests of `picks` that are still open.
  void noteFailure(std::span<const Pick> picks, const Status& failure);

 private:
  void collect(std::vector<Pick>& picks, TargetDirectory& target);
  Status run(std::string_view program, std::span<const std::string_view> form,
             const std::vector<Pick>& picks, int standardOutput);
  Status list(std::vector<ListedMember>* members);
  bool addressFor(const ListedMember& member, std::string* argument) const;
  void readStoredTypes();
  bool storedNonRegular(std::string_view name) const;
  bool hasWildcard(std::string_view name) const {
    return name.find_first_of("*?") != std::string_view::npos;
  }

  const ToolForm& form_;
  const ToolLocator& locate_;
  ToolBudget& budget_;
  MemberLister storedMembers_;
  const ArchiveFile& archive_;
  std::vector<std::string> nonRegularNames_;  // as the archive's headers store them
  PrivateDirectory scratch_;
  UniqueFd out_;
  std::string link_;
  bool refused_ = false;
  bool started_ = false;
  ExtractionReason failureReason_ = ExtractionReason::kToolFailed;
  std::string missingProgram_;
  Status machineFault_;
};

// Where the outside archivers work, for the reports of the machine's faults.
constexpr std::string_view kWhereToolsWork =
    " (the outside archivers work in a directory of their own under TMPDIR, or /tmp "
    "when it is not set)";

std::string mebibytes(long long bytes) { return std::to_string(bytes >> 20) + " MiB"; }

// The bytes free to this process on the file system of `fd`; -1 when unknown.
long long freeBytes(int fd) {
  struct statvfs fs = {};
  if (::fstatvfs(fd, &fs) != 0) return -1;
  return static_cast<long long>(fs.f_bavail) * static_cast<long long>(fs.f_frsize);
}

// What makes a failure of the tool the machine's rather than the archive's: it could
// not be started, the file size limit this run was started with (lower than the cap
// the tools get) stopped it, or it failed while its file system had less room than a
// tool may fill. A tool stopped by the cap itself, one out of time and one that fails
// with room enough are the archive's: a skip, as a damaged archive is.
Status machineFaultOf(std::string_view program, const Status& failure,
                      const ToolEnding& ending, bool exitedFailing, long long roomBefore,
                      const std::string& directory) {
  if (ending.how == ToolEnd::kNotStarted) {
    return Status::Failure("an outside archiver could not be started: " +
                           failure.message());
  }
  if (ending.how == ToolEnd::kSignaled && ending.signal == SIGXFSZ &&
      !toolsGetTheWholeFileSizeLimit()) {
    struct rlimit own = {};
    ::getrlimit(RLIMIT_FSIZE, &own);
    return Status::Failure(std::string(program) +
                           " could not write: this run was started with a file "
                           "size limit of " +
                           std::to_string(static_cast<long long>(own.rlim_cur)) +
                           " bytes (ulimit -f), less than the " +
                           mebibytes(kToolFileSizeLimit) +
                           " an outside archiver may write");
  }
  bool failed = exitedFailing || ending.how == ToolEnd::kSignaled;
  if (failed && roomBefore >= 0 && roomBefore < kToolFileSizeLimit) {
    return Status::Failure(std::string(program) + " failed (" + failure.message() +
                           ") while " + directory + " had only " +
                           std::to_string(roomBefore) + " bytes free, less than the " +
                           mebibytes(kToolFileSizeLimit) +
                           " an outside archiver may "
                           "write" +
                           std::string(kWhereToolsWork));
  }
  return Status::Ok();
}

Status ToolSession::prepare() {
  Status s = scratch_.create();
  if (!s.ok()) return s;
  const std::string& root = scratch_.path();
  if (::mkdirat(scratch_.fd(), "in", S_IRWXU) != 0 ||
      ::mkdirat(scratch_.fd(), "out", S_IRWXU) != 0) {
    return Status::FromErrno("creating", root, errno);
  }
  std::string linkName = archiveLinkName(archive_.path);
  link_ = "../in/" + linkName;  // as the tool, working in "out", names it
  // The link is read from the private directory: it must name the archive absolutely.
  std::string archivePath = absoluteHostPath(archive_.path);
  if (::symlink(archivePath.c_str(), (root + "/in/" + linkName).c_str()) != 0) {
    return Status::FromErrno("linking", root + "/in", errno);
  }
  out_.reset(
      ::openat(scratch_.fd(), "out", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!out_.valid()) return Status::FromErrno("opening", root + "/out", errno);
  return Status::Ok();
}

Status ToolSession::run(std::string_view program, std::span<const std::string_view> form,
                        const std::vector<Pick>& picks, int standardOutput) {
  std::string path = locate_(program);
  refused_ = false;
  failureReason_ = ExtractionReason::kToolFailed;
  missingProgram_.clear();
  if (path.empty()) {
    failureReason_ = ExtractionReason::kToolMissing;
    missingProgram_ = program;
    return Status::Failure(std::string(program) + " is not installed");
  }
  ToolInvocation invocation{
      path, {}, scratch_.path() + "/out", scratch_.path(), standardOutput};
  for (std::string_view argument : form) {
    if (argument == "{archive}") {
      invocation.arguments.push_back(link_);
    } else if (argument == "{members}") {
      for (const Pick& pick : picks) invocation.arguments.push_back(pick.argument);
    } else {
      invocation.arguments.emplace_back(argument);
    }
  }
  int exitStatus = 0;
  if (budget_.spent()) {
    failureReason_ = ExtractionReason::kToolTimedOut;
    return notStarted(path);
  }
  started_ = true;
  long long roomBefore = freeBytes(scratch_.fd());
  ToolEnding ending;
  auto started = std::chrono::steady_clock::now();
  Status s = runTool(invocation, budget_.left(), &exitStatus, &ending);
  budget_.charge(std::chrono::steady_clock::now() - started);
  bool exitedFailing = s.ok() && exitStatus > form_.highestSuccess;
  if (exitedFailing) {
    refused_ = true;
    for (const ExitMeaning& meaning : form_.exitMeanings) {
      if (meaning.exitStatus == exitStatus) failureReason_ = meaning.reason;
    }
    s = Status::Failure(path + " failed with exit status " + std::to_string(exitStatus));
  } else if (!s.ok() && budget_.spent()) {
    // The tool had all the time left: if none is left now, the limit stopped it.
    failureReason_ = ExtractionReason::kToolTimedOut;
  }
  if (!s.ok() && machineFault_.ok()) {
    machineFault_ =
        machineFaultOf(path, s, ending, exitedFailing, roomBefore, scratch_.path());
  }
  return s;
}

Status ToolSession::list(std::vector<ListedMember>* members) {
  if (form_.readMembers != nullptr && form_.readMembers(archive_, members).ok()) {
    return Status::Ok();
  }
  members->clear();  // a reader that gave up may have read part of the list
  UniqueFd memberList(::openat(scratch_.fd(), "members",
                               O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!memberList.valid())
    return Status::FromErrno("creating", scratch_.path() + "/members", errno);
  std::string_view program =
      form_.listProgram.empty() ? form_.program : form_.listProgram;
  Status s = run(program, form_.listArguments, {}, memberList.get());
  if (!s.ok()) return s;
  std::string text;
  s = readMemberList(memberList.get(), scratch_.path() + "/members", &text);
  if (!s.ok()) return s;
  *members = parseMemberList(form_.memberList, text);
  return Status::Ok();
}

bool ToolSession::addressFor(const ListedMember& member, std::string* argument) const {
  if (!safeToHand(member.name)) return false;
  switch (form_.address) {
    case MemberAddress::kListedNumber:
      *argument = std::to_string(member.number);
      return true;
    case MemberAddress::kEscapedStoredName:
      argument->clear();
      for (char c : member.name) {
        if (std::string_view("*?[]\\").find(c) != std::string_view::npos)
          *argument += '\\';
        *argument += c;
      }
      return true;
    case MemberAddress::kStoredName:
    case MemberAddress::kLowerCaseWantedName:
      *argument = member.name;
      return !hasWildcard(member.name);
  }
  return false;
}

void ToolSession::readStoredTypes() {
  if (storedMembers_ == nullptr) return;
  std::vector<ListedMember> stored;
  storedMembers_(archive_, &stored)
      .dropBecause(
          "headers that cannot be listed leave the names to the member writer's own "
          "checks");
  for (ListedMember& member : stored) {
    if (!member.regular) nonRegularNames_.push_back(std::move(member.name));
  }
}

// A tool that is asked for a name takes every member of that name, and its list may
// show a FIFO or device as a plain file: a name the archive stores as anything but a
// regular file anywhere is never handed over. Tools may change the case of names and
// write '\' as '/'.
bool ToolSession::storedNonRegular(std::string_view name) const {
  auto same = [](char a, char b) {
    return dosUpper(a == '\\' ? '/' : a) == dosUpper(b == '\\' ? '/' : b);
  };
  return std::any_of(
      nonRegularNames_.begin(), nonRegularNames_.end(), [&](const std::string& stored) {
        return std::equal(stored.begin(), stored.end(), name.begin(), name.end(), same);
      });
}

Status ToolSession::choose(std::span<MemberRequest*> open, std::vector<Pick>* picks) {
  if (form_.address == MemberAddress::kLowerCaseWantedName) {
    for (MemberRequest* request : open) {
      if (!hasWildcard(request->wantedName)) {
        picks->push_back({request, lowerCase(request->wantedName)});
      }
    }
    return Status::Ok();
  }
  bool named = std::all_of(open.begin(), open.end(), [](const MemberRequest* r) {
    return !r->storedName.empty() && printableAscii(r->storedName);
  });
  readStoredTypes();
  if (form_.takesStoredName && named) {
    for (MemberRequest* request : open) {
      std::string argument;
      if (storedNonRegular(request->storedName)) continue;
      if (addressFor({request->storedName}, &argument)) {
        picks->push_back({request, argument});
      } else {
        noteUnsafeName(*request, request->storedName);
      }
    }
    return Status::Ok();
  }
  std::vector<ListedMember> members;
  Status s = list(&members);
  if (!s.ok()) return s;
  for (ListedMember& member : members) {
    if (storedNonRegular(member.name)) member.regular = false;
  }
  for (MemberRequest* request : open) {
    const ListedMember* chosen =
        chooseMember(members, request->wantedName,
                     [](const ListedMember& m) { return m.regular ? &m.name : nullptr; });
    std::string argument;
    if (chosen == nullptr || chosen->encrypted) {
      request->state = RequestState::kSettled;
      if (chosen != nullptr) {
        noteReason(*request, ExtractionReason::kEncrypted,
                   chosen->name + " is encrypted");
      }
    } else if (addressFor(*chosen, &argument)) {
      picks->push_back({request, argument});
    } else {
      noteUnsafeName(*request, chosen->name);
    }
  }
  return Status::Ok();
}

Status ToolSession::extractAndCollect(std::vector<Pick>& picks, TargetDirectory& target) {
  Status s = run(form_.program, form_.extractArguments, picks, -1);
  if (!s.ok()) {
    noteFailure(picks, s);
    return s;
  }
  collect(picks, target);
  // A tool that matches the names itself and succeeded has shown the archive lacks
  // the ones it did not write.
  if (form_.address == MemberAddress::kLowerCaseWantedName) {
    for (Pick& pick : picks) {
      if (pick.request->state == RequestState::kOpen) {
        pick.request->state = RequestState::kSettled;
      }
    }
  }
  for (Pick& pick : picks) {
    if (pick.request->state == RequestState::kOpen) {
      noteReason(*pick.request, ExtractionReason::kToolFailed,
                 std::string(form_.program) + " ended well but wrote no " +
                     pick.request->wantedName);
    }
  }
  return Status::Ok();
}

void ToolSession::noteFailure(std::span<const Pick> picks, const Status& failure) {
  for (const Pick& pick : picks) {
    MemberRequest& request = *pick.request;
    if (request.state != RequestState::kOpen) continue;
    if (failureReason_ == ExtractionReason::kToolMissing) {
      noteToolMissing(std::span<MemberRequest>(&request, 1), missingProgram_);
    } else {
      noteReason(request, failureReason_, failure.message());
    }
  }
}

// Finds, for each pick, the regular file of its wanted name that lies nearest the top
// of the tool's directory, and copies it into the target.
void ToolSession::collect(std::vector<Pick>& picks, TargetDirectory& target) {
  std::deque<UniqueFd> directories;
  directories.emplace_back(::dup(out_.get()));
  std::size_t searched = 0;
  while (!directories.empty() && searched++ < kMaxSearchedDirectories) {
    UniqueFd dir = std::move(directories.front());
    directories.pop_front();
    std::vector<std::string> names;
    if (DIR* d = ::fdopendir(::dup(dir.get()))) {
      ::rewinddir(d);  // the duplicate shares its position with `dir`
      while (const struct dirent* entry = ::readdir(d)) names.emplace_back(entry->d_name);
      ::closedir(d);
    }
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
      struct stat status {};
      if (name == "." || name == ".." ||
          ::fstatat(dir.get(), name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
        continue;
      }
      if (S_ISDIR(status.st_mode)) {
        directories.emplace_back(::openat(
            dir.get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        continue;
      }
      if (!S_ISREG(status.st_mode)) continue;
      for (Pick& pick : picks) {
        MemberRequest& request = *pick.request;
        if (request.state != RequestState::kOpen ||
            !memberMatches(name, request.wantedName)) {
          continue;
        }
        MemberWriter writer(target, request.wantedName);
        Status s = writer.begin();
        if (s.ok()) s = copyRegularFile(dir.get(), name, writer);
        if (s.ok()) s = writer.commit();
        request.state = s.ok() ? RequestState::kWritten : RequestState::kSettled;
      }
    }
  }
}

}  // namespace

ToolExtractor::ToolExtractor(const ToolForm& form, const ToolLocator& locate,
                             ToolBudget& budget, MemberLister storedMembers,
                             AbandonedNameSweep* sweep)
    : form_(form),
      locate_(locate),
      budget_(budget),
      storedMembers_(storedMembers),
      sweep_(sweep) {}

Status ToolExtractor::extract(const ArchiveFile& archive,
                              std::span<MemberRequest> requests,
                              TargetDirectory& target) {
  std::vector<MemberRequest*> open;
  for (MemberRequest& request : requests) {
    if (request.state == RequestState::kOpen) open.push_back(&request);
  }
  if (open.empty()) return Status::Ok();
  if (locate_(form_.program).empty()) {
    noteToolMissing(requests, form_.program);
    return Status::Failure(std::string(form_.program) + " is not installed");
  }
  if (budget_.spent()) {
    Status s = notStarted(form_.program);
    noteReasonForOpen(requests, ExtractionReason::kToolTimedOut, s.message());
    return s;
  }
  ToolSession session(form_, locate_, budget_, storedMembers_, archive, sweep_);
  Status s = session.prepare();
  if (!s.ok()) {
    // Without a directory to work in no tool can read any archive: that is the
    // machine's fault, not the archive's, and must not pass for a missing description.
    target.noteFailure(Status::Failure(s.message() + std::string(kWhereToolsWork)));
    return s;
  }
  std::vector<Pick> picks;
  s = session.choose(open, &picks);
  if (!s.ok()) {
    // The list could not be had: every request open for it learns why.
    std::vector<Pick> all;
    for (MemberRequest* request : open) all.push_back({request, ""});
    session.noteFailure(all, s);
  }
  if (session.started()) {
    for (MemberRequest* request : open) request->toolStarted = true;
  }
  if (!session.machineFault().ok()) {
    target.noteFailure(session.machineFault());
    return s;
  }
  if (!s.ok() || picks.empty()) return s;
  s = session.extractAndCollect(picks, target);
  if (session.started()) {
    for (Pick& pick : picks) pick.request->toolStarted = true;
  }
  if (!session.machineFault().ok()) {
    // No other call would fare better: the run ends with the machine's reason.
    target.noteFailure(session.machineFault());
    return s;
  }
  if (!s.ok() && session.refused() && picks.size() > 1) {
    // One member the tool cannot decode fails the whole call; ask for each alone.
    for (Pick& pick : picks) {
      std::vector<Pick> one = {pick};
      session.clearOutput();
      session.extractAndCollect(one, target)
          .dropBecause("the failure of the call for all of them is the one reported");
    }
  }
  return s;
}

}  // namespace korvane
