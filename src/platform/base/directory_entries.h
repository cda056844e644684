// DirectoryEntries reads the entries of an open directory through getdents64 into a
// buffer of its own, for code that may run in a signal handler: it allocates nothing
// and takes no lock. It does not own the descriptor; "." and ".." are left out, and a
// read that fails ends the entries.
#ifndef KORVANE_PLATFORM_BASE_DIRECTORY_ENTRIES_H_
#define KORVANE_PLATFORM_BASE_DIRECTORY_ENTRIES_H_

namespace korvane {

class DirectoryEntries {
 public:
  // Reads `fd` from its current position; rewind() starts from the first entry.
  explicit DirectoryEntries(int fd) : fd_(fd) {}
  DirectoryEntries(const DirectoryEntries&) = delete;
  DirectoryEntries& operator=(const DirectoryEntries&) = delete;

  // The next entry's name, valid until the next call, with its type (DT_REG, DT_DIR,
  // ...; DT_UNKNOWN where the file system does not tell); null after the last one.
  const char* next(unsigned char* type);
  // Back to the first entry; false when the directory cannot be read again (a bool,
  // not a Status, which would allocate in a signal handler).
  bool rewind();

 private:
  int fd_;
  long size_ = 0;  // bytes of entries in the buffer
  long at_ = 0;    // where the next one starts
  alignas(8) char buffer_[1024];
};

}  // namespace korvane

#endif  // KORVANE_PLATFORM_BASE_DIRECTORY_ENTRIES_H_
