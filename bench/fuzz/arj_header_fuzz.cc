// The ARJ header reader: an input is the archive, read as it is and with its header
// CRCs made right. The members it lists are numbered from 1 in order, each with a name
// without a NUL, and the data of each lies inside the file.
#include <cstdint>
#include <vector>

#include "archive_input.h"
#include "arj_input.h"
#include "fuzz_check.h"
#include "platform/extract/formats/arj_header_reader.h"

namespace korvane {
namespace {

void checkMembers(const std::vector<unsigned char>& bytes) {
  const ArchiveFile& archive = archiveOf(bytes.data(), bytes.size());
  std::vector<ArjMember> members;
  const bool read = readArjMembers(archive, &members).ok();
  for (std::size_t i = 0; i < members.size(); ++i) {
    const ArjMember& member = members[i];
    FUZZ_CHECK(member.listed.number == i + 1);
    FUZZ_CHECK(!member.listed.name.empty());
    FUZZ_CHECK(member.listed.name.find('\0') == std::string::npos);
    FUZZ_CHECK(member.dataOffset >= 0 && member.dataOffset <= archive.size);
    FUZZ_CHECK(archive.size - member.dataOffset >= member.packedSize);
  }
  std::vector<ListedMember> listed;
  FUZZ_CHECK(listArjMembers(archive, &listed).ok() == read);
  if (read) FUZZ_CHECK(listed.size() == members.size());
}

}  // namespace
}  // namespace korvane

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace korvane;
  const std::vector<unsigned char> bytes(data, data + size);
  checkMembers(bytes);
  checkMembers(withArjHeaderCrcsMadeRight(bytes));
  return 0;
}
