// NameIndex holds every name that the listing's lines carry, in listing order and with
// duplicates kept, and answers whether a NAME.EXT is among them. It owns copies of the
// names; nothing in it can fail.
#ifndef KORVANE_LISTING_NAME_INDEX_H_
#define KORVANE_LISTING_NAME_INDEX_H_

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace korvane {

class NameIndex {
 public:
  void add(std::string name);

  std::size_t nameCount() const { return names_.size(); }
  const std::vector<std::string>& names() const { return names_; }

  // Whether some name equals `fileName` exactly: same length, same bytes, case counts.
  bool isListed(std::string_view fileName) const;

 private:
  // Lets the set be searched with a string_view, without building a string per lookup.
  struct NameHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view name) const {
      return std::hash<std::string_view>()(name);
    }
  };

  std::vector<std::string> names_;
  // The distinct names of names_, so that a lookup does not depend on the listing's size.
  std::unordered_set<std::string, NameHash, std::equal_to<>> distinct_;
};

}  // namespace korvane

#endif  // KORVANE_LISTING_NAME_INDEX_H_
