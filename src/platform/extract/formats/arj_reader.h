// ArjReader takes members out of an ARJ archive inside the process. It reads the
// headers (see arj_header_reader.h), picks the member for each wanted name among the
// regular ones, and writes it when it is stored or packed with methods 1 to 3, which
// liblhasa's -lh7- decoder reads, and its CRC-32 matches. What it leaves to arj after
// it stays open with the member's stored name: a member packed with method 4, a
// garbled (encrypted) one, one that does not decode or check, and every member of an
// archive whose headers it does not take (damaged, a self-extracting stub, volumes,
// chapters). A wanted name the archive holds no regular member of is settled. The
// first failure is the one returned.
#ifndef KORVANE_PLATFORM_EXTRACT_FORMATS_ARJ_READER_H_
#define KORVANE_PLATFORM_EXTRACT_FORMATS_ARJ_READER_H_

#include <span>
#include <string>
#include <vector>

#include "platform/extract/formats/arj_header_reader.h"
#include "platform/extract/members/member_extractor.h"

namespace korvane {

class ArjReader : public MemberExtractor {
 public:
  Status extract(const ArchiveFile& archive, std::span<MemberRequest> requests,
                 TargetDirectory& target) override;

 private:
  std::vector<ArjMember> members_;  // of the last archive; kept for its capacity
  std::string data_;                // one unpacked member, likewise
};

}  // namespace korvane

#endif  // KORVANE_PLATFORM_EXTRACT_FORMATS_ARJ_READER_H_
