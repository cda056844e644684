#include "platform/files/directory_cache.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "platform/base/dos_case.h"
#include "support/temp_directory.h"

namespace korvane {
namespace {

constexpr timespec kLongAgo = {1'000'000'000, 123456789};

void putTimeBack(const std::string& dir) {
  timespec times[2] = {kLongAgo, kLongAgo};
  ASSERT_EQ(utimensat(AT_FDCWD, dir.c_str(), times, 0), 0);
}

// What the directory holds and what the layer removed, as the cache must answer it.
struct Model {
  std::map<std::string, std::set<std::string>> spellings;  // upper -> on disk
  std::map<std::string, std::string> removed;              // upper -> last removed

  DirectoryCache::Found expected(const std::string& upper) const {
    DirectoryCache::Found found;
    auto there = spellings.find(upper);
    if (there != spellings.end() && !there->second.empty()) {
      found.spelling = *there->second.begin();
      found.exists = true;
    } else if (auto gone = removed.find(upper); gone != removed.end()) {
      found.spelling = gone->second;
    }
    return found;
  }
};

// A directory of hundreds of names in several letter cases, changed thousands of times
// through the layer's notes (the directory's time put back after each, so only the
// notes can tell): every answer is the one a fresh look at the directory gives, while
// the table grows, names go and come back, and spellings of one name take turns.
TEST(DirectoryCacheTest, AnswersAsTheDirectoryAfterManyChanges) {
  TempDirectory temp;
  const std::string dir = temp.folder("area");
  Model model;
  std::vector<std::string> spellingsOf[3];
  std::vector<std::string> uppers;
  for (int i = 0; i < 400; ++i) {
    std::string upper = "F" + std::to_string(i) + ".ZIP";
    uppers.push_back(upper);
    spellingsOf[0].push_back(upper);
    spellingsOf[1].push_back("f" + std::to_string(i) + ".zip");
    spellingsOf[2].push_back("f" + std::to_string(i) + ".Zip");
  }
  uppers.push_back("FILE_ID.DIZ");
  for (int v = 0; v < 3; ++v)
    spellingsOf[v].push_back(v == 0 ? "FILE_ID.DIZ" : "file_id.diz");
  auto make = [&](const std::string& name) {
    std::ofstream(dir + "/" + name) << "x";
    model.spellings[dosUpper(name)].insert(name);
    model.removed.erase(dosUpper(name));
  };
  for (int i = 0; i < 300; ++i) make(spellingsOf[i % 3][i]);
  make(spellingsOf[1][5]);  // a second spelling from the start
  putTimeBack(dir);

  DirectoryCache cache;
  auto check = [&](const std::string& upper, int step) {
    DirectoryCache::Found found = cache.find(dir, upper);
    DirectoryCache::Found expected = model.expected(upper);
    ASSERT_TRUE(found.directoryFound);
    ASSERT_EQ(found.spelling, expected.spelling) << upper << " at step " << step;
    ASSERT_EQ(found.exists, expected.exists) << upper << " at step " << step;
  };
  for (const std::string& upper : uppers) check(upper, -1);

  std::mt19937 random(22);
  for (int step = 0; step < 4000; ++step) {
    // Every other change is the scratch file made and removed again, as per archive.
    std::size_t index = step % 2 == 0 ? uppers.size() - 1 : random() % uppers.size();
    const std::string& name = spellingsOf[random() % 3][index];
    const std::string path = dir + "/" + name;
    const std::string upper = dosUpper(name);
    if (model.spellings[upper].contains(name)) {
      ASSERT_EQ(unlink(path.c_str()), 0);
      model.spellings[upper].erase(name);
      model.removed[upper] = name;
      putTimeBack(dir);
      cache.noteChange(path, false);
    } else {
      make(name);
      putTimeBack(dir);
      cache.noteChange(path, true);
    }
    check(upper, step);
    check(uppers[random() % uppers.size()], step);
  }
  for (const std::string& upper : uppers) check(upper, 4000);
  EXPECT_FALSE(cache.find(dir, "NOT.THERE").spelling.has_value());
}

}  // namespace
}  // namespace korvane
