/*
 * Checks how the command interpreter is recognised from the output of VER. Each test runs
 * detectShellDialect on a fake platform whose interpreter plays VER by writing a chosen text into
 * VER.TMP; the code under test then reads that file over channel 1, sets the dialect in the
 * context and runs a removal line. The dialect found decides the form of that removal line, so
 * reading must come before removing. Text that cannot be read is no error: it gives a printed
 * report and the plain forms, while a command that cannot run is returned as a failure.
 */
#include "shell/detect_shell_dialect.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/command_interpreter.h"
#include "run/context/run_context.h"
#include "support/fake_platform.h"

namespace korvane {
namespace {

const std::string kVersionReport =
    "<BEL>\r\nERROR! Could not determine version of operating system.\r\n\r\n"
    "Will assume typical MS-DOS environment.\r\n\r\n";
const std::string kPlainRemoval = "IF EXIST VER.TMP DEL VER.TMP >NUL";
// Under 4DOS the asterisk bypasses any alias of DEL, and the switches make it quiet, unprompted
// and able to remove hidden or read-only files.
const std::string k4DosRemoval = "IF EXIST VER.TMP *DEL/QYZ VER.TMP >NUL";

struct Detection {
  Status status;
  ShellDialect dialect;
  std::string console;
  std::vector<std::string> commands;
  // Both flags start as true, the value the tests reject, so a result that was never filled in
  // cannot pass.
  bool channel1Open = true;
  bool versionFileLeft = true;
  // The scratch files noted by the time VER ran.
  std::vector<std::string> scratchAtVer;
};

// Runs the detection with VER writing `versionText` into VER.TMP (nothing when it is
// none) and the removal line removing it. `prepare` may add failures.
template <typename Prepare>
Detection detectWith(std::optional<std::string> versionText, Prepare prepare) {
  FakePlatform fake;
  RunContext context(fake.platform);
  Detection d;
  // The effect holds references to d and fake, which both live until detectWith returns. It is
  // installed before prepare runs, so prepare can replace it with one that fails.
  fake.interpreter.setEffect([&](const std::string& line) {
    if (line == "VER >VER.TMP") {
      d.scratchAtVer = fake.interrupts.scratchFiles();
      if (versionText) fake.files.files["VER.TMP"] = *versionText;
    } else if (line == kPlainRemoval || line == k4DosRemoval) {
      fake.files.files.erase("VER.TMP");
    }
    return Status::Ok();
  });
  prepare(fake);
  d.status = detectShellDialect(context);
  // Copied out whatever the status is, because a failed removal still leaves a dialect to check.
  d.dialect = context.dialect;
  d.console = fake.console.text();
  d.commands = fake.interpreter.lines();
  d.channel1Open = context.channel1.isOpen();
  d.versionFileLeft = fake.files.files.contains("VER.TMP");
  return d;
}

Detection detect(std::optional<std::string> versionText) {
  return detectWith(std::move(versionText), [](FakePlatform&) {});
}

TEST(DetectShellDialectTest, SecondLineOfVersionTextSelectsTheDialect) {
  // Only the second line counts, matched with exact letter case, and both names may be found in
  // it. In the NUL case the length is passed because a plain literal would end at the NUL: 2 + 7 +
  // 1 + 3 + 2 = 15 bytes. That text still selects Windows 95, so the NUL must not split the name.
  struct Case {
    const char* what;
    std::string versionText;
    bool isWindows95;
    bool is4Dos;
    std::string console;
  } cases[] = {
      {"MS-DOS", "\r\nMS-DOS Version 6.22\r\n", false, false, ""},
      {"Windows 95", "\r\nWindows 95. [Version 4.00.950]\r\n", true, false,
       "Windows 95 Detected...\r\n\r\n"},
      {"4DOS", "\r\n4DOS  5.52  DOS 6.22\r\n", false, true, "4DOS Detected...\r\n\r\n"},
      {"both, Windows 95 reported first", "\r\n4DOS 6.01 under Windows 95\r\n", true,
       true, "Windows 95 Detected...\r\n\r\n4DOS Detected...\r\n\r\n"},
      {"first line not empty", "Version text:\r\nWindows 95\r\n", true, false,
       "Windows 95 Detected...\r\n\r\n"},
      {"second line without line end", "\r\nWindows 95", true, false,
       "Windows 95 Detected...\r\n\r\n"},
      {"lines ended by LF alone", "\nWindows 95\n", true, false,
       "Windows 95 Detected...\r\n\r\n"},
      {"4DOS on the first line only", "4DOS 5.52\r\nMS-DOS Version 6.22\r\n", false,
       false, ""},
      {"texts on the third line", "\r\nMS-DOS\r\nWindows 95 4DOS\r\n", false, false, ""},
      {"other letter case", "\r\nWINDOWS 95 4dos\r\n", false, false, ""},
      {"Windows 95 split by a NUL", std::string("\r\nWindows\0 95\r\n", 15), true, false,
       "Windows 95 Detected...\r\n\r\n"},
  };
  for (const Case& c : cases) {
    Detection d = detect(c.versionText);
    EXPECT_TRUE(d.status.ok()) << c.what << ": " << d.status.message();
    EXPECT_EQ(d.dialect.isWindows95, c.isWindows95) << c.what;
    EXPECT_EQ(d.dialect.is4Dos, c.is4Dos) << c.what;
    EXPECT_EQ(d.console, c.console) << c.what;
    // The removal form depends on is4Dos alone; Windows 95 by itself keeps the plain DEL.
    EXPECT_EQ(d.commands, (std::vector<std::string>{
                              "VER >VER.TMP", c.is4Dos ? k4DosRemoval : kPlainRemoval}))
        << c.what;
    EXPECT_FALSE(d.channel1Open) << c.what;
    EXPECT_FALSE(d.versionFileLeft) << c.what;
  }
}

TEST(DetectShellDialectTest, UnreadableVersionTextGivesTheReportAndThePlainForms) {
  // What these texts share is that no second line can be read. "Windows 95" alone on the first
  // line therefore selects nothing, and a Ctrl-Z ends the text even though the name follows it.
  struct Case {
    const char* what;
    std::optional<std::string> versionText;
  } cases[] = {
      {"VER.TMP never made", std::nullopt},
      {"empty", ""},
      {"one line", "MS-DOS Version 6.22\r\n"},
      {"one line without line end", "Windows 95"},
      {"Ctrl-Z before the second line", "\r\n\x1aWindows 95\r\n"},
  };
  for (const Case& c : cases) {
    Detection d = detect(c.versionText);
    EXPECT_TRUE(d.status.ok()) << c.what << ": " << d.status.message();
    EXPECT_FALSE(d.dialect.isWindows95) << c.what;
    EXPECT_FALSE(d.dialect.is4Dos) << c.what;
    EXPECT_EQ(d.console, kVersionReport) << c.what;
    // The removal runs even when VER.TMP was never made; IF EXIST makes it harmless then.
    EXPECT_EQ(d.commands, (std::vector<std::string>{"VER >VER.TMP", kPlainRemoval}))
        << c.what;
    EXPECT_FALSE(d.channel1Open) << c.what;
    EXPECT_FALSE(d.versionFileLeft) << c.what;
  }
}

TEST(DetectShellDialectTest, FailedOpenOrReadGivesTheReportAndThePlainForms) {
  // Names both dialects on its second line, so any flag set below would come from text whose
  // reading failed.
  const std::string text = "\r\n4DOS 6.01 under Windows 95\r\n";
  struct Case {
    const char* what;
    FileOperation operation;
    // How many bytes are delivered before the failure. With 5, the empty first line (2 bytes) and
    // "4DO" arrive, so the first line is read and the second breaks off inside the name.
    std::size_t afterBytes;
  } cases[] = {
      {"open refused", FileOperation::kOpenForReading, 0},
      {"first read fails", FileOperation::kRead, 0},
      {"read of the second line fails", FileOperation::kRead, 5},
  };
  for (const Case& c : cases) {
    Detection d = detectWith(text, [&](FakePlatform& fake) {
      fake.files.failOn(c.operation, "VER.TMP", "VER.TMP: Input/output error",
                        c.afterBytes);
    });
    EXPECT_TRUE(d.status.ok()) << c.what << ": " << d.status.message();
    EXPECT_FALSE(d.dialect.isWindows95) << c.what;
    EXPECT_FALSE(d.dialect.is4Dos) << c.what;
    EXPECT_EQ(d.console, kVersionReport) << c.what;
    EXPECT_EQ(d.commands, (std::vector<std::string>{"VER >VER.TMP", kPlainRemoval}))
        << c.what;
    EXPECT_FALSE(d.channel1Open) << c.what;
  }
}

TEST(DetectShellDialectTest, VersionFileIsNotedAsScratchBeforeVerRuns) {
  Detection d = detect("\r\nMS-DOS Version 6.22\r\n");
  // The list is captured when VER runs, so it shows that the file was registered before the
  // command that creates it.
  EXPECT_EQ(d.scratchAtVer, (std::vector<std::string>{"VER.TMP"}));
}

TEST(DetectShellDialectTest, VerThatCannotRunIsReturnedAndNothingElseRuns) {
  const Status refused =
      Status::Failure("running \"VER >VER.TMP\": no interpreter", kIllegalFunctionCall);
  Detection d = detectWith("\r\nWindows 95\r\n", [&](FakePlatform& fake) {
    // Replaces the effect that would write VER.TMP, so the version text passed above is never
    // used.
    fake.interpreter.setEffect([&](const std::string&) { return refused; });
  });
  EXPECT_FALSE(d.status.ok());
  EXPECT_EQ(d.status.message(), refused.message());
  EXPECT_EQ(d.status.code(), kIllegalFunctionCall);
  // No removal follows a VER that was refused, and no report is printed: this is a failure, not an
  // unknown version.
  EXPECT_EQ(d.commands, (std::vector<std::string>{"VER >VER.TMP"}));
  EXPECT_EQ(d.console, "");
}

TEST(DetectShellDialectTest, RemovalThatCannotRunIsReturned) {
  const Status refused =
      Status::Failure("running the removal: out of memory", kOutOfMemory);
  Detection d = detectWith(std::nullopt, [&](FakePlatform& fake) {
    fake.interpreter.setEffect([&](const std::string& line) {
      if (line == "VER >VER.TMP") {
        // The replaced effect must write the file itself, which is why detectWith is given no
        // text.
        fake.files.files["VER.TMP"] = "\r\n4DOS 5.52\r\n";
        return Status::Ok();
      }
      return refused;
    });
  });
  EXPECT_FALSE(d.status.ok());
  EXPECT_EQ(d.status.message(), refused.message());
  EXPECT_EQ(d.status.code(), kOutOfMemory);
  // The dialect is set before the removal runs, since it picks the 4DOS form, and it stays set
  // when that line fails.
  EXPECT_TRUE(d.dialect.is4Dos);
  EXPECT_EQ(d.commands, (std::vector<std::string>{"VER >VER.TMP", k4DosRemoval}));
  EXPECT_FALSE(d.channel1Open);
}

}  // namespace
}  // namespace korvane
