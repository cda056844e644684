// The in-process ARC and PAK reader (the headers to the end marker, then stored,
// packed, squeezed, crunched and squashed members): an input is the archive, asked for
// FILE_ID.DIZ and DESC.SDI. Every member the headers give has its data inside the file.
// The reader lives as long as the process, as it lives for a run.
#include <cstdint>

#include "archive_input.h"
#include "fuzz_check.h"
#include "platform/extract/formats/arc_header_reader.h"
#include "platform/extract/formats/arc_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace korvane;
  static ArcReader reader;
  const ArchiveFile& archive = archiveOf(data, size);
  readArcMembers(
      archive,
      [&archive](const ArcMember& member) {
        FUZZ_CHECK(!member.name.empty());
        FUZZ_CHECK(member.method >= kFirstArcMethod && member.method <= kLastArcMethod);
        FUZZ_CHECK(member.dataOffset > 0 && member.dataOffset <= archive.size);
        FUZZ_CHECK(archive.size - member.dataOffset >= member.packedSize);
      })
      .dropBecause(
          "a hostile archive may well fail; the members listed before are checked");
  MemberRequest requests[] = {{"FILE_ID.DIZ"}, {"DESC.SDI"}};
  extractChecked(reader, archive, requests);
  return 0;
}
