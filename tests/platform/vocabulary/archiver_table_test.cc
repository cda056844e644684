// The archiver table the program composes its commands from, and the extractor chains
// of the built-in layer, keyed by the same commands: every command has a chain.
#include "platform/vocabulary/archiver_table.h"

#include <gtest/gtest.h>

#include <set>
#include <string_view>

#include "platform/extract/extractor_chain.h"

namespace korvane {
namespace {

TEST(ArchiverTableTest, EveryArchiverCommandHasAnExtractorChainAndNoOtherHas) {
  std::set<std::string_view> composed;
  for (const Archiver& archiver : kArchiverTable) composed.insert(archiver.command);
  std::vector<std::string_view> chained = chainedArchiverCommands();
  EXPECT_EQ(composed, std::set<std::string_view>(chained.begin(), chained.end()));
  EXPECT_EQ(composed.size(), chained.size());
  for (std::string_view command : composed) {
    EXPECT_NE(chainDefinitionFor(command), nullptr) << command;
  }
}

TEST(ArchiverTableTest, ExtensionsAreFoundExactly) {
  for (const Archiver& archiver : kArchiverTable) {
    EXPECT_EQ(archiverFor(archiver.extension), &archiver) << archiver.extension;
  }
  for (std::string_view extension : {"zip", "EXE", "", "ZIPX", "ZI"}) {
    EXPECT_EQ(archiverFor(extension), nullptr) << extension;
  }
}

}  // namespace
}  // namespace korvane
