#include "platform/commands/dir_command.h"

#include <dirent.h>
#include <sys/stat.h>
#include <sys/statvfs.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "platform/base/dos_case.h"
#include "platform/commands/dos_name.h"
#include "platform/files/dos_path_resolver.h"

namespace korvane {

namespace {

struct DirCloser {
  void operator()(DIR* dir) const { ::closedir(dir); }
};
using DirHandle = std::unique_ptr<DIR, DirCloser>;

// A directory entry that DOS can name: its DOS name and its name on disk.
struct Candidate {
  std::string dosName;
  std::string hostName;
};

// Orders by DOS name, and within one DOS name puts first the entry the resolver picks
// for it: the one spelt in upper case, otherwise the first in byte order.
bool comesFirst(const Candidate& a, const Candidate& b) {
  if (a.dosName != b.dosName) return a.dosName < b.dosName;
  bool aExact = a.hostName == a.dosName;
  bool bExact = b.hostName == b.dosName;
  if (aExact != bExact) return aExact;
  return a.hostName < b.hostName;
}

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

std::vector<Candidate> readCandidates(DIR* dir, CommandContext& context) {
  std::vector<Candidate> candidates;
  while (const struct dirent* entry = ::readdir(dir)) {
    std::string upper = dosUpper(entry->d_name);
    if (isDosName(upper)) {
      candidates.push_back({std::move(upper), entry->d_name});
    } else if (std::string_view(entry->d_name) != "." &&
               std::string_view(entry->d_name) != "..") {
      context.noteLeftOut({entry->d_name, LeftOutEntry::Why::kNotADosName});
    }
  }
  std::sort(candidates.begin(), candidates.end(), comesFirst);
  auto sameName = [](const Candidate& a, const Candidate& b) {
    return a.dosName == b.dosName;
  };
  candidates.erase(std::unique(candidates.begin(), candidates.end(), sameName),
                   candidates.end());
  return candidates;
}

// Adds the entry when it is a file or a directory, the only kinds DOS knows; the
// others are noted as left out.
void addEntry(int dirFd, const std::string& hostName, std::string shownName,
              std::vector<ShownEntry>* lines, CommandContext* context = nullptr) {
  struct stat status {};
  bool known = ::fstatat(dirFd, hostName.c_str(), &status, 0) == 0;
  bool isDirectory = known && S_ISDIR(status.st_mode);
  if (!known || (!isDirectory && !S_ISREG(status.st_mode))) {
    if (context != nullptr) {
      context->noteLeftOut({hostName, LeftOutEntry::Why::kNotARegularFile});
    }
    return;
  }
  lines->push_back({std::move(shownName), isDirectory,
                    isDirectory ? 0 : static_cast<std::uint64_t>(status.st_size),
                    status.st_mtime});
}

// The heading names the directory as given, without a separator at its end.
std::string shownPath(std::string_view dosPath) {
  std::size_t rootLength = hasDrive(dosPath) ? 3 : 1;
  while (dosPath.size() > rootLength &&
         (dosPath.back() == '\\' || dosPath.back() == '/')) {
    dosPath.remove_suffix(1);
  }
  return std::string(dosPath);
}

std::string formatDirOutput(std::string_view dosPath,
                            const std::vector<ShownEntry>& lines,
                            std::uint64_t bytesFree) {
  std::string text = formatDirHeading(dosPath);
  std::uint64_t files = 0;
  std::uint64_t bytes = 0;
  for (const ShownEntry& line : lines) {
    text += formatDirLine(line) + "\r\n";
    if (!line.isDirectory) {
      ++files;
      bytes += line.size;
    }
  }
  return text + formatDirSummary(files, bytes, bytesFree);
}

std::uint64_t freeBytes(int dirFd) {
  struct statvfs volume {};
  if (::fstatvfs(dirFd, &volume) != 0) return 0;
  return static_cast<std::uint64_t>(volume.f_bavail) * volume.f_frsize;
}

}  // namespace

// The longest line the format gives (its buffer held 96 bytes with the NUL).
constexpr std::size_t kDirLineLimit = 95;

std::string formatDirLine(const ShownEntry& entry) {
  std::string stem = entry.name;
  std::string extension;
  std::size_t dot = entry.name.find('.');
  if (entry.name != "." && entry.name != ".." && dot != std::string::npos) {
    stem = entry.name.substr(0, dot);
    extension = entry.name.substr(dot + 1);
  }
  std::tm local{};
  ::localtime_r(&entry.modified, &local);
  int hour = local.tm_hour % 12 == 0 ? 12 : local.tm_hour % 12;
  // The layout of "%-8s %-3s %*s  %02d-%02d-%02d  %2d:%02d%c" in at most 95 characters,
  // put together by hand: DIR formats a line for every file of the area.
  const std::string sizeField =
      entry.isDirectory ? std::string("<DIR>") : std::to_string(entry.size);
  std::string line;
  line.reserve(48);
  auto leftAligned = [&](std::string_view text, std::size_t width) {
    line += text;
    if (text.size() < width) line.append(width - text.size(), ' ');
  };
  // %02d, or %2d with `fill` a blank; values outside 0-99 as printf writes them.
  auto twoDigits = [&](int value, char fill) {
    if (value < 0 || value > 99) {
      char digits[16];
      std::snprintf(digits, sizeof digits, fill == '0' ? "%02d" : "%2d", value);
      line += digits;
      return;
    }
    line += value < 10 ? fill : static_cast<char>('0' + value / 10);
    line += static_cast<char>('0' + value % 10);
  };
  leftAligned(stem, 8);
  line += ' ';
  leftAligned(extension, 3);
  line += ' ';
  // One field of 12 for both: "<DIR>" starts it in column 14, a size ends it in 25.
  if (entry.isDirectory) {
    leftAligned(sizeField, 12);
  } else {
    if (sizeField.size() < 12) line.append(12 - sizeField.size(), ' ');
    line += sizeField;
  }
  line += "  ";
  twoDigits(local.tm_mon + 1, '0');
  line += '-';
  twoDigits(local.tm_mday, '0');
  line += '-';
  twoDigits(local.tm_year % 100, '0');
  line += "  ";
  twoDigits(hour, ' ');
  line += ':';
  twoDigits(local.tm_min, '0');
  line += local.tm_hour < 12 ? 'a' : 'p';
  if (line.size() > kDirLineLimit) line.resize(kDirLineLimit);
  return line;
}

std::string formatDirHeading(std::string_view dosPath) {
  char drive = hasDrive(dosPath) ? dosUpper(dosPath.substr(0, 1))[0] : 'C';
  std::string text = " Volume in drive ";
  text += drive;
  return text + " has no label\r\n Directory of " + shownPath(dosPath) + "\r\n\r\n";
}

// Numbers in digits only, like the sizes of the entry lines.
std::string formatDirSummary(std::uint64_t files, std::uint64_t bytes,
                             std::uint64_t bytesFree) {
  return "  " + std::to_string(files) + " file(s)  " + std::to_string(bytes) +
         " bytes\r\n  " + std::to_string(bytesFree) + " bytes free\r\n";
}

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
  int dirFd = ::dirfd(dir.get());
  std::vector<ShownEntry> lines;
  if (!isRoot(context, args[0], directory)) {
    addEntry(dirFd, ".", ".", &lines);
    addEntry(dirFd, "..", "..", &lines);
  }
  for (Candidate& candidate : readCandidates(dir.get(), context)) {
    addEntry(dirFd, candidate.hostName, std::move(candidate.dosName), &lines, &context);
  }
  context.write(formatDirOutput(args[0], lines, freeBytes(dirFd)));
  return true;
}

}  // namespace korvane
