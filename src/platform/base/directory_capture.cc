#include "platform/base/directory_capture.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdio>

#include "platform/base/dos_case.h"

namespace korvane {

namespace {

bool hasDrive(std::string_view dosPath) {
  return dosPath.size() >= 2 && dosPath[1] == ':';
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

// The longest line the format gives (its buffer held 96 bytes with the NUL).
constexpr std::size_t kDirLineLimit = 95;

}  // namespace

std::string formatDirLine(std::string_view name, bool isDirectory, std::uint64_t size,
                          std::time_t modified) {
  std::string_view stem = name;
  std::string_view extension;
  std::size_t dot = name.find('.');
  if (name != "." && name != ".." && dot != std::string_view::npos) {
    stem = name.substr(0, dot);
    extension = name.substr(dot + 1);
  }
  std::tm local{};
  ::localtime_r(&modified, &local);
  int hour = local.tm_hour % 12 == 0 ? 12 : local.tm_hour % 12;
  // The layout of "%-8s %-3s %*s  %02d-%02d-%02d  %2d:%02d%c" in at most 95 characters,
  // put together by hand: DIR formats a line for every file of the area.
  const std::string sizeField = isDirectory ? std::string("<DIR>") : std::to_string(size);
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
  if (isDirectory) {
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
  char drive = hasDrive(dosPath) ? dosUpper(dosPath[0]) : 'C';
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

DirectoryCapture::DirectoryCapture(std::string dosPath, DirHandle directory,
                                   std::vector<DirectoryRecord> records,
                                   std::uint64_t bytesFree)
    : dosPath_(std::move(dosPath)),
      directory_(std::move(directory)),
      records_(std::move(records)),
      bytesFree_(bytesFree) {}

const DirectoryRecord& DirectoryCapture::withTimes(std::size_t index) {
  DirectoryRecord& record = records_[index];
  if (record.timesTaken()) return record;
  struct stat status {};
  // What no longer stands there shows nothing of its own.
  if (directory_ == nullptr ||
      ::fstatat(::dirfd(directory_.get()), record.hostName().c_str(), &status, 0) != 0) {
    status = {};
  }
  record.size = record.isFolder() ? 0 : static_cast<std::uint64_t>(status.st_size);
  record.modified = status.st_mtime;
  record.flags |= DirectoryRecord::kTimesTaken;
  return record;
}

std::string DirectoryCapture::line(std::size_t index) {
  const DirectoryRecord& record = withTimes(index);
  return formatDirLine(record.dosName(), record.isFolder(), record.size,
                       static_cast<std::time_t>(record.modified));
}

const std::string& DirectoryCapture::text() {
  if (text_) return *text_;
  std::string text = formatDirHeading(dosPath_);
  std::uint64_t files = 0;
  std::uint64_t bytes = 0;
  for (std::size_t i = 0; i < records_.size(); ++i) {
    text += line(i);
    text += "\r\n";
    if (!records_[i].isFolder()) {
      ++files;
      bytes += records_[i].size;
    }
  }
  text_ = text + formatDirSummary(files, bytes, bytesFree_);
  return *text_;
}

}  // namespace korvane
