// The listing store of the tests of the phases: the listing and the new entries are
// files of a MemoryFileSystem, and the entries go where listingWithEntries puts them,
// the one rule the host's rebuild follows too. A test can make one operation on one
// listing fail with a message of its choosing (failOn).
#ifndef KORVANE_TESTS_SUPPORT_MEMORY_LISTING_STORE_H_
#define KORVANE_TESTS_SUPPORT_MEMORY_LISTING_STORE_H_

#include <map>
#include <string>
#include <utility>

#include "platform/listing_store.h"
#include "platform/vocabulary/listing_text.h"
#include "support/memory_file_system.h"

namespace korvane {

enum class ListingOperation { kCheckWritable, kAppendEntries };

class MemoryListingStore : public ListingStore {
 public:
  // `files` must outlive this object.
  explicit MemoryListingStore(MemoryFileSystem& files) : files_(files) {}

  // From now on `operation` on `listingPath` fails with `message`, the whole message
  // the Status carries; the listing is left as it is.
  void failOn(ListingOperation operation, const std::string& listingPath,
              std::string message) {
    failures_[{operation, listingPath}] = std::move(message);
  }

  // A listing that is no file of the file system cannot be written.
  Status checkWritable(const std::string& listingPath) override {
    if (const std::string* f = failureOf(ListingOperation::kCheckWritable, listingPath)) {
      return Status::Failure(*f);
    }
    if (!files_.files.contains(listingPath)) {
      return Status::Failure("writing " + listingPath + ": not found");
    }
    return Status::Ok();
  }
  Status appendEntries(const std::string& listingPath,
                       const std::string& entriesPath) override {
    if (const std::string* f = failureOf(ListingOperation::kAppendEntries, listingPath)) {
      return Status::Failure(*f);
    }
    auto listing = files_.files.find(listingPath);
    auto entries = files_.files.find(entriesPath);
    if (listing == files_.files.end() || entries == files_.files.end()) {
      return Status::Failure("adding the new entries to " + listingPath + ": not found");
    }
    listing->second = listingWithEntries(listing->second, entries->second);
    return Status::Ok();
  }

 private:
  const std::string* failureOf(ListingOperation operation,
                               const std::string& listingPath) const {
    auto it = failures_.find({operation, listingPath});
    return it == failures_.end() ? nullptr : &it->second;
  }

  MemoryFileSystem& files_;
  std::map<std::pair<ListingOperation, std::string>, std::string> failures_;
};

}  // namespace korvane

#endif  // KORVANE_TESTS_SUPPORT_MEMORY_LISTING_STORE_H_
