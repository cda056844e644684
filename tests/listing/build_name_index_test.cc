/*
 * Runs buildNameIndex on listings held in a fake platform and checks what it leaves in the run
 * context. The function opens the listing on channel 1, announces the work on the console, puts
 * the names into nameIndex and closes the channel again. Two results have to be told apart: the
 * status reports a fatal error, while the opened flag says whether the listing could be opened, so
 * a listing that cannot be opened still gives an ok status. Later phases rely on the closed
 * channel and on listingEndsWithoutLineEnd.
 */
#include "listing/build_name_index.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "run/context/run_context.h"
#include "support/fake_platform.h"

namespace korvane {
namespace {

const std::string kListing = "C:\\PCB\\MAIN\\DIR20";
// Printed after the open has worked; the reports for a listing that cannot be opened come without
// this text.
const std::string kBuilding =
    "Building list of files already in the C:\\PCB\\MAIN\\DIR20 file listing...\r\n\r\n";

class BuildNameIndexTest : public testing::Test {
 protected:
  // Covers the tests that use the fixture's own context; a test that builds its own RunContext has
  // to set the path itself.
  BuildNameIndexTest() { context_.listingPath = kListing; }

  Status build(bool* opened) { return buildNameIndex(context_, opened); }

  FakePlatform fake_;
  // Built from fake_.platform, so fake_ must stay declared above it: members are initialised in
  // declaration order.
  RunContext context_{fake_.platform};
};

TEST_F(BuildNameIndexTest, TakesTheNamesInListingOrder) {
  fake_.files.files[kListing] =
      "  Utilities for DOS\r\n"
      "%SEPARATOR\r\n"
      "demo.zip       12345  01-05-96  A demo\r\n"
      "                               | more about the demo\r\n"
      "\r\n"
      "OLD.ARJ        54321  01-04-96  An old one\r\n"
      "DEMO.ZIP       12345  01-05-96  Listed twice\r\n";
  bool opened = false;
  ASSERT_TRUE(build(&opened).ok());
  EXPECT_TRUE(opened);
  // A name is the first 13 columns, upper-cased and without trailing blanks. Leading blanks stay,
  // so "  Utilities for DOS" gives "  UTILITIES F" (2 + 9 + 1 + 1 characters). The % line, the
  // continuation line with its 13 leading blanks and the empty line give no name, and a repeated
  // name is kept twice.
  EXPECT_EQ(
      context_.nameIndex.names(),
      (std::vector<std::string>{"  UTILITIES F", "DEMO.ZIP", "OLD.ARJ", "DEMO.ZIP"}));
  EXPECT_EQ(fake_.console.text(), kBuilding);
  EXPECT_FALSE(context_.channel1.isOpen());
  EXPECT_FALSE(context_.listingEndsWithoutLineEnd);
  // The index is built from the file alone; no command goes to the interpreter.
  EXPECT_TRUE(fake_.interpreter.lines().empty());
}

TEST_F(BuildNameIndexTest, MarksAListingWhoseTextEndsWithoutLineEnd) {
  // Ctrl-Z ends the text, so what counts is the character before it: "A.ZIP" then Ctrl-Z lacks a
  // line end, CR LF then Ctrl-Z does not. An empty text needs no line end either. One literal is
  // split after \x1a because a hex escape runs on over hex digits and would swallow the B of
  // "B.ZIP".
  struct Case {
    const char* what;
    std::string text;
    bool endsWithoutLineEnd;
    std::vector<std::string> names;
  } cases[] = {
      {"empty", "", false, {}},
      {"CR LF at the end", "A.ZIP\r\n", false, {"A.ZIP"}},
      {"CR alone at the end", "A.ZIP\r", false, {"A.ZIP"}},
      {"LF alone at the end", "A.ZIP\n", false, {"A.ZIP"}},
      {"last line without line end", "A.ZIP\r\nB.ZIP", true, {"A.ZIP", "B.ZIP"}},
      {"text then Ctrl-Z", "A.ZIP\x1a", true, {"A.ZIP"}},
      {"CR LF then Ctrl-Z and more",
       "A.ZIP\r\n\x1a"
       "B.ZIP",
       false,
       {"A.ZIP"}},
      {"only a Ctrl-Z", "\x1a\r\n", false, {}},
  };
  // Each case gets its own platform and context, so neither names nor the line-end flag carry over
  // from the case before.
  for (const Case& c : cases) {
    FakePlatform fake;
    RunContext context(fake.platform);
    context.listingPath = kListing;
    fake.files.files[kListing] = c.text;
    bool opened = false;
    ASSERT_TRUE(buildNameIndex(context, &opened).ok()) << c.what;
    EXPECT_TRUE(opened) << c.what;
    EXPECT_EQ(context.listingEndsWithoutLineEnd, c.endsWithoutLineEnd) << c.what;
    EXPECT_EQ(context.nameIndex.names(), c.names) << c.what;
  }
}

// A listing over the bound keeps only the names the area's folder holds; a name the
// folder did not hold then (a file added since) is looked for in the listing again.
TEST_F(BuildNameIndexTest, ALargeListingKeepsOnlyTheAreasNames) {
  context_.diskDir = "C:\\FILES";
  // The four lines below are already over this bound, so it measures the size of the text and not
  // a number of lines.
  context_.keepWholeListingUpTo = 10;
  fake_.files.files[kListing] =
      "DEMO.ZIP       12345  01-05-96  In the area\r\n"
      "gone.zip       12345  01-05-96  Not in the area any more\r\n"
      "OLD.ARJ        54321  01-04-96  Not in the area when the index was built\r\n"
      "demo.zip       12345  01-05-96  Listed twice\r\n";
  // The folder holds one listed name and one the listing lacks. new.zip must therefore stay out of
  // the index, just as gone.zip and OLD.ARJ do, which are listed but not in the folder.
  fake_.files.files["C:\\FILES\\DEMO.ZIP"] = "";
  fake_.files.files["C:\\FILES\\new.zip"] = "";
  bool opened = false;
  ASSERT_TRUE(build(&opened).ok());
  EXPECT_TRUE(opened);
  EXPECT_EQ(context_.nameIndex.names(),
            (std::vector<std::string>{"DEMO.ZIP", "DEMO.ZIP"}));
  EXPECT_EQ(fake_.console.text(), kBuilding);
  EXPECT_FALSE(context_.channel1.isOpen());
  // OLD.ARJ and GONE.ZIP were left out of the index, so a true answer has to come from reading the
  // listing again. The lower-case "demo.zip" is not found because queries are compared with
  // upper-cased names.
  const struct {
    const char* name;
    bool listed;
  } cases[] = {
      {"DEMO.ZIP", true}, {"NEW.ZIP", false},   {"OLD.ARJ", true},
      {"GONE.ZIP", true}, {"OTHER.ZIP", false}, {"demo.zip", false},
  };
  for (int round = 0; round < 2; ++round) {  // the second time from what was found
    for (const auto& c : cases) {
      EXPECT_EQ(context_.nameIndex.isListed(c.name), c.listed) << c.name << " " << round;
    }
    // Erased after the first round, so the second round can agree only if the earlier answers were
    // remembered. Erasing again in round two does nothing.
    fake_.files.files.erase(kListing);
  }
  // A listing that cannot be read again counts as naming it: no entry twice.
  EXPECT_TRUE(context_.nameIndex.isListed("FRESH.ZIP"));
}

TEST_F(BuildNameIndexTest, ListingThatCannotBeOpenedIsReported) {
  const std::string report =
      "<BEL>\r\n"
      "ERROR! Could not open the PCBoard File Listing you specified...\r\n\r\n"
      "Listing Specified: C:\\PCB\\MAIN\\DIR20\r\n\r\n"
      "Please make sure the path\\filename is correct and run again...\r\n\r\n";
  // A listing that is not there is the fixed report alone; one that is there but
  // cannot be opened adds the reason, which is no typo in the path.
  struct Case {
    const char* what;
    const char* failure;  // null: the listing does not exist
    std::string reasonLine;
  } cases[] = {
      {"missing", nullptr, ""},
      {"refused", "opening C:\\PCB\\MAIN\\DIR20: Permission denied",
       "opening C:\\PCB\\MAIN\\DIR20: Permission denied\r\n"},
      {"no descriptor left", "opening C:\\PCB\\MAIN\\DIR20: Too many open files",
       "opening C:\\PCB\\MAIN\\DIR20: Too many open files\r\n"},
  };
  for (const Case& c : cases) {
    FakePlatform fake;
    RunContext context(fake.platform);
    context.listingPath = kListing;
    // The file exists in the failing cases, so the injected failure is what stops the open and not
    // a missing file.
    if (c.failure != nullptr) {
      fake.files.files[kListing] = "DEMO.ZIP\r\n";
      fake.files.failOn(FileOperation::kOpenForReading, kListing, c.failure);
    }
    // Starts as true to prove that the function itself sets it to false.
    bool opened = true;
    Status s = buildNameIndex(context, &opened);
    EXPECT_TRUE(s.ok()) << c.what << ": " << s.message();
    EXPECT_FALSE(opened) << c.what;
    EXPECT_EQ(fake.console.text(), report + c.reasonLine) << c.what;
    EXPECT_EQ(context.nameIndex.nameCount(), 0u) << c.what;
    EXPECT_FALSE(context.channel1.isOpen()) << c.what;
  }
}

TEST_F(BuildNameIndexTest, ReadFailureAfterTheOpenIsReturned) {
  fake_.files.files[kListing] = "A.ZIP\r\nB.ZIP\r\n";
  const std::string error = "reading C:\\PCB\\MAIN\\DIR20: Input/output error";
  // The first line, "A.ZIP\r\n", is 7 characters long: the read fails either at once or after that
  // line.
  for (std::size_t after : {0u, 7u}) {
    fake_.files.failOn(FileOperation::kRead, kListing, error, after);
    // The context is new for each round but the platform is shared, so the console collects the
    // building text twice, as the last check expects.
    RunContext context(fake_.platform);
    context.listingPath = kListing;
    bool opened = false;
    Status s = buildNameIndex(context, &opened);
    EXPECT_FALSE(s.ok()) << after;
    EXPECT_EQ(s.message(), error) << after;
    // The open worked: this is not the listing report, but a fatal error.
    EXPECT_TRUE(opened) << after;
  }
  EXPECT_EQ(fake_.console.text(), kBuilding + kBuilding);
}

TEST_F(BuildNameIndexTest, ChannelOneIsFreeForTheDirectoryCapture) {
  fake_.files.files[kListing] = "A.ZIP\r\n";
  fake_.files.files["FILELIST.TMP"] = "";
  bool opened = false;
  ASSERT_TRUE(build(&opened).ok());
  // The directory capture reads FILELIST.TMP on this same channel, so an index build that left it
  // open would block the next phase.
  EXPECT_TRUE(context_.channel1.open(fake_.files, "FILELIST.TMP").ok());
}

}  // namespace
}  // namespace korvane
