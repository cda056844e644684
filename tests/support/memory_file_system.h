// A file system held in memory, for tests of the phases: files are byte strings by
// exact DOS path; a file opened for writing shows its bytes once it is closed.
#ifndef KORVANE_TESTS_SUPPORT_MEMORY_FILE_SYSTEM_H_
#define KORVANE_TESTS_SUPPORT_MEMORY_FILE_SYSTEM_H_

#include <algorithm>
#include <map>
#include <memory>
#include <string>

#include "platform/file_system.h"

namespace korvane {

class MemoryFileSystem : public FileSystem {
 public:
  std::map<std::string, std::string> files;

  Status openForReading(const std::string& dosPath,
                        std::unique_ptr<ByteSource>* file) override {
    auto it = files.find(dosPath);
    if (it == files.end()) return Status::Failure("opening " + dosPath + ": not found");
    *file = std::make_unique<Source>(it->second);
    return Status::Ok();
  }
  Status openForWriting(const std::string& dosPath,
                        std::unique_ptr<ByteSink>* file) override {
    files[dosPath].clear();
    *file = std::make_unique<Sink>(files[dosPath]);
    return Status::Ok();
  }
  Status fileSize(const std::string& dosPath, std::uint64_t* size) override {
    auto it = files.find(dosPath);
    if (it == files.end()) return Status::Failure("size of " + dosPath + ": not found");
    *size = it->second.size();
    return Status::Ok();
  }
  bool sameFile(const std::string& a, const std::string& b) override { return a == b; }
  Status copyFile(const std::string& from, const std::string& to) override {
    auto it = files.find(from);
    if (it == files.end()) return Status::Failure("copying " + from + ": not found");
    files[to] = it->second;
    return Status::Ok();
  }

 private:
  class Source : public ByteSource {
   public:
    explicit Source(std::string bytes) : bytes_(std::move(bytes)) {}
    Status read(char* buffer, std::size_t capacity, std::size_t* got) override {
      *got = std::min(capacity, bytes_.size() - next_);
      bytes_.copy(buffer, *got, next_);
      next_ += *got;
      return Status::Ok();
    }

   private:
    std::string bytes_;
    std::size_t next_ = 0;
  };

  class Sink : public ByteSink {
   public:
    explicit Sink(std::string& file) : file_(file) {}
    Status write(std::string_view bytes) override {
      pending_ += bytes;
      return Status::Ok();
    }
    Status close() override {
      file_ = pending_;
      return Status::Ok();
    }

   private:
    std::string& file_;
    std::string pending_;
  };
};

}  // namespace korvane

#endif  // KORVANE_TESTS_SUPPORT_MEMORY_FILE_SYSTEM_H_
