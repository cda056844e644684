// DosPathResolver turns the DOS paths the program and its command layer use into host
// paths: "\" and "/" both separate, "X:" names the drive mapped by KORVANE_DRIVE_X, and
// each component is matched the way DOS matches it, without regard to letter case.
// What it has read of a directory it keeps, and reads again only when the directory
// may have changed. The directories on the way to a file (the area, the listing's
// folder) are looked at again at most once in a while: a new spelling of one of them
// that another program makes in the meantime is seen that much later, while what the
// last directory holds is looked at every time. Resolving fails only for a drive that
// is not mapped.
#ifndef KORVANE_PLATFORM_FILES_DOS_PATH_RESOLVER_H_
#define KORVANE_PLATFORM_FILES_DOS_PATH_RESOLVER_H_

#include <sys/stat.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/status.h"
#include "platform/files/directory_cache.h"

namespace korvane {

class DosPathResolver {
 public:
  // Looks up an environment variable; nullptr when it is not set.
  using Environment = std::function<const char*(const char* name)>;

  // How long the directory part of a path, once resolved, is taken as it was without
  // looking at its directories again.
  static constexpr std::chrono::milliseconds kPrefixRecheck{1000};

  // Takes drive mappings from the process environment.
  DosPathResolver();
  explicit DosPathResolver(Environment environment,
                           std::chrono::milliseconds prefixRecheck = kPrefixRecheck);
  ~DosPathResolver();

  // The host path of `dosPath`. A relative path stays relative to the current
  // directory. A component that matches no entry keeps its spelling, so the result
  // can name a file about to be created.
  Status resolve(std::string_view dosPath, std::string* hostPath);

  // What the lookup learnt of the path's last component on the way.
  struct Entry {
    bool known = false;  // `exists` (and, when it exists, `status`) can be relied on
    bool exists = false;
    struct stat status {};  // its lstat
  };
  // resolve, telling also whether the entry exists when the lookup found out anyway.
  Status resolveEntry(std::string_view dosPath, std::string* hostPath, Entry* entry);

  // The host path of the folder that holds `dosPath`'s last name ("." for a bare
  // name), without looking that name up: nothing of the folder itself is read.
  Status resolveFolder(std::string_view dosPath, std::string* hostFolder);
  // resolveEntry of `directory` + `name`, where `directory` is a DOS path that ends in a
  // separator and `name` holds none: for the many names of one directory, whose part
  // is resolved as resolveEntry resolves it (kept while it holds).
  Status resolveEntryIn(std::string_view directory, std::string_view name,
                        std::string* hostPath, Entry* entry);
  // What resolveEntryIn gives when `name` is there under its own spelling, found
  // without looking at `name` itself: a guess that costs no look at the disk once the
  // directory is kept.
  Status spellIn(std::string_view directory, std::string_view name,
                 std::string* hostPath);

  // Every spelling of the upper-cased name `upper` in the host directory `hostDir`
  // ("" for the current one), in byte order, from the listing the lookups keep;
  // nothing when the directory cannot be read.
  std::optional<std::vector<std::string>> spellingsIn(const std::string& hostDir,
                                                      const std::string& upper);

  // The layer's own changes, so that a kept directory listing stays true.
  void noteCreated(const std::string& hostPath);
  void noteRemoved(const std::string& hostPath);

 private:
  struct ComponentLookup;
  class ResolvedPrefixes;

  // Where `dosPath` starts (`*host`) and its components; false, with the failure, for a
  // drive that is not mapped.
  Status split(std::string_view dosPath, std::string* host,
               std::vector<std::string_view>* components);
  // The directory part of resolveEntryIn, `directory` split as resolveEntry splits
  // it; the split of the last one asked for is kept.
  Status resolveDirectoryOf(std::string_view directory, std::string* host, bool* lookUp);
  // resolveEntryIn, and spellIn when not `lookAtName`.
  Status entryIn(std::string_view directory, std::string_view name, bool lookAtName,
                 std::string* hostPath, Entry* entry);
  // The leaf `leaf` below the resolved directory `*host`, looked up when `lookUp`.
  void resolveLeaf(std::string_view leaf, bool lookUp, std::string* host, Entry* entry);
  // Resolves the directory components `dirs` below `*host` (the base) in place; false
  // when one of them names nothing, so that nothing below it is looked up.
  bool resolveDirectory(const std::vector<std::string_view>& dirs, std::string* host);
  // Looks `component`, the end of `*host` from `dirLength` on, up in the directory
  // before it and puts the spelling found in its place.
  ComponentLookup lookUpComponent(std::string* host, std::size_t dirLength,
                                  std::string_view component);

  Environment environment_;
  DirectoryCache directories_;
  std::unique_ptr<ResolvedPrefixes> prefixes_;
  std::string lastDirectory_;  // the last directory resolveDirectoryOf split,
  std::string lastBase_;       // where it starts,
  std::string lastKey_;        // and its key among the kept prefixes
};

// The variable that maps drive `letter` (a to z, either case): KORVANE_DRIVE_X.
std::string driveVariable(char letter);

// How messages name `dosPath`, which resolved to `hostPath`: the host path follows in
// parentheses when the two differ.
std::string pathInMessages(std::string_view dosPath, std::string_view hostPath);

}  // namespace korvane

#endif  // KORVANE_PLATFORM_FILES_DOS_PATH_RESOLVER_H_
