// The listing stores: the host's, and the one in memory that the tests of the phases
// run on. Both are held to the same cases here, so that the fake cannot come to put
// the entries anywhere else than the rebuild does.
#include "platform/files/host_listing_store.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <type_traits>

#include "platform/files/dos_path_resolver.h"
#include "support/memory_listing_store.h"
#include "support/temp_directory.h"

namespace korvane {
namespace {

// These DOS paths name the files that the fixtures write as plain DIR20 and DIR20.TMP, so the two
// spellings must change together.
const std::string kListing = "C:\\DIR20";
const std::string kEntries = "C:\\DIR20.TMP";

// Drive C is a scratch directory.
class HostStore {
 public:
  ListingStore& store() { return store_; }
  void write(const std::string& name, const std::string& bytes) {
    dir_.write(name, bytes);
  }
  void makeDirectory(const std::string& name) { dir_.folder(name); }
  std::string read(const std::string& name) { return dir_.read(name); }

 private:
  // The members depend on each other in this order: the lambda reads dir_ through this, and store_
  // is built from resolver_. With dir_ declared last, it would be destroyed while the others still
  // refer to it.
  TempDirectory dir_;
  DosPathResolver resolver_{[this](const char* variable) -> const char* {
    return std::string_view(variable) == "KORVANE_DRIVE_C" ? dir_.path().c_str()
                                                           : nullptr;
  }};
  HostListingStore store_{resolver_};
};

// The files are those of a MemoryFileSystem, by their DOS paths.
class MemoryStore {
 public:
  ListingStore& store() { return store_; }
  void write(const std::string& name, const std::string& bytes) {
    files_.files["C:\\" + name] = bytes;
  }
  void makeDirectory(const std::string& name) {
    files_.directories.insert("C:\\" + name);
  }
  std::string read(const std::string& name) {
    auto it = files_.files.find("C:\\" + name);
    // The marker has to equal what the host fixture's read gives for an absent file, as the shared
    // cases expect it from both stores.
    return it == files_.files.end() ? "<missing>" : it->second;
  }

 private:
  MemoryFileSystem files_;
  MemoryListingStore store_{files_};
};

template <typename Store>
class ListingStoreTest : public ::testing::Test {
 protected:
  Store store_;
};

struct StoreNames {
  // Whatever is not HostStore is called Memory, so a third store would need a branch of its own
  // here.
  template <typename Store>
  static std::string GetName(int) {
    return std::is_same_v<Store, HostStore> ? "Host" : "Memory";
  }
};

using Stores = ::testing::Types<HostStore, MemoryStore>;
TYPED_TEST_SUITE(ListingStoreTest, Stores, StoreNames);

TYPED_TEST(ListingStoreTest, EntriesGoWhereTheTextEndsAndTheRestIsKept) {
  // In "several" the entries land before the first of three Ctrl-Z bytes, and the other two stay
  // as part of the tail. A hex escape runs on over hex digits, so text right after \x1a must not
  // begin with 0-9 or A-F unless the literal is split.
  const struct {
    const char* what;
    std::string listing;
    std::string rebuilt;
  } cases[] = {
      {"no Ctrl-Z", "A.ZIP  1\r\n", "A.ZIP  1\r\nNEW\r\n"},
      {"empty", "", "NEW\r\n"},
      {"Ctrl-Z at the start", "\x1aREST", "NEW\r\n\x1aREST"},
      {"Ctrl-Z in the middle", "A\r\n\x1aREST\r\n", "A\r\nNEW\r\n\x1aREST\r\n"},
      {"Ctrl-Z at the end", "A.ZIP  1\r\n\x1a", "A.ZIP  1\r\nNEW\r\n\x1a"},
      {"several", "A\r\n\x1aTAIL\x1a\x1aMORE", "A\r\nNEW\r\n\x1aTAIL\x1a\x1aMORE"},
  };
  for (const auto& c : cases) {
    this->store_.write("DIR20", c.listing);
    this->store_.write("DIR20.TMP", "NEW\r\n");
    Status s = this->store_.store().appendEntries(kListing, kEntries);
    ASSERT_TRUE(s.ok()) << c.what << ": " << s.message();
    EXPECT_EQ(this->store_.read("DIR20"), c.rebuilt) << c.what;
    EXPECT_EQ(this->store_.read("DIR20.TMP"), "NEW\r\n") << c.what;
  }
}

// Each half takes away one input: first the listing, which must not be created from the entries,
// then the entries, where the existing listing must keep its bytes.
TYPED_TEST(ListingStoreTest, WithoutTheListingOrTheEntriesNothingIsWritten) {
  this->store_.write("DIR20.TMP", "NEW\r\n");
  EXPECT_FALSE(this->store_.store().appendEntries(kListing, kEntries).ok());
  EXPECT_EQ(this->store_.read("DIR20"), "<missing>");

  this->store_.write("DIR20", "A\r\n");
  EXPECT_FALSE(this->store_.store().appendEntries(kListing, "C:\\GONE.TMP").ok());
  EXPECT_EQ(this->store_.read("DIR20"), "A\r\n");
}

// The listing's path is refused while absent and accepted once written, so the answer has to come
// from what is there and not from the form of the path.
TYPED_TEST(ListingStoreTest, OnlyAnExistingFileCanBeWritten) {
  ListingStore& store = this->store_.store();
  EXPECT_FALSE(store.checkWritable(kListing).ok());
  this->store_.makeDirectory("AREA");
  EXPECT_FALSE(store.checkWritable("C:\\AREA").ok());
  this->store_.write("DIR20", "A\r\n");
  Status s = store.checkWritable(kListing);
  EXPECT_TRUE(s.ok()) << s.message();
  // Nothing was made or changed to find out.
  EXPECT_EQ(this->store_.read("DIR20"), "A\r\n");
  EXPECT_EQ(this->store_.read("DIR20.TMP"), "<missing>");
}

}  // namespace
}  // namespace korvane
