/*
 * Turns a reader's kind into a call on the reader object held for it and passes the requests
 * through untouched, so their states change only inside that reader.
 */
#include "platform/extract/in_process_readers.h"

namespace korvane {

// Works by exclusion: a kind added to the enum counts as read in process at once, so it needs a
// case in extract() too.
bool InProcessReaders::reads(ExtractorKind kind) {
  return kind != ExtractorKind::kNone && kind != ExtractorKind::kTool;
}

Status InProcessReaders::extract(ExtractorKind kind, const ArchiveFile& archive,
                                 std::span<MemberRequest> requests,
                                 TargetDirectory& target) {
  switch (kind) {
    case ExtractorKind::kLibarchiveZip:
      return zipReader_.extract(archive, requests, target);
    case ExtractorKind::kZipReduceReader:
      return reduceReader_.extract(archive, requests, target);
    case ExtractorKind::kLibarchiveLha:
      return lhaReader_.extract(archive, requests, target);
    case ExtractorKind::kHypReader:
      return hypReader_.extract(archive, requests, target);
    case ExtractorKind::kArjReader:
      return arjReader_.extract(archive, requests, target);
    case ExtractorKind::kZooReader:
      return zooReader_.extract(archive, requests, target);
    case ExtractorKind::kArcReader:
      return arcReader_.extract(archive, requests, target);
    // Listed by name instead of under a default, so that a compiler warning about unhandled enum
    // values can still point out a forgotten kind.
    case ExtractorKind::kNone:
    case ExtractorKind::kTool:
      break;
  }
  return Status::Failure("not a reader inside the process");
}

}  // namespace korvane
