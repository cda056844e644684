// HostFileSystem is the FileSystem of a Linux host: every DOS path goes through the
// DosPathResolver it is given, which it also tells of the files it creates and
// removes. It opens regular files only; a failure names the DOS path (and the host path
// it became) with the system's reason.
#ifndef KORVANE_PLATFORM_FILES_HOST_FILE_SYSTEM_H_
#define KORVANE_PLATFORM_FILES_HOST_FILE_SYSTEM_H_

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/abandoned_names.h"
#include "platform/base/memory_files.h"
#include "platform/base/status.h"
#include "platform/file_system.h"
#include "platform/files/dos_path_resolver.h"

namespace korvane {

class HostFileSystem : public FileSystem {
 public:
  // `resolver` must outlive this object and everything it opens; so must `memory`, the
  // scratch files the built-in command layer keeps in memory, when given: they are
  // read from there; and `sweep`, when given, which removes what ended runs left beside
  // the files that are replaced.
  explicit HostFileSystem(DosPathResolver& resolver, const MemoryFiles* memory = nullptr,
                          AbandonedNameSweep* sweep = nullptr);

  Status openForReading(const std::string& dosPath,
                        std::unique_ptr<ByteSource>* file) override;
  // The file gets mode 0666 less the umask when it is created.
  Status openForWriting(const std::string& dosPath,
                        std::unique_ptr<ByteSink>* file) override;
  Status fileSize(const std::string& dosPath, std::uint64_t* size) override;
  Status checkDirectory(const std::string& dosPath) override;
  bool exists(const std::string& dosPath) override;
  std::vector<std::string> caseTwins(const std::string& dosPath,
                                     bool everyComponent) override;
  void forEachNameBeside(const std::string& dosPath,
                         const std::function<void(std::string_view)>& take) override;
  // Compares the files when both exist (a hard link is the same file); otherwise the
  // paths as the kernel would walk them, symbolic links resolved, the names that do
  // not exist yet compared as DOS compares them.
  bool sameFile(const std::string& dosPathA, const std::string& dosPathB) override;
  // Writes a new file beside the file `to` names, syncs it to disk and renames it over
  // `to`; on failure the new file is removed and `to` is left as it was.
  Status copyFile(const std::string& from, const std::string& to) override;

 private:
  // Resolves `dosPath`; `*name` becomes how messages name it, `*entry` (when given)
  // what the lookup learnt of the entry.
  Status resolve(std::string_view operation, const std::string& dosPath,
                 std::string* host, std::string* name,
                 DosPathResolver::Entry* entry = nullptr);
  // Copies the open file `sourceFd` (`sourceName` in messages) over `destination`.
  Status writeCopy(int sourceFd, const std::string& sourceName,
                   const std::string& destination, const std::string& name);

  // Whether `dosPath` is a name kept in memory, which is then never looked for on disk.
  bool keptInMemory(const std::string& dosPath) const;

  DosPathResolver& resolver_;
  const MemoryFiles* memory_;
  AbandonedNameSweep* sweep_;
};

}  // namespace korvane

#endif  // KORVANE_PLATFORM_FILES_HOST_FILE_SYSTEM_H_
