// ReplacementFile is the one way the platform replaces a file without ever showing it
// half written: the new content goes into a file of its own beside the old one, under
// a hidden name of the program's own (".korvane-PID-RANDOM", abandoned_names.h) that no
// DOS listing shows, and one rename puts it in place. Until then the old file stands
// as it was, and a replacement that is not put in place removes its file again; while
// the new file lives, its lock tells every sweep that it is in use, and one that a
// killed process left is removed by the sweep that the next process replacing a file
// in that directory hands over. A step that fails returns the system's reason in the
// caller's words, "<operation> <name>: <reason>", each caller naming its own steps.
#ifndef KORVANE_PLATFORM_BASE_REPLACEMENT_FILE_H_
#define KORVANE_PLATFORM_BASE_REPLACEMENT_FILE_H_

#include <string>

#include "platform/base/abandoned_names.h"
#include "platform/base/status.h"
#include "platform/base/unique_fd.h"

namespace korvane {

class ReplacementFile {
 public:
  // Replaces the file `name` (no '/') of the directory open as `directoryFd`, or of
  // the current directory for AT_FDCWD. The directory must stay open meanwhile.
  // create() has `sweep`, when given, remove what ended processes left there; it must
  // outlive this object.
  ReplacementFile(int directoryFd, std::string name, AbandonedNameSweep* sweep);
  // Replaces the file at the host path `path`; its directory is opened by create().
  ReplacementFile(const std::string& path, AbandonedNameSweep* sweep);
  ~ReplacementFile() { discard(); }
  ReplacementFile(const ReplacementFile&) = delete;
  ReplacementFile& operator=(const ReplacementFile&) = delete;

  // Creates the new file, mode 0666 less the umask, never through a link. EEXIST when
  // no free name was found.
  Status create(FailureWording wording);
  // The new file, open for writing, from create() until finishWriting().
  int fd() const { return file_.get(); }
  // Gives the new file the permission bits, owner, group and extended attributes (ACLs
  // among them) of the open file `source`, as far as this process may set them: what
  // it may not is left as create() made it.
  void takeIdentityOf(int source);
  // The new file as a host path (in the directory named by the path given, or as a
  // name alone), while it exists.
  const std::string& newPath() const { return newPath_; }

  // Closes the new file; when `durable`, its data is put on disk first.
  Status finishWriting(bool durable, FailureWording wording);
  // Renames the new file over the old one; when `durable`, the directory is put on
  // disk too, so that the rename survives a crash.
  Status putInPlace(bool durable, FailureWording wording);
  // Removes the new file, unless it was put in place.
  void discard();

 private:
  Status openDirectory(FailureWording wording);

  int directoryFd_;
  AbandonedNameSweep* sweep_;
  UniqueFd ownDirectory_;      // the directory of a path, opened by create()
  std::string directoryPath_;  // "" for a directory given as a descriptor
  std::string name_;
  std::string newName_;
  std::string newPath_;
  UniqueFd file_;
  UniqueFd held_;  // the same open file, which holds its lock until the rename
};

}  // namespace korvane

#endif  // KORVANE_PLATFORM_BASE_REPLACEMENT_FILE_H_
