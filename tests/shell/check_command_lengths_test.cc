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
                ShellDialect dialect = {}) {
  FakePlatform fake;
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

}  // namespace
}  // namespace korvane
