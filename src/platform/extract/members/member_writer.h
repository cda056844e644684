// TargetDirectory holds open the directory that extracted members go to, so that every
// file is made relative to it and nothing lands anywhere else, or stands for the files
// kept in memory. MemberWriter writes one member there, at most kMaxMemberBytes of it:
// into a directory straight under the final name when nothing has that name, else into
// a new file beside it that is renamed over it on commit; into memory when committed.
// A writer that is not committed leaves nothing. Failures name the file and the
// system's reason.
#ifndef KORVANE_PLATFORM_EXTRACT_MEMBERS_MEMBER_WRITER_H_
#define KORVANE_PLATFORM_EXTRACT_MEMBERS_MEMBER_WRITER_H_

#include <fcntl.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "platform/base/memory_files.h"
#include "platform/base/replacement_file.h"
#include "platform/base/status.h"
#include "platform/base/unique_fd.h"

namespace korvane {

// A description is a few hundred bytes; anything beyond this is dropped, so that a
// member that decompresses without end cannot fill the disk.
inline constexpr std::size_t kMaxMemberBytes = std::size_t{1} << 20;

// Where members are extracted to: a host directory, or the files kept in memory. A
// path or the memory converts to it, so either can be given where a target is asked.
struct MemberTarget {
  MemberTarget(std::string hostDirectory) : directory(std::move(hostDirectory)) {}
  MemberTarget(const char* hostDirectory) : directory(hostDirectory) {}
  MemberTarget(MemoryFiles& files) : memory(&files) {}

  std::string directory;
  MemoryFiles* memory = nullptr;
};

class TargetDirectory {
 public:
  // "." is the current directory itself, which this program never leaves: it needs no
  // descriptor of its own. Memory must outlive the target.
  Status open(const MemberTarget& target);
  // The files in memory, or null for a directory.
  MemoryFiles* memory() const { return memory_; }
  int fd() const { return current_ ? AT_FDCWD : fd_.get(); }
  const std::string& path() const { return path_; }

  // A member could not be written here (a full disk, the directory gone), or an
  // extractor had nowhere to work: the first such failure, kept for whoever asked for
  // the members.
  void noteFailure(const Status& failure) {
    if (failure_.ok()) failure_ = failure;
  }
  const Status& failure() const { return failure_; }

 private:
  UniqueFd fd_;
  bool current_ = false;
  MemoryFiles* memory_ = nullptr;
  std::string path_;
  Status failure_;
};

class MemberWriter {
 public:
  // `target` must outlive the writer. `name` is a plain file name (no '/').
  MemberWriter(TargetDirectory& target, std::string name);
  ~MemberWriter();
  MemberWriter(const MemberWriter&) = delete;
  MemberWriter& operator=(const MemberWriter&) = delete;

  // Creates the file: the final name itself when it is free, else a new file beside
  // it. A link planted under any name is never followed.
  Status begin();
  // Appends what still fits below kMaxMemberBytes and drops the rest.
  Status append(const char* data, std::size_t size);
  // True once kMaxMemberBytes are written: the caller may stop decoding.
  bool full() const { return written_ >= kMaxMemberBytes; }
  // Closes the file and, when it was made beside the final name, renames it over it.
  Status commit();
  // Removes the file; the final name is left as it was.
  void discard();

 private:
  std::string pathOf(const std::string& name) const;
  // Notes a failure of writing into the target there too, and returns it.
  Status targetFailed(Status failure);

  TargetDirectory& target_;
  std::string name_;
  // The file under the final name itself, while it is written; or else a new file
  // beside the one that has the name.
  UniqueFd file_;
  std::optional<ReplacementFile> replacement_;
  std::optional<std::string> bytes_;  // the member, while it is written into memory
  std::size_t written_ = 0;
};

// Writes `bytes`, a member held whole in memory, into `target` as the file `name`
// through a MemberWriter: begun, appended to and committed.
Status writeMember(TargetDirectory& target, const std::string& name,
                   std::string_view bytes);

// Copies the regular file `name` of the directory `directoryFd` (not following a
// link) into `writer`, which must have begun.
Status copyRegularFile(int directoryFd, const std::string& name, MemberWriter& writer);

}  // namespace korvane

#endif  // KORVANE_PLATFORM_EXTRACT_MEMBERS_MEMBER_WRITER_H_
