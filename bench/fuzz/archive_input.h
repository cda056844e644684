// What the fuzz targets of the archive readers share: the input as an archive file (a
// memory file the reader gets by descriptor, as it gets a real archive), and a private
// directory for the members a reader writes, emptied before each input and removed when
// the process ends. A failure to set either up aborts: it is no finding of the reader.
// None of this is safe to use from two threads.
#ifndef KORVANE_BENCH_FUZZ_ARCHIVE_INPUT_H_
#define KORVANE_BENCH_FUZZ_ARCHIVE_INPUT_H_

#include <cstddef>
#include <cstdint>
#include <map>
#include <span>
#include <string>

#include "platform/extract/members/member_extractor.h"

namespace korvane {

// The input as the one archive file of the process; valid until the next call.
const ArchiveFile& archiveOf(const std::uint8_t* data, std::size_t size);

// The private directory, emptied.
const std::string& emptyTargetDirectory();

// Name -> size of every entry the private directory holds; a non-regular entry shows
// with size -1.
std::map<std::string, long long> targetDirectoryEntries();

// What a reader that writes members must leave in the private directory, whatever the
// archive: a file for each written request, within the size cap, and nothing else.
void checkWrittenMembers(std::span<const MemberRequest> requests);

}  // namespace korvane

#endif  // KORVANE_BENCH_FUZZ_ARCHIVE_INPUT_H_
