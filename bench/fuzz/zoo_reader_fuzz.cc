// The in-process ZOO reader (the directory chain, then stored and -lh5- members through
// liblhasa): an input is the archive, asked for FILE_ID.DIZ and DESC.SDI. The entries
// of the chain are members whose data lies inside the file. The reader lives as long
// as the process, as it lives for a run.
#include <cstdint>
#include <vector>

#include "archive_input.h"
#include "fuzz_check.h"
#include "platform/extract/formats/zoo_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace korvane;
  static ZooReader reader;
  const ArchiveFile& archive = archiveOf(data, size);
  std::vector<ZooEntry> entries;
  readZooDirectory(archive, &entries)
      .dropBecause(
          "a hostile archive may well fail; the entries read before are checked");
  for (const ZooEntry& entry : entries) {
    FUZZ_CHECK(entry.dataOffset >= 0 && entry.dataOffset <= archive.size);
    FUZZ_CHECK(archive.size - entry.dataOffset >= entry.packedSize);
  }
  MemberRequest requests[] = {{"FILE_ID.DIZ"}, {"DESC.SDI"}};
  extractChecked(reader, archive, requests);
  return 0;
}
