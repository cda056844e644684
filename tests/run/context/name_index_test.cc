/*
 * Checks the index of names found in a listing, which answers whether a file is listed. Used
 * plainly, it keeps all names added, in order and with duplicates, and compares them byte for
 * byte. After holdOnly it takes over an area's index, marks the names found there and passes
 * questions about other names to a callback. That has to be set before the listing's names are
 * added, since names outside the area are dropped on arrival.
 */
#include "run/context/name_index.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {
namespace {

TEST(NameIndexTest, EmptyIndexListsNothing) {
  const NameIndex index;
  EXPECT_EQ(index.nameCount(), 0u);
  EXPECT_TRUE(index.names().empty());
  EXPECT_FALSE(index.isListed("FOO.ZIP"));
  EXPECT_FALSE(index.isListed(""));
}

TEST(NameIndexTest, KeepsEveryNameInOrderWithDuplicates) {
  NameIndex index;
  const std::vector<std::string> names = {"FOO.ZIP", "UTILITIES FOR", "FOO.ZIP",
                                          "  PAD.ZIP", "BAR.ARJ"};
  for (const std::string& name : names) index.add(name);
  EXPECT_EQ(index.nameCount(), 5u);
  EXPECT_EQ(index.names(), names);
}

// Case, blanks and tabs all count, at either end of a name. The last case has a NUL as its eighth
// character; a comparison that stopped at the NUL would wrongly match FOO.ZIP.
TEST(NameIndexTest, ComparesExactly) {
  NameIndex index;
  for (const char* name : {"FOO.ZIP", "  PAD.ZIP", "UTILITIES FOR", "BAR.ARJ\t"}) {
    index.add(name);
  }
  struct Case {
    std::string_view fileName;
    bool listed;
  };
  const Case cases[] = {
      {"FOO.ZIP", true},
      {"foo.zip", false},
      {"Foo.Zip", false},
      {"FOO.ZI", false},
      {"FOO.ZIP ", false},
      {" FOO.ZIP", false},
      {"PAD.ZIP", false},
      {"  PAD.ZIP", true},
      {"UTILITIES FOR", true},
      {"BAR.ARJ", false},
      {"BAR.ARJ\t", true},
      {"", false},
      {std::string_view("FOO.ZIP\0", 8), false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(index.isListed(c.fileName), c.listed) << '[' << c.fileName << ']';
  }
}

TEST(NameIndexTest, HasNoFixedCapacity) {
  NameIndex index;
  const int count = 100000;
  for (int i = 0; i < count; ++i) index.add("F" + std::to_string(i) + ".ZIP");
  ASSERT_EQ(index.nameCount(), static_cast<std::size_t>(count));
  EXPECT_EQ(index.names()[1024], "F1024.ZIP");
  // The first and last names and those around 1024 are looked up, to show that nothing changes at
  // that size.
  for (int i : {0, 1023, 1024, 1025, count - 1}) {
    EXPECT_TRUE(index.isListed("F" + std::to_string(i) + ".ZIP")) << i;
  }
  EXPECT_FALSE(index.isListed("F" + std::to_string(count) + ".ZIP"));
}

// Holding only the area's names, the index marks them on the area's own table: names
// the area lacks are dropped when added, and asked for elsewhere once each.
TEST(NameIndexTest, HoldingOnlyTheAreasNamesMarksThem) {
  auto area = std::make_unique<NameIndex>();
  for (int i = 0; i < 3000; ++i) area->add("A" + std::to_string(i) + ".ZIP");
  NameIndex index;
  std::vector<std::string> askedElsewhere;
  // The index takes the area's table over, and the callback notes each name it is asked about, so
  // the order and number of questions can be checked at the end.
  index.holdOnly(std::move(area), [&](std::string_view name) {
    askedElsewhere.emplace_back(name);
    return name == "OLD.ZIP";
  });
  for (const char* name : {"A7.ZIP", "GONE.ZIP", "A2999.ZIP", "A7.ZIP", "a8.zip"}) {
    index.add(name);
  }
  index.shrinkToFit();
  // A7.ZIP counts twice and A2999.ZIP once. GONE.ZIP is not in the area and a8.zip differs from
  // A8.ZIP in case, so both were dropped.
  EXPECT_EQ(index.nameCount(), 3u);
  EXPECT_EQ(index.names(), (std::vector<std::string>{"A7.ZIP", "A2999.ZIP", "A7.ZIP"}));
  const struct {
    const char* name;
    bool listed;
  } cases[] = {
      {"A7.ZIP", true},    {"A2999.ZIP", true}, {"A8.ZIP", false}, {"A0.ZIP", false},
      {"GONE.ZIP", false}, {"OLD.ZIP", true},   {"a7.zip", false},
  };
  // The second round must give the same answers without asking the callback again.
  for (int round = 0; round < 2; ++round) {
    for (const auto& c : cases) {
      EXPECT_EQ(index.isListed(c.name), c.listed) << c.name << " " << round;
    }
  }
  // A8.ZIP and A0.ZIP are in the area but unmarked, so they are answered without a question. The
  // three names outside it are asked for once, and a negative answer is remembered as well as a
  // positive one.
  EXPECT_EQ(askedElsewhere, (std::vector<std::string>{"GONE.ZIP", "OLD.ZIP", "a7.zip"}));
}

}  // namespace
}  // namespace korvane
