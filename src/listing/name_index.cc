/*
 * Each name is copied into the set for lookups, then moved into the ordered vector.
 */
#include "listing/name_index.h"

#include <utility>

namespace korvane {

void NameIndex::add(std::string name) {
  distinct_.insert(name);
  names_.push_back(std::move(name));
}

bool NameIndex::isListed(std::string_view fileName) const {
  return distinct_.find(fileName) != distinct_.end();
}

}  // namespace korvane
