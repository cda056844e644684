// Helpers for the archive extraction tests: a temporary directory of their own per
// test, archives made with the real tools, the committed fixtures, stand-in tools written
// as scripts, and a look at what a folder holds afterwards.
#ifndef KORVANE_TESTS_SUPPORT_ARCHIVE_TEST_SUPPORT_H_
#define KORVANE_TESTS_SUPPORT_ARCHIVE_TEST_SUPPORT_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/unique_fd.h"
#include "platform/extract/members/member_extractor.h"
#include "support/process_end.h"
#include "support/temp_directory.h"

namespace korvane {

// A committed archive of tests/fixtures/archives.
std::string fixture(std::string_view name);

void writeFile(const std::string& path, std::string_view content);
std::string readFile(const std::string& path);
// "#!/bin/sh" and `body`, made executable.
void writeScript(const std::string& path, std::string_view body);

// Runs a real program found in PATH in `dir`, its output discarded; true when it
// exited with status 0.
bool runIn(const std::string& dir, std::string_view program,
           const std::vector<std::string>& arguments);
bool installed(std::string_view program);

// What `dir` holds, sorted and joined by blanks: "NAME" for a file, "NAME/" for a
// folder (with what it holds after it), "NAME@" for a link.
std::string contentsOf(const std::string& dir);

// Opens the file at `path` for reading into `fd`, which the caller keeps open as long
// as the archive is read.
ArchiveFile openArchiveFile(const std::string& path, UniqueFd* fd);

std::uint32_t crc32Of(std::string_view data);
// What a member holds, as "size:crc" (the CRC-32 in hex), of its bytes or of those
// figures; of a file, or "-" when there is none.
std::string summaryOf(std::string_view data);
std::string summary(std::size_t size, std::uint32_t crc);
std::string summary(const std::string& path);

}  // namespace korvane

#endif  // KORVANE_TESTS_SUPPORT_ARCHIVE_TEST_SUPPORT_H_
