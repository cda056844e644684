/*
 * Groups the files of all areas twice, by name and by content, and words each group it reports as
 * one line. The name pass uses only the names; the content pass narrows the files by size, then by
 * hash, then by comparing bytes, so that the costlier steps get only what the cheaper ones could
 * not tell apart. Content is handled per inode, with a map from each inode to the places that show
 * it, so a hard-linked file is hashed at most once for all its names.
 */
#include "areas/duplicates.h"

#include <fcntl.h>
#include <unistd.h>
#include <xxhash.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <utility>

#include "areas/config/config_text.h"
#include "platform/base/unique_fd.h"

namespace korvane {
namespace {

// Points into the directories given to findDuplicates, which must stay unchanged while the report
// is built; the report itself holds only texts.
struct Located {
  const AreaFile* file;
  const AreaDirectory* directory;
};

using Inode = std::pair<dev_t, ino_t>;
using Hash = std::pair<std::uint64_t, std::uint64_t>;

std::string shown(const Located& at) {
  return printable(at.file->name) + " in " + at.directory->label + " (" +
         printable(at.file->host) + ")";
}

// One read, repeated when a signal interrupts it. It may give fewer bytes than size; 0 in got
// means the end of the file.
Status readChunk(int fd, const std::string& path, char* buffer, std::size_t size,
                 std::size_t* got) {
  for (;;) {
    const ssize_t n = read(fd, buffer, size);
    if (n >= 0) {
      *got = static_cast<std::size_t>(n);
      return Status::Ok();
    }
    if (errno != EINTR) return Status::FromErrno("reading", printable(path), errno);
  }
}

Status hashOf(const std::string& path, Hash* hash) {
  UniqueFd fd(open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.valid()) return Status::FromErrno("reading", printable(path), errno);
  std::unique_ptr<XXH3_state_t, decltype(&XXH3_freeState)> state(XXH3_createState(),
                                                                 &XXH3_freeState);
  if (!state || XXH3_128bits_reset(state.get()) != XXH_OK) {
    return Status::Failure("hashing " + printable(path) + ": out of memory");
  }
  char buffer[65536];
  for (;;) {
    std::size_t got = 0;
    Status s = readChunk(fd.get(), path, buffer, sizeof buffer, &got);
    if (!s.ok()) return s;
    if (got == 0) break;
    XXH3_128bits_update(state.get(), buffer, got);
  }
  const XXH128_hash_t digest = XXH3_128bits_digest(state.get());
  *hash = {digest.high64, digest.low64};
  return Status::Ok();
}

// Whether the two files hold the same bytes; a read failure counts as a difference.
bool sameBytes(const std::string& a, const std::string& b) {
  UniqueFd fa(open(a.c_str(), O_RDONLY | O_CLOEXEC));
  UniqueFd fb(open(b.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fa.valid() || !fb.valid()) return false;
  char ba[65536], bb[65536];
  for (;;) {
    std::size_t ga = 0, gb = 0;
    if (!readChunk(fa.get(), a, ba, sizeof ba, &ga).ok()) return false;
    // Fill the same length from b, which may come in smaller pieces.
    while (gb < ga) {
      std::size_t more = 0;
      if (!readChunk(fb.get(), b, bb + gb, ga - gb, &more).ok() || more == 0) break;
      gb += more;
    }
    // When b ends or fails early, gb stays below ga, which counts as a difference.
    if (ga != gb || std::memcmp(ba, bb, ga) != 0) return false;
    // Both match up to the end of a; one more byte is asked of b, since a longer b would otherwise
    // pass as equal.
    if (ga == 0) {
      std::size_t extra = 0;
      return readChunk(fb.get(), b, bb, 1, &extra).ok() && extra == 0;
    }
  }
}

void reportSameNames(const std::vector<AreaDirectory>& directories,
                     DuplicateReport& report) {
  std::map<std::string, std::vector<Located>> byName;
  for (const AreaDirectory& directory : directories) {
    for (const AreaFile& file : directory.files) {
      byName[file.upper].push_back({&file, &directory});
    }
  }
  for (const auto& [name, places] : byName) {
    std::set<const AreaDirectory*> areas;
    for (const Located& at : places) areas.insert(at.directory);
    // Counts areas, not places: two files of one directory with the same upper name are not
    // reported by themselves.
    if (areas.size() < 2) continue;
    std::string line = printable(name) + ":";
    for (const Located& at : places)
      line += (line.back() == ':' ? " " : ", ") + shown(at);
    report.sameName.push_back(line);
  }
}

// The inodes of one size split into groups of equal content.
std::vector<std::vector<Inode>> equalContent(
    const std::vector<Inode>& inodes, const std::map<Inode, std::vector<Located>>& names,
    DuplicateReport& report) {
  // A size that only one inode has needs no reading; the inode still goes back as a group, since
  // hard links under different names are the same content.
  if (inodes.size() < 2) return {inodes};
  std::map<Hash, std::vector<Inode>> byHash;
  for (const Inode& inode : inodes) {
    const std::string& path = names.at(inode).front().file->host;
    Hash hash;
    Status s = hashOf(path, &hash);
    ++report.filesHashed;
    if (!s.ok()) {
      report.unreadable.push_back(s.message());
      continue;
    }
    byHash[hash].push_back(inode);
  }
  std::vector<std::vector<Inode>> groups;
  for (auto& [hash, candidates] : byHash) {
    // Equal hashes are confirmed byte for byte against the first of each group.
    std::vector<std::vector<Inode>> confirmed;
    // Each inode joins the first group whose first member has the same bytes. If A, B and a copy
    // of A shared one hash, the groups would be {A, copy} and {B}.
    for (const Inode& inode : candidates) {
      const std::string& path = names.at(inode).front().file->host;
      bool placed = false;
      for (std::vector<Inode>& group : confirmed) {
        if (sameBytes(names.at(group.front()).front().file->host, path)) {
          group.push_back(inode);
          placed = true;
          break;
        }
      }
      if (!placed) confirmed.push_back({inode});
    }
    for (auto& group : confirmed) groups.push_back(std::move(group));
  }
  return groups;
}

void reportSameContent(const std::vector<AreaDirectory>& directories,
                       DuplicateReport& report) {
  std::map<Inode, std::vector<Located>> names;
  std::map<std::uint64_t, std::vector<Inode>> bySize;
  for (const AreaDirectory& directory : directories) {
    for (const AreaFile& file : directory.files) {
      if (file.size == 0) continue;  // every empty file is alike; none is a copy
      const Inode inode{file.device, file.inode};
      std::vector<Located>& places = names[inode];
      // places is empty only when the inode is first met, so a file linked in two areas stands
      // under its size once.
      if (places.empty()) bySize[file.size].push_back(inode);
      places.push_back({&file, &directory});
    }
  }
  for (const auto& [size, inodes] : bySize) {
    for (const std::vector<Inode>& group : equalContent(inodes, names, report)) {
      std::vector<Located> places;
      std::set<std::string> uppers;
      for (const Inode& inode : group) {
        for (const Located& at : names.at(inode)) {
          places.push_back(at);
          uppers.insert(at.file->upper);
        }
      }
      // Copies that share one upper name are not reported here: README.TXT in two areas is found
      // by its name already. With a third copy called README.DOC, all three places are listed.
      if (uppers.size() < 2) continue;
      std::string line = "the same " + std::to_string(size) + " bytes:";
      for (const Located& at : places)
        line += (line.back() == ':' ? " " : ", ") + shown(at);
      report.sameContent.push_back(line);
    }
  }
}

}  // namespace

DuplicateReport findDuplicates(const std::vector<AreaDirectory>& directories) {
  DuplicateReport report;
  reportSameNames(directories, report);
  reportSameContent(directories, report);
  return report;
}

}  // namespace korvane
