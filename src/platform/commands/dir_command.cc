#include "platform/commands/dir_command.h"

#include <dirent.h>
#include <sys/stat.h>
#include <sys/statvfs.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/base/dos_case.h"
#include "platform/commands/dos_name.h"
#include "platform/files/dos_path_resolver.h"

namespace korvane {

namespace {

bool hasDrive(std::string_view dosPath) {
  return dosPath.size() >= 2 && dosPath[1] == ':';
}

bool sameEntry(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// A root has no "." and ".." in DOS: the host's root, or the directory of the drive.
bool isRoot(CommandContext& context, std::string_view dosPath,
            const struct stat& directory) {
  struct stat root {};
  if (::stat("/", &root) == 0 && sameEntry(root, directory)) return true;
  if (!hasDrive(dosPath)) return false;
  std::string rootHostPath;
  std::string driveRoot = std::string(dosPath.substr(0, 2)) + "\\";
  return context.resolver().resolve(driveRoot, &rootHostPath).ok() &&
         ::stat(rootHostPath.c_str(), &root) == 0 && sameEntry(root, directory);
}

// While the records are gathered, the upper half of their flags holds the type the
// directory gave the entry (DT_REG, DT_DIR, ...; DT_UNKNOWN where it tells none).
constexpr unsigned kTypeShift = 4;

// The bytes as one number whose order is theirs, first byte highest.
template <typename Word>
Word bigEndian(const char* bytes) {
  static_assert(sizeof(Word) == 4 || sizeof(Word) == 8);
  Word value;
  std::memcpy(&value, bytes, sizeof value);
  if constexpr (std::endian::native == std::endian::little) {
    if constexpr (sizeof(Word) == 8) {
      value = __builtin_bswap64(value);
    } else {
      value = __builtin_bswap32(value);
    }
  }
  return value;
}

// Orders by DOS name, and within one DOS name puts first the entry the resolver picks
// for it: the one spelt in upper case, otherwise the first in byte order. The names
// are NUL-padded and hold no NUL, so comparing all twelve bytes orders them as strings;
// two names on disk of one DOS name first differ where one has a small letter and the
// other its capital, which comes first.
bool comesFirst(const DirectoryRecord& a, const DirectoryRecord& b) {
  const auto a0 = bigEndian<std::uint64_t>(a.name), b0 = bigEndian<std::uint64_t>(b.name);
  if (a0 != b0) return a0 < b0;
  const auto a1 = bigEndian<std::uint32_t>(a.name + 8),
             b1 = bigEndian<std::uint32_t>(b.name + 8);
  if (a1 != b1) return a1 < b1;
  if (a.lowerCase == b.lowerCase) return false;
  if ((a.lowerCase == 0) != (b.lowerCase == 0)) return a.lowerCase == 0;
  const unsigned differ = a.lowerCase ^ b.lowerCase;
  return (a.lowerCase & (differ & (~differ + 1))) == 0;
}

bool sameDosName(const DirectoryRecord& a, const DirectoryRecord& b) {
  return std::memcmp(a.name, b.name, DirectoryRecord::kLongestName) == 0;
}

// The record of an entry DOS can name: its DOS name with the small letters marked.
bool recordOf(std::string_view hostName, unsigned char type, DirectoryRecord* record) {
  if (hostName.size() > DirectoryRecord::kLongestName) return false;
  *record = {};
  for (std::size_t i = 0; i < hostName.size(); ++i) {
    char c = hostName[i];
    if (c >= 'a' && c <= 'z') {
      c = dosUpper(c);
      record->lowerCase = static_cast<std::uint16_t>(record->lowerCase | (1u << i));
    }
    record->name[i] = c;
  }
  record->length = static_cast<std::uint8_t>(hostName.size());
  record->flags = static_cast<std::uint8_t>(type << kTypeShift);
  return isDosName(record->dosName());
}

// How many entries the directory holds, read from its start; it is read again from
// there after.
std::size_t entriesIn(DIR* dir) {
  std::size_t count = 0;
  while (::readdir(dir) != nullptr) ++count;
  ::rewinddir(dir);
  return count;
}

// Appends the records of the entries DOS can name, sorted, each DOS name once. Room
// for them is made at once: a vector grown record by record holds its old block and
// one twice its size while it moves, and an area may hold 100,000 files.
void readRecords(DIR* dir, CommandContext& context,
                 std::vector<DirectoryRecord>* records) {
  const std::size_t first = records->size();
  records->reserve(first + entriesIn(dir));
  while (const struct dirent* entry = ::readdir(dir)) {
    std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    DirectoryRecord record;
    if (recordOf(name, entry->d_type, &record)) {
      records->push_back(record);
    } else {
      context.noteLeftOut({std::string(name), LeftOutEntry::Why::kNotADosName});
    }
  }
  const auto begin = records->begin() + static_cast<std::ptrdiff_t>(first);
  std::sort(begin, records->end(), comesFirst);
  records->erase(std::unique(begin, records->end(), sameDosName), records->end());
}

// Takes the kind, and the size and time, from the entry's status.
bool takeStatus(const struct stat& status, DirectoryRecord* record) {
  const bool isDirectory = S_ISDIR(status.st_mode);
  if (!isDirectory && !S_ISREG(status.st_mode)) return false;
  record->flags = DirectoryRecord::kTimesTaken;
  if (isDirectory) record->flags |= DirectoryRecord::kFolder;
  record->size = isDirectory ? 0 : static_cast<std::uint64_t>(status.st_size);
  record->modified = status.st_mtime;
  return true;
}

// Keeps the entries that are files or directories, the only kinds DOS knows; the
// others are noted as left out. What the directory says a file or a directory is
// needs no status of its own: its size and time are taken when something shows them.
// A link, or an entry of a file system that tells no type, is looked at through its
// status, and so is every entry of a directory whose entries cannot be looked up
// (`lookUpAll` false): no status, no entry, as before anything was kept for later.
void keepFilesAndFolders(int dirFd, bool lookUpAll, std::size_t first,
                         std::vector<DirectoryRecord>* records, CommandContext& context) {
  std::size_t kept = first;
  for (std::size_t i = first; i < records->size(); ++i) {
    DirectoryRecord record = (*records)[i];
    const unsigned char type = static_cast<unsigned char>(record.flags >> kTypeShift);
    record.flags = 0;
    bool shown = false;
    if (lookUpAll || type == DT_LNK || type == DT_UNKNOWN) {
      struct stat status {};
      shown = ::fstatat(dirFd, record.hostName().c_str(), &status, 0) == 0 &&
              takeStatus(status, &record);
    } else if (type == DT_REG || type == DT_DIR) {
      if (type == DT_DIR) record.flags = DirectoryRecord::kFolder;
      shown = true;
    }
    if (shown) {
      (*records)[kept++] = record;
    } else {
      context.noteLeftOut({record.hostName(), LeftOutEntry::Why::kNotARegularFile});
    }
  }
  records->resize(kept);
}

// "." or ".." as a record with its status; false when it has none.
bool dotRecord(int dirFd, std::string_view name, DirectoryRecord* record) {
  struct stat status {};
  *record = {};
  std::memcpy(record->name, name.data(), name.size());
  record->length = static_cast<std::uint8_t>(name.size());
  return ::fstatat(dirFd, record->name, &status, 0) == 0 && S_ISDIR(status.st_mode) &&
         takeStatus(status, record);
}

std::uint64_t freeBytes(int dirFd) {
  struct statvfs volume {};
  if (::fstatvfs(dirFd, &volume) != 0) return 0;
  return static_cast<std::uint64_t>(volume.f_bavail) * volume.f_frsize;
}

}  // namespace

bool runDir(CommandContext& context, CommandArguments args) {
  if (args.size() != 1) return false;
  std::string hostPath;
  if (!context.resolve(args[0], &hostPath)) return true;
  DirHandle dir(::opendir(hostPath.c_str()));
  struct stat directory {};
  if (!dir || ::fstat(::dirfd(dir.get()), &directory) != 0) {
    context.writeLine(kFileNotFound);
    return true;
  }
  const int dirFd = ::dirfd(dir.get());
  std::vector<DirectoryRecord> shown;
  DirectoryRecord dot, dotDot;
  // Whether names can be looked up in the directory at all (it may be readable and
  // not searchable): "." is looked up like any other name.
  bool lookUps = dotRecord(dirFd, ".", &dot);
  if (!isRoot(context, args[0], directory)) {
    if (lookUps) shown.push_back(dot);
    if (dotRecord(dirFd, "..", &dotDot)) shown.push_back(dotDot);
  }
  const std::size_t dots = shown.size();
  readRecords(dir.get(), context, &shown);
  keepFilesAndFolders(dirFd, !lookUps, dots, &shown, context);
  auto capture = std::make_shared<DirectoryCapture>(args[0], std::move(dir),
                                                    std::move(shown), freeBytes(dirFd));
  if (!context.keepCapture(capture)) context.write(capture->text());
  return true;
}

}  // namespace korvane
