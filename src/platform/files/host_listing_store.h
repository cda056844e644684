// HostListingStore is the ListingStore of a Linux host: the listing's DOS path goes
// through the DosPathResolver it is given, and the entries are added by the rebuild of
// listing_rebuild.h, which writes the new listing beside the old one and renames it
// over it.
#ifndef KORVANE_PLATFORM_FILES_HOST_LISTING_STORE_H_
#define KORVANE_PLATFORM_FILES_HOST_LISTING_STORE_H_

#include <string>
#include <string_view>

#include "platform/base/abandoned_names.h"
#include "platform/base/status.h"
#include "platform/listing_store.h"

namespace korvane {

class DosPathResolver;

class HostListingStore : public ListingStore {
 public:
  // `resolver` must outlive this object; so must `sweep`, when given, which removes what
  // ended runs left beside the listing.
  explicit HostListingStore(DosPathResolver& resolver,
                            AbandonedNameSweep* sweep = nullptr)
      : resolver_(resolver), sweep_(sweep) {}

  Status checkWritable(const std::string& listingPath) override;
  // Through a symbolic link the file it names is replaced, not the link.
  Status appendEntries(const std::string& listingPath,
                       const std::string& entriesPath) override;

 private:
  // Resolves `dosPath`; `*name` becomes how messages name it.
  Status resolve(std::string_view operation, const std::string& dosPath,
                 std::string* host, std::string* name);

  DosPathResolver& resolver_;
  AbandonedNameSweep* sweep_;
};

}  // namespace korvane

#endif  // KORVANE_PLATFORM_FILES_HOST_LISTING_STORE_H_
