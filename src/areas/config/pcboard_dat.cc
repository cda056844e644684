/*
 * Splits the text into lines, checks the opening mark and takes values by their line number. The
 * lines are read in ascending order, and each is known to exist before it is indexed; of the
 * numbered lines only the last may be absent without a failure. The fields are filled along the
 * way, so after a failure the result may hold only some of them.
 */
#include "areas/config/pcboard_dat.h"

#include <vector>

#include "areas/config/config_text.h"

namespace korvane {
namespace {

constexpr std::string_view kIdentification = "*** PCBoard";
// Conferences are numbered in 16 bits.
constexpr std::uint32_t kMostConferences = 65535;

// size is that of the whole file, so the offset in the message is the end of the bytes even when a
// Ctrl-Z ended the lines earlier.
Status missingLine(std::string_view path, std::size_t line, std::string_view what,
                   const std::vector<TextLine>& lines, std::size_t size) {
  std::string ends = lines.empty() ? "it holds no line"
                                   : "it ends after line " + std::to_string(lines.size());
  return Status::Failure(printable(path) + ": line " + std::to_string(line) + " (" +
                         std::string(what) + ") is missing: " + ends + " (byte offset " +
                         std::to_string(size) + ")");
}

Status numberLine(std::string_view path, const std::vector<TextLine>& lines,
                  std::size_t number, std::string_view what, std::uint32_t most,
                  std::uint32_t* value) {
  // The caller has checked that the file has this line; numbers start at 1, indexes at 0.
  const TextLine& line = lines[number - 1];
  std::optional<std::uint32_t> read = wholeNumber(line.text, most);
  if (!read) {
    return Status::Failure(lineLocation(path, number, line.offset) + ": " +
                           std::string(what) + " \"" + printable(line.text) +
                           "\" is not a whole number from 0 to " + std::to_string(most));
  }
  *value = *read;
  return Status::Ok();
}

}  // namespace

Status readPcboardDat(std::string_view bytes, std::string_view path, PcboardDat* dat) {
  std::vector<TextLine> lines = dosLines(bytes);
  // An empty file, or one that starts with Ctrl-Z, has no line, so this is tested before lines[0].
  if (lines.empty() || !lines[0].text.starts_with(kIdentification)) {
    return Status::Failure(
        printable(path) +
        ": line 1 (byte offset 0) does not start with \"*** PCBoard\": "
        "not a PCBOARD.DAT");
  }
  if (lines.size() < kConferenceFileLine) {
    return missingLine(path, kConferenceFileLine, "the conference file", lines,
                       bytes.size());
  }
  const TextLine& conference = lines[kConferenceFileLine - 1];
  dat->conferenceFile = std::string(trimmed(conference.text));
  dat->conferenceFileWhere = lineLocation(path, conference.number, conference.offset);
  if (dat->conferenceFile.empty()) {
    return Status::Failure(dat->conferenceFileWhere +
                           ": the name of the conference file is empty");
  }
  if (lines.size() < kHighestConferenceLine) {
    return missingLine(path, kHighestConferenceLine, "the highest conference", lines,
                       bytes.size());
  }
  // Conferences count from 0, so the highest number accepted is 65534, one below the most there
  // can be.
  Status s = numberLine(path, lines, kHighestConferenceLine, "the highest conference",
                        kMostConferences - 1, &dat->highestConference);
  if (!s.ok()) return s;
  // Cleared first, so that a reused dat does not keep the value of an earlier file.
  dat->maxLines.reset();
  if (lines.size() >= kMaxLinesLine) {
    std::uint32_t most = 0;
    s = numberLine(path, lines, kMaxLinesLine, "the most lines of a description",
                   kMostConferences, &most);
    if (!s.ok()) return s;
    dat->maxLines = most;
  }
  return Status::Ok();
}

}  // namespace korvane
