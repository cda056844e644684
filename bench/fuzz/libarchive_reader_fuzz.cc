// The in-process ZIP and LZH reader: libarchive behind the central directory, the
// excerpt of the wanted members it is shown, and the check of stored file types. An
// input is the archive, read by the ZIP reader and then by the LZH one, each asked for
// FILE_ID.DIZ and DESC.SDI. The readers live as long as the process, as they live for
// a whole run, so that what they keep between archives is fuzzed too.
#include <cstdint>

#include "archive_input.h"
#include "fuzz_check.h"
#include "platform/extract/formats/libarchive_reader.h"

namespace korvane {
namespace {

void readAs(LibarchiveReader& reader, const ArchiveFile& archive) {
  MemberRequest requests[] = {{"FILE_ID.DIZ"}, {"DESC.SDI"}};
  extractChecked(reader, archive, requests);
  for (const MemberRequest& request : requests) {
    // A member left for the next extractor is named as the archive stores it.
    if (!request.storedName.empty()) FUZZ_CHECK(request.state == RequestState::kOpen);
  }
}

}  // namespace
}  // namespace korvane

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace korvane;
  static LibarchiveReader zipReader(LibarchiveReader::Format::kZip);
  static LibarchiveReader lhaReader(LibarchiveReader::Format::kLha);
  const ArchiveFile& archive = archiveOf(data, size);
  readAs(zipReader, archive);
  readAs(lhaReader, archive);
  return 0;
}
