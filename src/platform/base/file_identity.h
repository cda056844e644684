// Which file a path named when it was looked at, and whether it is still that file
// unchanged: the same inode, of the same size, neither its bytes nor its status
// changed since. The read-ahead of an archive and the rebuild of the listing both
// compare what they read with what the path holds now.
#ifndef KORVANE_PLATFORM_BASE_FILE_IDENTITY_H_
#define KORVANE_PLATFORM_BASE_FILE_IDENTITY_H_

#include <sys/stat.h>

namespace korvane {

struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  timespec modified{};
  timespec changed{};

  static FileIdentity of(const struct stat& status);
  bool operator==(const FileIdentity& other) const;
};

}  // namespace korvane

#endif  // KORVANE_PLATFORM_BASE_FILE_IDENTITY_H_
