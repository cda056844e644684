/*
 * Checks that a directory walk over an open descriptor gives each name once with its type, ends
 * with null and can be started over. A helper drains the walk into a map, so the comparison does
 * not depend on the order in which the names come. A descriptor for a plain file, or -1, must
 * behave as an empty walk.
 */
#include "platform/base/directory_entries.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "platform/base/unique_fd.h"
#include "support/archive_test_support.h"

namespace korvane {
namespace {

// Name -> 'f' for a file, 'd' for a folder, 'l' for a link, '?' otherwise.
std::map<std::string, char> readAll(DirectoryEntries& entries) {
  std::map<std::string, char> names;
  unsigned char type = 0;
  while (const char* name = entries.next(&type)) {
    char kind = type == DT_REG ? 'f' : type == DT_DIR ? 'd' : type == DT_LNK ? 'l' : '?';
    // emplace() refuses a name already in the map, so an entry given twice fails here instead of
    // silently merging with the first.
    EXPECT_TRUE(names.emplace(name, kind).second) << name << " came twice";
  }
  return names;
}

TEST(DirectoryEntriesTest, GivesEveryNameButTheDotsWithItsType) {
  TempDirectory folder;
  std::map<std::string, char> made;
  // More entries than one read of the buffer holds.
  for (int i = 0; i < 200; ++i) {
    std::string name = "file-with-a-longish-name-" + std::to_string(i);
    writeFile(folder.file(name), "x");
    made[name] = 'f';
  }
  folder.folder("sub");
  made["sub"] = 'd';
  std::filesystem::create_symlink("sub", folder.file("link"));
  made["link"] = 'l';
  UniqueFd fd(::open(folder.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  ASSERT_TRUE(fd.valid());
  DirectoryEntries entries(fd.get());
  EXPECT_EQ(made, readAll(entries));
  unsigned char type = 0;
  // readAll() has already met the null at the end; asking once more must give null again until
  // rewind() is called.
  EXPECT_EQ(nullptr, entries.next(&type));
  ASSERT_TRUE(entries.rewind());
  EXPECT_EQ(made, readAll(entries));
}

TEST(DirectoryEntriesTest, WhatIsNoDirectoryHasNoEntries) {
  TempDirectory folder;
  writeFile(folder.file("plain"), "x");
  UniqueFd file(::open(folder.file("plain").c_str(), O_RDONLY | O_CLOEXEC));
  for (int fd : {file.get(), -1}) {
    DirectoryEntries entries(fd);
    unsigned char type = 0;
    EXPECT_EQ(nullptr, entries.next(&type)) << fd;
  }
}

}  // namespace
}  // namespace korvane
