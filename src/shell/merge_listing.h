// The finish of a run: the backup of the listing and the merge of the new entries into
// it, only when entries were added. The merge never ends with the listing missing: when
// a step cannot be checked as done, the run stops with the listing (or its restored
// backup) in place and a Status saying why.
#ifndef KORVANE_SHELL_MERGE_LISTING_H_
#define KORVANE_SHELL_MERGE_LISTING_H_

#include "platform/base/status.h"

namespace korvane {

struct RunContext;

// Closes the channels, then merges when entries were added, or says nothing needed
// changing. A dry run only says how many entries it would have added.
Status finishScan(RunContext& context);
Status mergeListing(RunContext& context);
// A run stopped between removing the listing and rebuilding it (a kill, a power cut)
// leaves the backup and the scratch output and no listing: the backup is put back as
// the listing before anything else is done. Fails only when that copy fails.
Status recoverInterruptedMerge(RunContext& context);
// Whether the listing is missing and its backup and scratch output are there: what an
// interrupted merge leaves for recoverInterruptedMerge.
bool recoveryPending(RunContext& context);

// Removes the marker beside the backup when it stands for no lost listing: this
// listing is there, and the listing it names (if any) too. A merge stopped once the
// listing was whole, or before it wrote the marker, left it.
Status removeStaleMarker(RunContext& context);

}  // namespace korvane

#endif  // KORVANE_SHELL_MERGE_LISTING_H_
