// A file system held in memory, for tests of the phases: files are byte strings by
// exact DOS path; a file opened for writing shows its bytes once it is closed. A test
// can make one operation on one path fail with a message of its choosing (failOn).
#ifndef KORVANE_TESTS_SUPPORT_MEMORY_FILE_SYSTEM_H_
#define KORVANE_TESTS_SUPPORT_MEMORY_FILE_SYSTEM_H_

#include <algorithm>
#include <cstddef>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/file_system.h"

namespace korvane {

// The operations a test can make fail.
enum class FileOperation {
  kOpenForReading,
  kOpenForWriting,
  kFileSize,
  kCopyFile,  // on either of its two paths
  kRead,      // ByteSource::read
  kWrite,     // ByteSink::write
  kClose,     // ByteSink::close; the file stays as the open left it (empty)
};

class MemoryFileSystem : public FileSystem {
 public:
  std::map<std::string, std::string> files;
  // The DOS paths that name directories, exactly as the run spells them.
  std::set<std::string> directories;
  // What caseTwins answers for a path; nothing for any other.
  std::map<std::string, std::vector<std::string>> caseTwinsOf;
  // The records behind a file of `files` that is a directory capture kept as records:
  // a reader may take them in place of its bytes. They must outlive the readers.
  std::map<std::string, DirectoryRecords*> recordsOf;

  // From now on `operation` on `dosPath` fails with `message` (the whole message the
  // Status carries). Reads and writes get the first `afterBytes` bytes of the file
  // through: a read asked for more once they are read fails, a write that would go
  // beyond them writes up to them and fails. A later rule for the same operation and
  // path replaces an earlier one; it applies to files already open too.
  void failOn(FileOperation operation, const std::string& dosPath, std::string message,
              std::size_t afterBytes = 0) {
    std::erase_if(failures_, [&](const Failure& f) {
      return f.operation == operation && f.path == dosPath;
    });
    failures_.push_back({operation, dosPath, std::move(message), afterBytes});
  }

  Status openForReading(const std::string& dosPath,
                        std::unique_ptr<ByteSource>* file) override {
    if (const Failure* f = failureOf(FileOperation::kOpenForReading, dosPath)) {
      return Status::Failure(f->message);
    }
    auto it = files.find(dosPath);
    if (it == files.end()) return Status::NotFound("opening " + dosPath + ": not found");
    auto source = std::make_unique<Source>(*this, dosPath, it->second);
    if (auto records = recordsOf.find(dosPath); records != recordsOf.end()) {
      source->records = records->second;
    }
    *file = std::move(source);
    return Status::Ok();
  }
  Status openForWriting(const std::string& dosPath,
                        std::unique_ptr<ByteSink>* file) override {
    if (const Failure* f = failureOf(FileOperation::kOpenForWriting, dosPath)) {
      return Status::Failure(f->message);
    }
    files[dosPath].clear();
    *file = std::make_unique<Sink>(*this, dosPath);
    return Status::Ok();
  }
  Status fileSize(const std::string& dosPath, std::uint64_t* size) override {
    if (const Failure* f = failureOf(FileOperation::kFileSize, dosPath)) {
      return Status::Failure(f->message);
    }
    auto it = files.find(dosPath);
    if (it == files.end()) return Status::NotFound("size of " + dosPath + ": not found");
    *size = it->second.size();
    return Status::Ok();
  }
  Status checkDirectory(const std::string& dosPath) override {
    if (directories.contains(dosPath)) return Status::Ok();
    return Status::NotFound("finding " + dosPath + ": not found");
  }
  bool exists(const std::string& dosPath) override {
    return files.contains(dosPath) || directories.contains(dosPath);
  }
  std::vector<std::string> caseTwins(const std::string& path, bool) override {
    auto twins = caseTwinsOf.find(path);
    return twins == caseTwinsOf.end() ? std::vector<std::string>{} : twins->second;
  }
  // The files whose paths differ from `path` only after its last backslash.
  void forEachNameBeside(const std::string& path,
                         const std::function<void(std::string_view)>& take) override {
    std::string folder = path.substr(0, path.find_last_of('\\') + 1);
    for (const auto& [name, bytes] : files) {
      if (name.starts_with(folder) &&
          name.find('\\', folder.size()) == std::string::npos) {
        take(std::string_view(name).substr(folder.size()));
      }
    }
  }
  bool sameFile(const std::string& a, const std::string& b) override { return a == b; }
  Status copyFile(const std::string& from, const std::string& to) override {
    for (const std::string* path : {&from, &to}) {
      if (const Failure* f = failureOf(FileOperation::kCopyFile, *path)) {
        return Status::Failure(f->message);
      }
    }
    auto it = files.find(from);
    if (it == files.end()) return Status::NotFound("copying " + from + ": not found");
    files[to] = it->second;
    return Status::Ok();
  }

 private:
  struct Failure {
    FileOperation operation;
    std::string path;
    std::string message;
    std::size_t afterBytes;
  };

  const Failure* failureOf(FileOperation operation, const std::string& dosPath) const {
    for (const Failure& f : failures_) {
      if (f.operation == operation && f.path == dosPath) return &f;
    }
    return nullptr;
  }

  // How many more bytes a read or write may pass when `done` have passed already.
  std::size_t allowance(FileOperation operation, const std::string& dosPath,
                        std::size_t done) const {
    const Failure* f = failureOf(operation, dosPath);
    if (f == nullptr) return std::numeric_limits<std::size_t>::max();
    return done < f->afterBytes ? f->afterBytes - done : 0;
  }

  class Source : public ByteSource {
   public:
    Source(const MemoryFileSystem& files, std::string path, std::string bytes)
        : files_(files), path_(std::move(path)), bytes_(std::move(bytes)) {}
    Status read(char* buffer, std::size_t capacity, std::size_t* got) override {
      *got = 0;
      const std::size_t allowed = files_.allowance(FileOperation::kRead, path_, next_);
      if (allowed == 0) {
        return Status::Failure(files_.failureOf(FileOperation::kRead, path_)->message);
      }
      const std::size_t n = std::min({capacity, bytes_.size() - next_, allowed});
      bytes_.copy(buffer, n, next_);
      next_ += n;
      *got = n;
      return Status::Ok();
    }
    DirectoryRecords* directoryRecords() override { return records; }

    DirectoryRecords* records = nullptr;

   private:
    const MemoryFileSystem& files_;
    std::string path_;
    std::string bytes_;
    std::size_t next_ = 0;
  };

  // Keeps the path rather than the map entry, so a test may remove the file while
  // it is open.
  class Sink : public ByteSink {
   public:
    Sink(MemoryFileSystem& files, std::string path)
        : files_(files), path_(std::move(path)) {}
    Status write(std::string_view bytes) override {
      const std::size_t allowed =
          files_.allowance(FileOperation::kWrite, path_, pending_.size());
      pending_ += bytes.substr(0, std::min(bytes.size(), allowed));
      if (bytes.size() <= allowed) return Status::Ok();
      return Status::Failure(files_.failureOf(FileOperation::kWrite, path_)->message);
    }
    Status close() override {
      if (const Failure* f = files_.failureOf(FileOperation::kClose, path_)) {
        return Status::Failure(f->message);
      }
      files_.files[path_] = pending_;
      return Status::Ok();
    }

   private:
    MemoryFileSystem& files_;
    std::string path_;
    std::string pending_;
  };

  std::vector<Failure> failures_;
};

}  // namespace korvane

#endif  // KORVANE_TESTS_SUPPORT_MEMORY_FILE_SYSTEM_H_
