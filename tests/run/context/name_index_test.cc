#include "run/context/name_index.h"

#include <gtest/gtest.h>

#include <string>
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
  for (int i : {0, 1023, 1024, 1025, count - 1}) {
    EXPECT_TRUE(index.isListed("F" + std::to_string(i) + ".ZIP")) << i;
  }
  EXPECT_FALSE(index.isListed("F" + std::to_string(count) + ".ZIP"));
}

}  // namespace
}  // namespace korvane
