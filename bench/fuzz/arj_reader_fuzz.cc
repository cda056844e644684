// The in-process ARJ reader (headers, then stored members and methods 1 to 3 through
// liblhasa): an input is the archive, read as it is and with its header CRCs made
// right, asked for FILE_ID.DIZ and DESC.SDI. The reader lives as long as the process,
// as it lives for a run.
#include <cstdint>
#include <vector>

#include "archive_input.h"
#include "arj_input.h"
#include "platform/extract/formats/arj_reader.h"

namespace korvane {
namespace {

void extractFrom(ArjReader& reader, const std::vector<unsigned char>& bytes) {
  const ArchiveFile& archive = archiveOf(bytes.data(), bytes.size());
  MemberRequest requests[] = {{"FILE_ID.DIZ"}, {"DESC.SDI"}};
  extractChecked(reader, archive, requests);
}

}  // namespace
}  // namespace korvane

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace korvane;
  static ArjReader reader;
  const std::vector<unsigned char> bytes(data, data + size);
  extractFrom(reader, bytes);
  extractFrom(reader, withArjHeaderCrcsMadeRight(bytes));
  return 0;
}
