// InProcessReaders is one reader of each kind that reads archives inside the process.
// A reader keeps buffers between archives, so every thread that reads archives has a
// set of its own.
#ifndef KORVANE_PLATFORM_EXTRACT_IN_PROCESS_READERS_H_
#define KORVANE_PLATFORM_EXTRACT_IN_PROCESS_READERS_H_

#include <span>

#include "platform/base/status.h"
#include "platform/extract/formats/arc_reader.h"
#include "platform/extract/formats/arj_reader.h"
#include "platform/extract/formats/hyp_reader.h"
#include "platform/extract/formats/libarchive_reader.h"
#include "platform/extract/formats/zip_reduce_reader.h"
#include "platform/extract/formats/zoo_reader.h"
#include "platform/extract/members/member_extractor.h"

namespace korvane {

// What one step of an extractor chain is: a reader inside the process, or an outside
// tool.
enum class ExtractorKind {
  kNone,
  kLibarchiveZip,
  kZipReduceReader,
  kLibarchiveLha,
  kHypReader,
  kArjReader,
  kZooReader,
  kArcReader,
  kTool,
};

class InProcessReaders {
 public:
  // True for the kinds read inside the process.
  static bool reads(ExtractorKind kind);
  // Runs the reader of `kind`, one for which reads() is true.
  Status extract(ExtractorKind kind, const ArchiveFile& archive,
                 std::span<MemberRequest> requests, TargetDirectory& target);

 private:
  LibarchiveReader zipReader_{LibarchiveReader::Format::kZip};
  ZipReduceReader reduceReader_;
  LibarchiveReader lhaReader_{LibarchiveReader::Format::kLha};
  HypReader hypReader_;
  ArjReader arjReader_;
  ZooReader zooReader_;
  ArcReader arcReader_;
};

}  // namespace korvane

#endif  // KORVANE_PLATFORM_EXTRACT_IN_PROCESS_READERS_H_
