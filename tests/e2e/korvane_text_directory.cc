// korvane as built, except that the program never sees the records the built-in DIR
// keeps behind FILELIST.TMP: every file is read as bytes, so the main loop reads and
// parses the text made from the records. The end-to-end tests run it beside korvane
// to show that both ways make the same run.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/file_system.h"
#include "platform/linux_platform.h"
#include "run/run_program.h"

namespace korvane {
namespace {

class BytesOnly final : public ByteSource {
 public:
  explicit BytesOnly(std::unique_ptr<ByteSource> file) : file_(std::move(file)) {}
  Status read(char* buffer, std::size_t capacity, std::size_t* got) override {
    return file_->read(buffer, capacity, got);
  }

 private:
  std::unique_ptr<ByteSource> file_;
};

class BytesOnlyFiles final : public FileSystem {
 public:
  explicit BytesOnlyFiles(FileSystem& files) : files_(files) {}
  Status openForReading(const std::string& dosPath,
                        std::unique_ptr<ByteSource>* file) override {
    std::unique_ptr<ByteSource> opened;
    Status s = files_.openForReading(dosPath, &opened);
    if (s.ok()) *file = std::make_unique<BytesOnly>(std::move(opened));
    return s;
  }
  Status openForWriting(const std::string& dosPath,
                        std::unique_ptr<ByteSink>* file) override {
    return files_.openForWriting(dosPath, file);
  }
  Status fileSize(const std::string& dosPath, std::uint64_t* size) override {
    return files_.fileSize(dosPath, size);
  }
  Status checkDirectory(const std::string& dosPath) override {
    return files_.checkDirectory(dosPath);
  }
  bool exists(const std::string& dosPath) override { return files_.exists(dosPath); }
  std::vector<std::string> caseTwins(const std::string& dosPath,
                                     bool everyComponent) override {
    return files_.caseTwins(dosPath, everyComponent);
  }
  void forEachNameBeside(const std::string& dosPath,
                         const std::function<void(std::string_view)>& take) override {
    files_.forEachNameBeside(dosPath, take);
  }
  bool sameFile(const std::string& dosPathA, const std::string& dosPathB) override {
    return files_.sameFile(dosPathA, dosPathB);
  }
  Status copyFile(const std::string& from, const std::string& to) override {
    return files_.copyFile(from, to);
  }

 private:
  FileSystem& files_;
};

}  // namespace
}  // namespace korvane

int main(int argc, char** argv) {
  korvane::LinuxPlatform host(argc, argv);
  korvane::Platform& platform = host.platform();
  korvane::BytesOnlyFiles files(platform.files);
  korvane::Platform bytesOnly{
      platform.console,     platform.keys,       files,          platform.listings,
      platform.interpreter, platform.interrupts, platform.locks, platform.report,
      platform.settings,    platform.options};
  return korvane::runProgram(bytesOnly, host.commandTail());
}
