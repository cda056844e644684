// What the fuzz targets of the archive readers share: the input as an archive file (a
// memory file the reader gets by descriptor, as it gets a real archive), and a private
// directory for the members a reader writes, emptied before each input and removed when
// the process ends. A failure to set either up aborts: it is no finding of the reader.
// None of this is safe to use from two threads.
#ifndef KORVANE_BENCH_FUZZ_ARCHIVE_INPUT_H_
#define KORVANE_BENCH_FUZZ_ARCHIVE_INPUT_H_

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "platform/extract/members/member_extractor.h"

namespace korvane {

// The input as the one archive file of the process; valid until the next call.
const ArchiveFile& archiveOf(const std::uint8_t* data, std::size_t size);

// Has `reader` write what `requests` ask of `archive` into the private directory,
// emptied first, and checks that it leaves there a file for each written request,
// within the size cap, and nothing else, whatever the archive. Returns the directory.
const std::string& extractChecked(MemberExtractor& reader, const ArchiveFile& archive,
                                  std::span<MemberRequest> requests);

}  // namespace korvane

#endif  // KORVANE_BENCH_FUZZ_ARCHIVE_INPUT_H_
