// The HYP reader: an input is the archive, asked for FILE_ID.DIZ and DESC.SDI. Only
// stored members are written, so what is written stands in the archive as it is.
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "archive_input.h"
#include "fuzz_check.h"
#include "platform/extract/formats/hyp_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace korvane;
  const ArchiveFile& archive = archiveOf(data, size);
  MemberRequest requests[] = {{"FILE_ID.DIZ"}, {"DESC.SDI"}};
  HypReader reader;
  const std::string& directory = extractChecked(reader, archive, requests);
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  for (const MemberRequest& request : requests) {
    // Only a compressed member that the reader chose is named for the tools after it.
    if (!request.storedName.empty()) FUZZ_CHECK(request.state == RequestState::kOpen);
    if (request.state != RequestState::kWritten) continue;
    std::ifstream in(directory + "/" + request.wantedName, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)),
                            std::istreambuf_iterator<char>());
    FUZZ_CHECK(input.find(bytes) != std::string_view::npos);
  }
  return 0;
}
