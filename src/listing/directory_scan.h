// The directory capture: DIR captures the disk directory in FILELIST.TMP, which is
// opened on channel 1 for the main loop, and the scratch output is opened beside the
// listing on channel 2. Failures outside the guards come back as a Status.
#ifndef KORVANE_LISTING_DIRECTORY_SCAN_H_
#define KORVANE_LISTING_DIRECTORY_SCAN_H_

#include "platform/base/status.h"

namespace korvane {

struct RunContext;

// `*opened` is false when FILELIST.TMP or the scratch output could not be opened and
// the report is printed.
Status captureDirectory(RunContext& context, bool* opened);

}  // namespace korvane

#endif  // KORVANE_LISTING_DIRECTORY_SCAN_H_
