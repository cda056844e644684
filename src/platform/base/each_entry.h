// forEachEntry calls `each` with every entry of a directory but "." and "..", through
// readdir's buffer of tens of kilobytes: a directory of 100,000 names is read in a
// hundred calls, not the thousands that DirectoryEntries' small buffer (made for
// signal handlers) would take.
#ifndef KORVANE_PLATFORM_BASE_EACH_ENTRY_H_
#define KORVANE_PLATFORM_BASE_EACH_ENTRY_H_

#include <functional>
#include <string>

namespace korvane {

// `each` gets the entry's name, its type (DT_REG, DT_DIR, ...; DT_UNKNOWN where the
// file system does not tell) and the directory's descriptor, for a look at the entry;
// it returns false to stop. False when the directory cannot be opened.
bool forEachEntry(const std::string& directory,
                  const std::function<bool(const char* name, unsigned char type,
                                           int directoryFd)>& each);
// forEachEntry of the directory open as `directoryFd`, read through a descriptor of its
// own so that `directoryFd` stays as it is.
bool forEachEntryAt(int directoryFd,
                    const std::function<bool(const char* name, unsigned char type,
                                             int directoryFd)>& each);

}  // namespace korvane

#endif  // KORVANE_PLATFORM_BASE_EACH_ENTRY_H_
