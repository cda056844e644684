// The few lines of PCBOARD.DAT, the system's main configuration, that say where the
// file areas are: line 31, the base name of the conference file; line 108, the highest
// conference number; line 198, the most lines an upload description may have (files
// of PCBoard 14.0 to 14.2 end at line 150 and have none). A file that does not start as
// PCBOARD.DAT does, or lacks line 31 or 108, cannot be used: the failure names the file
// and the line.
#ifndef KORVANE_AREAS_CONFIG_PCBOARD_DAT_H_
#define KORVANE_AREAS_CONFIG_PCBOARD_DAT_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/base/status.h"

namespace korvane {

struct PcboardDat {
  std::string conferenceFile;       // as written, e.g. C:\PCB\CNAMES
  std::string conferenceFileWhere;  // its line, for messages
  std::uint32_t highestConference = 0;
  std::optional<std::uint32_t> maxLines;  // none when the file has no line 198
};

inline constexpr std::size_t kConferenceFileLine = 31;
inline constexpr std::size_t kHighestConferenceLine = 108;
inline constexpr std::size_t kMaxLinesLine = 198;

// Reads the text of PCBOARD.DAT, `path` naming it in messages.
Status readPcboardDat(std::string_view bytes, std::string_view path, PcboardDat* dat);

}  // namespace korvane

#endif  // KORVANE_AREAS_CONFIG_PCBOARD_DAT_H_
