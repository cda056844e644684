/*
 * Drives runProgram on a fake platform and checks the exit code and the report that ends the
 * console text. One test lets file reads throw, to show that exhausted memory becomes a fatal
 * error with its own exit code. The other makes the listing unwritable, to show that the run then
 * stops with the listing unchanged.
 */
#include "run/run_program.h"

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/fake_platform.h"

namespace korvane {
namespace {

// Opens every file as one whose reading runs out of memory.
class ExhaustedFileSystem : public MemoryFileSystem {
 public:
  explicit ExhaustedFileSystem(bool lengthError) : lengthError_(lengthError) {}

  // Opening succeeds, so the trouble comes from the first read, as an exception and not as a
  // Status.
  Status openForReading(const std::string&, std::unique_ptr<ByteSource>* file) override {
    *file = std::make_unique<Exhausted>(lengthError_);
    return Status::Ok();
  }

 private:
  class Exhausted : public ByteSource {
   public:
    explicit Exhausted(bool lengthError) : lengthError_(lengthError) {}
    Status read(char*, std::size_t, std::size_t*) override {
      // Standard containers throw this when asked to grow past their maximum size. Its own text
      // reaches the report, while bad_alloc is reported as "out of memory".
      if (lengthError_) throw std::length_error("too many names");
      throw std::bad_alloc();
    }

   private:
    bool lengthError_;
  };

  bool lengthError_;
};

TEST(RunProgramTest, RunningOutOfMemoryIsAFatalError) {
  const struct {
    bool lengthError;
    const char* reason;
  } cases[] = {{false, "out of memory"}, {true, "too many names"}};
  for (const auto& c : cases) {
    FakePlatform fake;
    ExhaustedFileSystem files(c.lengthError);
    // Put together by hand so that the exhausted file system takes the place of fake.files.
    Platform platform{fake.console,     fake.keys,       files,
                      fake.interpreter, fake.interrupts, fake.locks};
    EXPECT_EQ(runProgram(platform, "DIR20 DL20"), kExitFatalError) << c.reason;
    const std::string& text = fake.console.text();
    std::string report = std::string("<BEL>\r\nFATAL ERROR: ") + c.reason + "\r\n";
    // Without this check the subtraction below would wrap around for a text shorter than the
    // report.
    ASSERT_GE(text.size(), report.size()) << text;
    EXPECT_EQ(text.substr(text.size() - report.size()), report) << text;
    EXPECT_EQ(fake.interrupts.events(), "") << c.reason;
  }
}

TEST(RunProgramTest, AListingThatCannotBeWrittenIsReportedAfterTheNameIndex) {
  FakePlatform fake;
  fake.files.files["DIR20"] = "FOO.ZIP  1  01-01-96  Foo\r\n";
  // Reading the listing still works; just the check for writing fails.
  fake.files.failOn(FileOperation::kCheckListingWritable, "DIR20",
                    "writing DIR20: Read-only file system");
  EXPECT_EQ(runProgram(fake.platform, "DIR20 DL20"), kExitFailureReport);
  const std::string report =
      "<BEL>\r\nERROR! The PCBoard File Listing can not be written...\r\n\r\n"
      "Listing Specified: DIR20\r\nwriting DIR20: Read-only file system\r\n\r\n";
  const std::string& text = fake.console.text();
  ASSERT_GE(text.size(), report.size()) << text;
  EXPECT_EQ(text.substr(text.size() - report.size()), report) << text;
  // Only the version of the interpreter was asked for; nothing of the area was done.
  EXPECT_EQ(
      fake.interpreter.lines(),
      (std::vector<std::string>{"VER >VER.TMP", "IF EXIST VER.TMP DEL VER.TMP >NUL"}));
  EXPECT_EQ(fake.files.files["DIR20"], "FOO.ZIP  1  01-01-96  Foo\r\n");
}

}  // namespace
}  // namespace korvane
