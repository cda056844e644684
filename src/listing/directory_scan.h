// The directory scan: DIR captures the disk directory in FILELIST.TMP, the scratch
// output is opened beside the listing, and then each pass of the main loop reads one
// line of FILELIST.TMP and hands an archive the listing does not name yet to the
// description import. Failures outside the guards come back as a Status.
#ifndef KORVANE_LISTING_DIRECTORY_SCAN_H_
#define KORVANE_LISTING_DIRECTORY_SCAN_H_

#include "platform/base/status.h"

namespace korvane {

struct RunContext;

// `*opened` is false when FILELIST.TMP or the scratch output could not be opened and
// the report is printed.
Status captureDirectory(RunContext& context, bool* opened);

enum class PassOutcome { kNextPass, kAtEnd, kEscPressed };

// One pass of the main loop.
Status scanNextLine(RunContext& context, PassOutcome* outcome);

}  // namespace korvane

#endif  // KORVANE_LISTING_DIRECTORY_SCAN_H_
