// NameIndex holds every name that the listing's lines carry, in listing order and with
// duplicates kept, and answers whether a NAME.EXT is among them. A listing may hold
// millions of lines, so the names (at most 13 characters each) are kept end to end in
// one block with a hash table of their positions, not as a string each. Nothing in it
// can fail but the allocation.
#ifndef KORVANE_RUN_CONTEXT_NAME_INDEX_H_
#define KORVANE_RUN_CONTEXT_NAME_INDEX_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace korvane {

class NameIndex {
 public:
  void add(std::string_view name);

  std::size_t nameCount() const;
  // The names in listing order.
  std::vector<std::string> names() const;

  // Whether some name equals `fileName` exactly: same length, same bytes, case counts.
  bool isListed(std::string_view fileName) const;

  // For a listing too large to keep whole, before any name is added: the index then
  // keeps only the names `within` holds (the area's), as marks on `within`'s own table,
  // so that no name is stored twice; a name added that `within` lacks is dropped. Any
  // other name is answered through `elsewhere`, asked once per name.
  using LookUpElsewhere = std::function<bool(std::string_view fileName)>;
  void holdOnly(std::unique_ptr<NameIndex> within, LookUpElsewhere elsewhere);

  // Gives back what the blocks hold beyond their names, once the index is built.
  void shrinkToFit();

 private:
  static constexpr std::uint32_t kMarked = 0x8000'0000u;

  std::string_view nameAt(std::uint32_t index) const {
    std::uint32_t begin = index == 0 ? 0 : ends_[index - 1];
    return std::string_view(text_).substr(begin, ends_[index] - begin);
  }
  // The slot of `name`, whose hash is `hash`, in the table: the one holding it, or
  // the empty one where it would go.
  std::size_t slotOf(std::string_view name, std::size_t hash) const;
  std::size_t filterBitOf(std::size_t hash) const {
    return (hash >> 32) & (8 * slots_.size() - 1);
  }
  // False when no name of that hash is held; true when one may be.
  bool mayBeHeld(std::size_t hash) const {
    if (slots_.empty()) return false;
    std::size_t bit = filterBitOf(hash);
    return (filter_[bit / 64] >> (bit % 64) & 1) != 0;
  }
  void place(std::size_t slot, std::uint32_t held, std::size_t hash);
  void grow();

  std::string text_;                 // every name, one after the other
  std::vector<std::uint32_t> ends_;  // where each name ends in text_, in listing order
  // Open addressing: 0 for an empty slot, else 1 + the index of the first name of
  // that spelling, with kMarked set when the index that holds this one as `within_`
  // was given the name. At most four fifths full: a name not held is mostly told by
  // the filter, so the probes of a fuller table are paid for the names held alone.
  std::vector<std::uint32_t> slots_;
  std::vector<std::uint64_t> filter_;  // eight bits a slot (see mayBeHeld)
  std::size_t distinct_ = 0;
  std::unique_ptr<NameIndex> within_;
  // With `within_`: the names added, in listing order, as indexes into its names.
  std::vector<std::uint32_t> added_;
  LookUpElsewhere elsewhere_;
  mutable std::unordered_map<std::string, bool> answeredElsewhere_;
};

}  // namespace korvane

#endif  // KORVANE_RUN_CONTEXT_NAME_INDEX_H_
