// The LZH header reader: an input is the archive. The members it lists are numbered
// from 0 in order, with '/' for every folder separator, and a link's name never keeps
// the target LHa for UNIX stores after it.
#include <sys/stat.h>

#include <cstdint>
#include <vector>

#include "archive_input.h"
#include "fuzz_check.h"
#include "platform/extract/formats/lzh_header_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace korvane;
  const ArchiveFile& archive = archiveOf(data, size);
  LzhHeaderReader reader(archive);
  std::size_t count = 0;
  for (LzhMember member; reader.next(&member); ++count) {
    // Every header takes at least the 22 bytes of its fixed part, so that the walk ends.
    FUZZ_CHECK((count + 1) * 22 <= size);
    FUZZ_CHECK(member.name.find_first_of("\\\xff") == std::string::npos);
    if (member.unixFileType() == S_IFLNK) {
      FUZZ_CHECK(member.name.find('|') == std::string::npos);
    }
  }
  std::vector<ListedMember> members;
  FUZZ_CHECK(listLzhMembers(archive, &members).ok() == reader.failure().ok());
  FUZZ_CHECK(members.size() == count);
  for (std::size_t i = 0; i < members.size(); ++i) FUZZ_CHECK(members[i].number == i);
  return 0;
}
