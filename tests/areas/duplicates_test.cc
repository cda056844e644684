/*
 * Plants files in three area directories and checks what findDuplicates reports: names that differ
 * only in case, files with equal bytes, and how many files it had to hash. The areas are filled by
 * readAreaFiles first, as findDuplicates works on the file lists it is given. reportOf then joins
 * the three lists of the report into one text, with the temporary directory shortened to R.
 */
#include "areas/duplicates.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/temp_directory.h"

namespace korvane {
namespace {

std::string reportOf(const DuplicateReport& report, const std::string& root) {
  std::string out;
  auto add = [&](const char* kind, const std::vector<std::string>& lines) {
    for (std::string line : lines) {
      // The directory's path differs from run to run, and a line names it once per file, so every
      // occurrence is replaced. The loop ends because each replacement shortens the line, which
      // needs a root longer than the "R".
      for (std::size_t at; (at = line.find(root)) != std::string::npos;) {
        line.replace(at, root.size(), "R");
      }
      out += std::string(kind) + line + "\n";
    }
  };
  add("name: ", report.sameName);
  add("content: ", report.sameContent);
  add("unreadable: ", report.unreadable);
  return out;
}

TEST(DuplicatesTest, FindsPlantedNamesAndContents) {
  TempDirectory root;
  const std::string copy(5000, 'c');
  std::string other = copy;
  other[4999] = 'x';  // the same size, another last byte
  root.write("one/SAME.ZIP", "first");
  root.write("two/same.zip", "second, not the same bytes");
  root.write("one/COPY.ZIP", copy);
  root.write("two/RENAMED.ZIP", copy);
  root.write("three/ALIKE.ZIP", copy);
  root.write("three/OTHER.ZIP", other);
  // Two empty files have equal contents, yet the expected report does not mention them.
  root.write("one/EMPTY1.TXT", "");
  root.write("two/EMPTY2.TXT", "");
  root.write("three/UNIQUE.ZIP", "a size no other file has");
  // A hard link gives one inode two names. The pair is reported as the same 5 bytes without either
  // being hashed.
  ASSERT_EQ(link(root.file("one/SAME.ZIP").c_str(), root.file("one/LINKED.ZIP").c_str()),
            0);
  std::vector<AreaDirectory> areas;
  for (const char* name : {"one", "two", "three"}) {
    AreaDirectory area{std::string("area ") + name, root.file(name), {}};
    // Fills the list from the host path, so the files must all be planted before this loop.
    ASSERT_TRUE(readAreaFiles(area.host, &area.files).ok());
    areas.push_back(std::move(area));
  }
  DuplicateReport report = findDuplicates(areas);
  EXPECT_EQ(
      reportOf(report, root.path()),
      "name: SAME.ZIP: SAME.ZIP in area one (R/one/SAME.ZIP), same.zip in area two "
      "(R/two/same.zip)\n"
      "content: the same 5 bytes: LINKED.ZIP in area one (R/one/LINKED.ZIP), SAME.ZIP "
      "in area one (R/one/SAME.ZIP)\n"
      "content: the same 5000 bytes: COPY.ZIP in area one (R/one/COPY.ZIP), "
      "RENAMED.ZIP in area two (R/two/RENAMED.ZIP), ALIKE.ZIP in area three "
      "(R/three/ALIKE.ZIP)\n");
  // Only the files of 5000 bytes share a size with another inode: the link is one file.
  EXPECT_EQ(report.filesHashed, 4u);
}

}  // namespace
}  // namespace korvane
