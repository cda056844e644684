/*
 * Supplies the extraction tests with files, tool runs and short text summaries that can be
 * compared in one expectation. Programs are found through the same locator for the check and for
 * the run, and folders and files are reduced to strings, so a failed comparison shows the whole
 * difference.
 */
#include "support/archive_test_support.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <span>
#include <string>

#include "platform/extract/extractor_chain.h"
#include "platform/extract/formats/archive_bytes.h"
#include "platform/extract/tools/tool_process.h"

#ifndef KORVANE_FIXTURES_DIR
#error "KORVANE_FIXTURES_DIR must name tests/fixtures"
#endif

namespace korvane {

std::string fixture(std::string_view name) {
  return std::string(KORVANE_FIXTURES_DIR) + "/archives/" + std::string(name);
}

void writeFile(const std::string& path, std::string_view content) {
  std::ofstream(path, std::ios::binary) << content;
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void writeScript(const std::string& path, std::string_view body) {
  writeFile(path, "#!/bin/sh\n" + std::string(body));
  ::chmod(path.c_str(), 0755);
}

bool installed(std::string_view program) {
  return !environmentToolLocator()(program).empty();
}

bool runIn(const std::string& dir, std::string_view program,
           const std::vector<std::string>& arguments) {
  std::string path = environmentToolLocator()(program);
  // A program that is not installed counts as a failed run, so a caller that wants to tell the two
  // apart asks installed() first.
  if (path.empty()) return false;
  int status = -1;
  Status s = runTool({path, arguments, dir, dir}, std::chrono::seconds(60), &status);
  return s.ok() && status == 0;
}

namespace {

void collect(const std::filesystem::path& dir, const std::string& prefix,
             std::vector<std::string>* names) {
  std::vector<std::filesystem::directory_entry> entries(
      std::filesystem::directory_iterator(dir), {});
  // Directory iteration has no fixed order; sorting at each level makes the joined string
  // repeatable.
  std::sort(entries.begin(), entries.end());
  for (const auto& entry : entries) {
    std::string name = prefix + entry.path().filename().string();
    // Links are tested first because is_directory follows them: a link to a folder would otherwise
    // be listed as a folder and walked into.
    if (entry.is_symlink()) {
      names->push_back(name + "@");
    } else if (entry.is_directory()) {
      names->push_back(name + "/");
      collect(entry.path(), name + "/", names);
    } else {
      names->push_back(name);
    }
  }
}

}  // namespace

std::string contentsOf(const std::string& dir) {
  std::vector<std::string> names;
  collect(dir, "", &names);
  std::string joined;
  for (const std::string& name : names) joined += (joined.empty() ? "" : " ") + name;
  return joined;
}

std::uint32_t crc32Of(std::string_view data) {
  // The span selects the overload that does the computing; passing the string view again would
  // call this function endlessly.
  return crc32Of(
      std::span(reinterpret_cast<const unsigned char*>(data.data()), data.size()));
}

ArchiveFile openArchiveFile(const std::string& path, UniqueFd* fd) {
  fd->reset(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  struct stat status {};
  ::fstat(fd->get(), &status);
  // The result carries only the descriptor's number, while ownership stays with the caller's
  // UniqueFd.
  return {fd->get(), path, status.st_size};
}

std::string summary(std::size_t size, std::uint32_t crc) {
  char text[16];
  // Padded to eight digits, so size 5 and CRC 0x1a give "5:0000001a".
  std::snprintf(text, sizeof text, "%08x", crc);
  return std::to_string(size) + ":" + text;
}

std::string summaryOf(std::string_view data) {
  return summary(data.size(), crc32Of(data));
}

std::string summary(const std::string& path) {
  if (!std::filesystem::is_regular_file(path)) return "-";
  return summaryOf(readFile(path));
}

}  // namespace korvane
