// ListingStore keeps the listing that a run brings up to date, by its DOS path: it says
// whether the run may replace the listing, and adds the run's new entries to it in one
// replacement. Where the entries go is the rule of listing_text.h (the listing's text,
// the entries, then its bytes from the first Ctrl-Z on), which every implementation
// applies through that one function. Failures name the listing and the reason; the
// listing is then left as it was.
#ifndef KORVANE_PLATFORM_LISTING_STORE_H_
#define KORVANE_PLATFORM_LISTING_STORE_H_

#include <string>

#include "platform/base/status.h"

namespace korvane {

class ListingStore {
 public:
  virtual ~ListingStore() = default;
  // Whether the run may replace the listing: the file it names can be written, and
  // files can be made in the directory the path names it in (for the backup and the
  // scratch output). Nothing is created or changed to find out; the failure says why.
  virtual Status checkWritable(const std::string& listingPath) = 0;
  // Adds the text of `entriesPath` to the listing in one replacement, never seen half
  // written: the listing's text up to its first Ctrl-Z, the entries, then the
  // listing's bytes from that Ctrl-Z on. The listing keeps its identity (a link to it
  // stays a link), and a line another program adds meanwhile is kept.
  virtual Status appendEntries(const std::string& listingPath,
                               const std::string& entriesPath) = 0;
};

}  // namespace korvane

#endif  // KORVANE_PLATFORM_LISTING_STORE_H_
