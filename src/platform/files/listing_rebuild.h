// The listing rebuilt with the run's new entries in one replacement, so that at every
// moment the listing on disk is the old one or the whole new one: the new listing is
// the old text up to its first Ctrl-Z, the entries, then the old listing's bytes from
// that Ctrl-Z on. It is written beside the listing, put on disk and renamed over it,
// and keeps the listing's permission bits, owner and extended attributes. When the
// listing changes while the new one is written (another program appends to it), the
// new one is written again from the listing as it is then. Failures name the listing
// and the system's reason; the listing is then left as it was.
#ifndef KORVANE_PLATFORM_FILES_LISTING_REBUILD_H_
#define KORVANE_PLATFORM_FILES_LISTING_REBUILD_H_

#include <functional>
#include <string>

#include "platform/base/abandoned_names.h"
#include "platform/base/status.h"

namespace korvane {

class DosPathResolver;

// How often the listing may change under the rebuild before it gives up.
inline constexpr int kRebuildAttempts = 5;

// `listingHost` is the file itself (a link to it already followed), `name` how
// messages name it; `entriesHost` is the scratch output with the new entries. `sweep`,
// when given, removes what ended runs left beside the listing.
// `written`, for tests, runs each time a new listing is written, just before the
// listing is looked at again; `checked` once the listing was found unchanged, just
// before the rename.
//
// A line another program appends after that last look and before the rename goes to
// the old file, which the rebuild still holds open: after the rename it looks at that
// file once more and adds what was appended to the new listing in one O_APPEND write.
// What a writer appends through a descriptor it opened before the rename, after that
// look, still goes to the old file.
Status rebuildListingWithEntries(const std::string& listingHost, const std::string& name,
                                 const std::string& entriesHost,
                                 DosPathResolver& resolver, AbandonedNameSweep* sweep,
                                 const std::function<void()>& written = {},
                                 const std::function<void()>& checked = {});

}  // namespace korvane

#endif  // KORVANE_PLATFORM_FILES_LISTING_REBUILD_H_
