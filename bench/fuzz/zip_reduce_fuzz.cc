// The ZIP Reduce reader: an input is the archive, asked for FILE_ID.DIZ and DESC.SDI
// under those stored names, as a reader before it would have named them.
#include <cstdint>

#include "archive_input.h"
#include "platform/extract/formats/zip_reduce_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace korvane;
  const ArchiveFile& archive = archiveOf(data, size);
  MemberRequest requests[] = {{"FILE_ID.DIZ", "FILE_ID.DIZ"}, {"DESC.SDI", "DESC.SDI"}};
  ZipReduceReader reader;
  extractChecked(reader, archive, requests);
  return 0;
}
