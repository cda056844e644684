// The central directory of a ZIP archive: an input is the archive. Every entry read is
// listed in order, a name lookup finds the first entry of that name, and a data offset
// that is given leaves the member's data inside the file.
#include <cstdint>
#include <vector>

#include "archive_input.h"
#include "fuzz_check.h"
#include "platform/extract/formats/zip_directory.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace korvane;
  const ArchiveFile& archive = archiveOf(data, size);
  ZipDirectory directory;
  const bool read = directory.read(archive).ok();
  std::vector<ListedMember> members;
  FUZZ_CHECK(listZipMembers(archive, &members).ok() == read);
  // A directory that fails to read lists nothing, whatever entries came before.
  FUZZ_CHECK(members.size() == (read ? directory.entries().size() : 0));
  for (std::size_t i = 0; i < members.size(); ++i) {
    const ZipEntry& entry = directory.entries()[i];
    FUZZ_CHECK(members[i].number == i && members[i].name == entry.name);
    FUZZ_CHECK(members[i].regular == entry.regular());
    const ZipEntry* first = directory.find(entry.name);
    FUZZ_CHECK(first != nullptr && first <= &entry && first->name == entry.name);
    off_t offset = 0;
    if (zipDataOffset(archive, entry, &offset).ok()) {
      FUZZ_CHECK(offset >= 0 && offset <= archive.size);
      FUZZ_CHECK(archive.size - offset >= static_cast<off_t>(entry.compressedSize));
    }
  }
  return 0;
}
