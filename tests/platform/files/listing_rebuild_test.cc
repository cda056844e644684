#include "platform/files/listing_rebuild.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/files/dos_path_resolver.h"
#include "support/temp_directory.h"

namespace korvane {
namespace {

class ListingRebuildTest : public ::testing::Test {
 protected:
  Status rebuild(const std::function<void()>& written = {},
                 const std::function<void()>& checked = {}) {
    return rebuildListingWithEntries(dir_.file("DIR20"), "DIR20", dir_.file("DIR20.TMP"),
                                     resolver_, nullptr, written, checked);
  }
  void append(const std::string& bytes) {
    std::ofstream(dir_.file("DIR20"), std::ios::binary | std::ios::app) << bytes;
  }

  TempDirectory dir_;
  DosPathResolver resolver_{[](const char*) -> const char* { return nullptr; }};
};

// The "\x1a" "A" literals are split because a hex escape takes every hex digit after it, so
// "\x1aA" would not be Ctrl-Z followed by A.
TEST_F(ListingRebuildTest, EntriesGoBeforeTheFirstCtrlZAndTheRestIsKept) {
  const struct {
    std::string listing;
    std::string entries;
    std::string rebuilt;
  } cases[] = {
      {"A.ZIP  1\r\n", "B.ZIP  2\r\n", "A.ZIP  1\r\nB.ZIP  2\r\n"},
      {"", "B.ZIP  2\r\n", "B.ZIP  2\r\n"},
      {"A.ZIP  1\r\n", "", "A.ZIP  1\r\n"},
      {"A.ZIP  1\r\n\x1a", "B\r\n", "A.ZIP  1\r\nB\r\n\x1a"},
      {"A\r\n\x1aTAIL\r\n\x1aMORE", "B\r\n", "A\r\nB\r\n\x1aTAIL\r\n\x1aMORE"},
      {"\x1a"
       "A",
       "B\r\n",
       "B\r\n\x1a"
       "A"},
      {std::string(200000, 'x') + "\x1a" + std::string(100000, 'y'), "B\r\n",
       std::string(200000, 'x') + "B\r\n\x1a" + std::string(100000, 'y')},
  };
  for (const auto& c : cases) {
    dir_.write("DIR20", c.listing);
    dir_.write("DIR20.TMP", c.entries);
    Status s = rebuild();
    ASSERT_TRUE(s.ok()) << s.message();
    // Compared inside EXPECT_TRUE so that a failure does not print the 300,000-byte case; the
    // first 40 bytes identify it.
    EXPECT_TRUE(dir_.read("DIR20") == c.rebuilt) << c.listing.substr(0, 40);
    std::vector<std::string> left;
    for (const auto& e : std::filesystem::directory_iterator(dir_.path())) {
      left.push_back(e.path().filename().string());
    }
    // Directory iteration has no fixed order. The exact list shows that the entries file stays and
    // no working file is left behind.
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"DIR20", "DIR20.TMP"}));
  }
}

TEST_F(ListingRebuildTest, TheListingKeepsItsModeOwnerAndAttributes) {
  dir_.write("DIR20", "A\r\n");
  dir_.write("DIR20.TMP", "B\r\n");
  ASSERT_EQ(0, ::chmod(dir_.file("DIR20").c_str(), 0640));
  // Only root may give a file to another owner, so ownership is checked just for that user.
  bool root = ::geteuid() == 0;
  if (root) {
    ASSERT_EQ(0, ::chown(dir_.file("DIR20").c_str(), 65534, 65534));
  }
  // Not every file system takes user attributes; where setting one fails, the check below is
  // skipped.
  bool attributes =
      ::setxattr(dir_.file("DIR20").c_str(), "user.korvane", "area 20", 7, 0) == 0;
  ASSERT_TRUE(rebuild().ok());
  struct stat st;
  ASSERT_EQ(0, ::stat(dir_.file("DIR20").c_str(), &st));
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  if (root) {
    EXPECT_EQ(st.st_uid, 65534u);
    EXPECT_EQ(st.st_gid, 65534u);
  }
  if (attributes) {
    // Zero-filled because the attribute is stored as 7 bytes without a terminator, which
    // EXPECT_STREQ needs.
    char value[16] = {};
    EXPECT_EQ(7, ::getxattr(dir_.file("DIR20").c_str(), "user.korvane", value, 16));
    EXPECT_STREQ(value, "area 20");
  }
  EXPECT_EQ(dir_.read("DIR20"), "A\r\nB\r\n");
}

// Another program appends to the listing while the new one is written: it is written
// again from the listing as it is then, so the appended line is kept.
TEST_F(ListingRebuildTest, ALineAppendedMeanwhileIsKept) {
  dir_.write("DIR20", "A\r\n");
  dir_.write("DIR20.TMP", "NEW\r\n");
  int calls = 0;
  Status s = rebuild([&] {
    // Only the first attempt is disturbed, so the second finds a steady listing and succeeds: two
    // calls in all.
    if (++calls == 1) append("APPENDED\r\n");
  });
  ASSERT_TRUE(s.ok()) << s.message();
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(dir_.read("DIR20"), "A\r\nAPPENDED\r\nNEW\r\n");
}

// A line appended after the last look at the listing and before the rename goes into
// the old file: it is carried over to the end of the new listing, after what the old
// one kept behind its Ctrl-Z.
TEST_F(ListingRebuildTest, ALineAppendedBetweenTheLastLookAndTheRenameIsCarriedOver) {
  const struct {
    std::string listing;
    std::string appended;
    std::string rebuilt;
  } cases[] = {
      {"A\r\n", "LATE\r\n", "A\r\nNEW\r\nLATE\r\n"},
      {"A\r\n\x1aTAIL", "LATE\r\n", "A\r\nNEW\r\n\x1aTAILLATE\r\n"},
      {"A\r\n", "", "A\r\nNEW\r\n"},
  };
  for (const auto& c : cases) {
    dir_.write("DIR20", c.listing);
    dir_.write("DIR20.TMP", "NEW\r\n");
    int checks = 0;
    Status s = rebuild({}, [&] {
      ++checks;
      if (!c.appended.empty())
        append(c.appended);  // as the BBS does: open, append, close
    });
    ASSERT_TRUE(s.ok()) << s.message();
    EXPECT_EQ(checks, 1);
    EXPECT_EQ(dir_.read("DIR20"), c.rebuilt);
  }
}

// A change of the listing's mode while the new one is written is a change like any
// other: the new listing is written again and takes the mode as it is then.
TEST_F(ListingRebuildTest, AModeChangedMeanwhileIsKept) {
  dir_.write("DIR20", "A\r\n");
  dir_.write("DIR20.TMP", "NEW\r\n");
  ASSERT_EQ(0, ::chmod(dir_.file("DIR20").c_str(), 0644));
  int calls = 0;
  Status s = rebuild([&] {
    if (++calls == 1) {
      ASSERT_EQ(0, ::chmod(dir_.file("DIR20").c_str(), 0640));
    }
  });
  ASSERT_TRUE(s.ok()) << s.message();
  EXPECT_EQ(calls, 2);
  struct stat st;
  ASSERT_EQ(0, ::stat(dir_.file("DIR20").c_str(), &st));
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(dir_.read("DIR20"), "A\r\nNEW\r\n");
}

TEST_F(ListingRebuildTest, AListingThatKeepsChangingIsLeftAsItIs) {
  dir_.write("DIR20", "A\r\n");
  dir_.write("DIR20.TMP", "NEW\r\n");
  int calls = 0;
  Status s = rebuild([&] {
    ++calls;
    append("+\r\n");
  });
  EXPECT_EQ(calls, kRebuildAttempts);
  EXPECT_EQ(s.message(),
            "rebuilding DIR20: it kept changing while the new entries were added "
            "(another program writes to it); it was left as it is");
  // One "+" line for each attempt, five here, so this text must change along with
  // kRebuildAttempts. NEW is absent because no attempt was put in place.
  EXPECT_EQ(dir_.read("DIR20"), "A\r\n" + std::string("+\r\n") + "+\r\n+\r\n+\r\n+\r\n");
}

}  // namespace
}  // namespace korvane
