// RunContext is the one record of a run: the settings taken from the command line, the
// detected shell dialect, the names the listing already carries, the count of new
// entries, the three file channels, and the console and platform every phase uses.
#ifndef KORVANE_RUN_CONTEXT_RUN_CONTEXT_H_
#define KORVANE_RUN_CONTEXT_RUN_CONTEXT_H_

#include <cstdint>
#include <deque>
#include <string>

#include "platform/base/status.h"
#include "platform/platform.h"
#include "run/context/channels.h"
#include "run/context/console.h"
#include "run/context/directory_lines.h"
#include "run/context/file_report.h"
#include "run/context/name_index.h"
#include "run/context/shell_dialect.h"

namespace korvane {

inline constexpr int defaultMaxLines = 24;

struct RunContext {
  explicit RunContext(Platform& platform);

  Platform& platform;
  Console console;

  std::string listingPath;
  std::string backupPath;
  std::string tempPath;
  // Beside the backup while a merge is under way: which listing the backup and the
  // scratch output were made from, for a recovery to put back only its own.
  std::string markerPath;
  std::string diskDir;
  float maxLines = 0;
  bool verbose = false;
  ShellDialect dialect;
  NameIndex nameIndex;
  // A listing larger than this (some hundred thousand lines) is not kept whole: the
  // area's names are taken first, and only the listing's names among them are kept.
  std::uint64_t keepWholeListingUpTo = std::uint64_t{4} << 20;
  // The listing's text is not empty and does not end with a line end, so the first
  // new entry needs a line end in front of it.
  bool listingEndsWithoutLineEnd = false;
  int entriesAdded = 0;
  // The main loop has begun, so the verbose summary line has something to count.
  bool scanned = false;
  // The merge has put the new entries into the listing.
  bool listingChanged = false;
  // The run made its scratch output on disk, and the listing was never removed for
  // its rebuild: a fatal error removes it (once the listing was removed, it may hold
  // the only copy of the new entries, which the reports point to).
  bool scratchOutputOwned = false;
  FileReport report;

  TextInputChannel channel1;
  TextOutputChannel channel2;
  ByteInputChannel channel3;
  // The lines of FILELIST.TMP on channel 1 that the main loop has read ahead of its
  // pass, the next one first.
  std::deque<LineAhead> linesAhead;
};

// Closes channels 1, 2 and 3 in that order, with the lines read ahead on channel 1; a
// closed one is left alone. Fails when the scratch output on channel 2 could not be
// completed.
Status closeAllChannels(RunContext& context);

}  // namespace korvane

#endif  // KORVANE_RUN_CONTEXT_RUN_CONTEXT_H_
