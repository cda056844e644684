// ArcReader takes members out of an ARC or PAK archive inside the process. It walks
// the headers to the end (see arc_header_reader.h), picks the member for each wanted
// name, and writes it when it is stored (methods 1 and 2), packed (3), squeezed (4),
// crunched (8) or squashed (9) and its CRC-16 matches. What it leaves to the tools
// after it stays open with the member's stored name: the first crunch methods (5 to 7),
// PAK's own (10 and 11) and a member that does not decode or check (ARC's passwords
// leave no mark but that); and every member of an archive whose headers it does not
// follow to the end or that holds more than plain members. A wanted name the archive
// holds no member of is settled. The first failure is the one returned.
#ifndef KORVANE_PLATFORM_EXTRACT_FORMATS_ARC_READER_H_
#define KORVANE_PLATFORM_EXTRACT_FORMATS_ARC_READER_H_

#include <span>
#include <string>
#include <vector>

#include "platform/extract/formats/arc_header_reader.h"
#include "platform/extract/members/member_extractor.h"

namespace korvane {

class ArcReader : public MemberExtractor {
 public:
  Status extract(const ArchiveFile& archive, std::span<MemberRequest> requests,
                 TargetDirectory& target) override;

 private:
  // The choice for one open request while the headers go by.
  struct Pending {
    MemberRequest* request = nullptr;
    MemberChoice choice;
    ArcMember member;
  };

  std::vector<Pending> pending_;  // of the last archive; kept for its capacity
  std::string data_;              // one unpacked member, likewise
};

}  // namespace korvane

#endif  // KORVANE_PLATFORM_EXTRACT_FORMATS_ARC_READER_H_
