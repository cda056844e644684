/*
 * Puts each input into one reused memory file, has a reader extract from it into one private
 * directory, then compares the files found there with the state left in each request. The memory
 * file and the directory are static and carry over between inputs, so both are cleared before use,
 * not after. A failed setup step prints its errno text and aborts.
 */
#include "archive_input.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <system_error>

#include "fuzz_check.h"
#include "platform/base/write_all.h"
#include "platform/extract/members/member_writer.h"
#include "support/temp_directory.h"

namespace korvane {
namespace {

namespace fs = std::filesystem;

[[noreturn]] void setUpFailed(const char* what) {
  std::perror(what);
  std::abort();
}

// Made on first use, removed with what it holds when the process ends normally.
const std::string& privateDirectory() {
  static const TempDirectory directory;
  return directory.path();
}

const std::string& emptyTargetDirectory() {
  const std::string& path = privateDirectory();
  for (const fs::directory_entry& entry : fs::directory_iterator(path)) {
    std::error_code error;
    fs::remove_all(entry.path(), error);
    // A leftover would count against the next reader as a file it wrote, so the run stops here.
    if (error) setUpFailed("emptying the private directory");
  }
  return path;
}

// Name -> size of every entry the private directory holds; a non-regular entry shows
// with size -1.
std::map<std::string, long long> targetDirectoryEntries() {
  std::map<std::string, long long> entries;
  for (const fs::directory_entry& entry : fs::directory_iterator(privateDirectory())) {
    std::error_code error;
    // is_regular_file follows links, so a link to a regular file would pass as one unless links
    // are ruled out first.
    const bool regular = entry.is_symlink(error) ? false : entry.is_regular_file(error);
    entries[entry.path().filename().string()] =
        regular ? static_cast<long long>(entry.file_size()) : -1;
  }
  return entries;
}

void checkWrittenMembers(std::span<const MemberRequest> requests) {
  std::map<std::string, long long> entries = targetDirectoryEntries();
  for (const MemberRequest& request : requests) {
    auto it = entries.find(request.wantedName);
    if (request.state != RequestState::kWritten) {
      FUZZ_CHECK(it == entries.end());
      continue;
    }
    FUZZ_CHECK(it != entries.end());
    FUZZ_CHECK(it->second >= 0 && it->second <= static_cast<long long>(kMaxMemberBytes));
    // Erasing each match leaves only unrequested files for the last check; a second written
    // request for the same name would fail.
    entries.erase(it);
  }
  FUZZ_CHECK(entries.empty());
}

}  // namespace

const ArchiveFile& archiveOf(const std::uint8_t* data, std::size_t size) {
  static ArchiveFile archive = [] {
    ArchiveFile file;
    file.fd = ::memfd_create("fuzz-archive", MFD_CLOEXEC);
    if (file.fd < 0) setUpFailed("memfd_create");
    file.path = "FUZZ.ARC";
    return file;
  }();
  // Without the cut, a 10-byte input after a 100-byte one would keep 90 old bytes. ftruncate
  // leaves the offset alone, hence the seek.
  if (::ftruncate(archive.fd, 0) != 0) setUpFailed("ftruncate");
  if (::lseek(archive.fd, 0, SEEK_SET) != 0) setUpFailed("lseek");
  if (!writeAll(archive.fd, reinterpret_cast<const char*>(data), size, archive.path).ok())
    setUpFailed("write");
  archive.size = static_cast<off_t>(size);
  return archive;
}

const std::string& extractChecked(MemberExtractor& reader, const ArchiveFile& archive,
                                  std::span<MemberRequest> requests) {
  TargetDirectory target;
  FUZZ_CHECK(target.open(emptyTargetDirectory()).ok());
  reader.extract(archive, requests, target)
      .dropBecause("a hostile archive may well fail; what was written is checked below");
  checkWrittenMembers(requests);
  return privateDirectory();
}

}  // namespace korvane
