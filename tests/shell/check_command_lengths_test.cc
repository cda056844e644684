#include "shell/check_command_lengths.h"

#include <gtest/gtest.h>

#include <string>

#include "run/command_line.h"
#include "run/context/run_context.h"
#include "support/fake_platform.h"

namespace korvane {
namespace {

// A path of exactly `length` characters: `head`, then as many of `fill` as needed,
// then `tail`.
std::string pathOf(std::size_t length, const std::string& head, const std::string& tail,
                   char fill = 'X') {
  return head + std::string(length - head.size() - tail.size(), fill) + tail;
}

// The result for the command line `listing diskDir` in `dialect`.
Status checkFor(const std::string& listing, const std::string& diskDir,
                ShellDialect dialect = {}, CommandLimits limits = kDosCommandLimits) {
  FakePlatform fake;
  fake.interpreter.setCommandLimits(limits);
  RunContext context(fake.platform);
  EXPECT_EQ(parseCommandLine(context, listing + " " + diskDir), CommandLineOutcome::kRun);
  context.dialect = dialect;
  return checkCommandLengths(context);
}

std::string tooLong(const std::string& path, const std::string& line) {
  return "the path " + path + " is too long: it makes the command line \"" + line +
         "\" " + std::to_string(line.size()) +
         " characters long, and the command interpreter takes 124";
}

TEST(CheckCommandLengthsTest, UsualPathsPass) {
  EXPECT_TRUE(checkFor("C:\\PCB\\MAIN\\DIR20", "D:\\DL20").ok());
  EXPECT_TRUE(checkFor("C:\\PCB\\MAIN\\DIR20", "D:\\DL20", {true, true}).ok());
}

TEST(CheckCommandLengthsTest, DiskDirectoryThatMakesTheExtractionTooLong) {
  // The extraction of a 12-character name with PKUNZIP -O takes 49 characters besides
  // the directory (with its final "\"), one more under 4DOS.
  const std::string fits = pathOf(75, "D:\\", "\\");
  const std::string over = pathOf(76, "D:\\", "\\");
  const std::string fits4Dos = pathOf(74, "D:\\", "\\");
  const std::string listing = "C:\\PCB\\MAIN\\DIR20";
  EXPECT_TRUE(checkFor(listing, fits).ok());
  EXPECT_TRUE(checkFor(listing, fits4Dos, {.is4Dos = true}).ok());

  Status s = checkFor(listing, over);
  EXPECT_EQ(s.message(), tooLong(over, "PKUNZIP -O " + over +
                                           "NNNNNNNN.EEE FILE_ID.DIZ DESC.SDI >NUL"));
  s = checkFor(listing, fits, {.is4Dos = true});
  EXPECT_EQ(s.message(), tooLong(fits, "*PKUNZIP -O " + fits +
                                           "NNNNNNNN.EEE FILE_ID.DIZ DESC.SDI >NUL"));
  // The final "\" that the command line adds counts.
  const std::string withoutBackslash = over.substr(0, 75);
  s = checkFor(listing, withoutBackslash);
  EXPECT_EQ(s.message(), tooLong(over, "PKUNZIP -O " + over +
                                           "NNNNNNNN.EEE FILE_ID.DIZ DESC.SDI >NUL"));
}

TEST(CheckCommandLengthsTest, ListingThatMakesTheRebuildTooLong) {
  // The rebuild takes 13 characters besides its three paths ("COPY/Y " two more);
  // with an extension the three paths are equally long.
  const std::string fits = pathOf(37, "C:\\", ".LST");
  const std::string over = pathOf(38, "C:\\", ".LST");
  const std::string base = over.substr(0, over.size() - 4);
  EXPECT_TRUE(checkFor(fits, "D:\\DL20").ok());
  EXPECT_TRUE(checkFor(fits, "D:\\DL20", {.is4Dos = true}).ok());

  Status s = checkFor(over, "D:\\DL20");
  EXPECT_EQ(s.message(),
            tooLong(over, "COPY " + base + ".BAK + " + base + ".TMP " + over + ">NUL"));
  const std::string fitsBase = fits.substr(0, fits.size() - 4);
  s = checkFor(fits, "D:\\DL20", {.isWindows95 = true});
  EXPECT_EQ(s.message(), tooLong(fits, "COPY/Y " + fitsBase + ".BAK + " + fitsBase +
                                           ".TMP " + fits + ">NUL"));
}

TEST(CheckCommandLengthsTest, ListingWithoutExtensionHasLongerBackupAndScratchNames) {
  // 13 + (l + 4) + (l + 4) + l: 34 characters give 123, 35 give 126.
  const std::string fits = pathOf(34, "C:\\", "");
  const std::string over = pathOf(35, "C:\\", "");
  EXPECT_TRUE(checkFor(fits, "D:\\DL20").ok());
  EXPECT_EQ(checkFor(over, "D:\\DL20").message(),
            tooLong(over, "COPY " + over + ".BAK + " + over + ".TMP " + over + ">NUL"));
}

// The limits are the interpreter's: a layer that takes lines of any length and paths
// of up to 4095 characters takes what DOS would refuse, and names the path that
// passes its own limit.
TEST(CheckCommandLengthsTest, TheInterpretersOwnLimitsHold) {
  const CommandLimits kLinux = {std::size_t(-1), 4095};
  const std::string listing60 = pathOf(60, "C:\\", "\\DIR20");
  const std::string diskDir100 = pathOf(100, "D:\\", "\\");
  const std::string listing4091 = pathOf(4091, "C:\\", "");  // its .BAK has 4095
  const std::string listing4092 = pathOf(4092, "C:\\", "");
  const std::string diskDir4083 = pathOf(4083, "D:\\", "\\");  // 4095 with a name
  const std::string diskDir4084 = pathOf(4084, "D:\\", "\\");
  const struct {
    std::string listing;
    std::string diskDir;
    CommandLimits limits;
    std::string error;  // the start of it; empty when the paths pass
  } cases[] = {
      {listing60, "D:\\DL20", kDosCommandLimits,
       "the path " + listing60 + " is too long"},
      {"C:\\PCB\\DIR20", diskDir100, kDosCommandLimits,
       "the path " + diskDir100 + " is too long"},
      {listing60, diskDir100, kLinux, ""},
      {listing4091, diskDir4083, kLinux, ""},
      {listing4092, "D:\\DL20", kLinux,
       "the path " + listing4092 + " is too long: it makes the path " + listing4092 +
           ".BAK 4096 characters long, and the command interpreter takes 4095 for a "
           "path"},
      {"C:\\PCB\\DIR20", diskDir4084, kLinux,
       "the path " + diskDir4084 + " is too long: it makes the path " + diskDir4084 +
           "NNNNNNNN.EEE 4096 characters long, and the command interpreter takes 4095 "
           "for a path"},
  };
  for (const auto& c : cases) {
    Status s = checkFor(c.listing, c.diskDir, {}, c.limits);
    if (c.error.empty()) {
      EXPECT_TRUE(s.ok()) << c.listing.size() << " " << c.diskDir.size() << ": "
                          << s.message().substr(0, 200);
    } else {
      EXPECT_EQ(s.message().substr(0, c.error.size()), c.error)
          << c.listing.size() << " " << c.diskDir.size();
    }
  }
}

}  // namespace
}  // namespace korvane
