// ListedMember is one member of an archive as a list of its members shows it: the name
// to ask for it by, the number it is counted by, whether it is a plain file and
// whether it is encrypted. The in-process ARJ reader and the tools' lists both give it.
#ifndef KORVANE_PLATFORM_EXTRACT_MEMBERS_LISTED_MEMBER_H_
#define KORVANE_PLATFORM_EXTRACT_MEMBERS_LISTED_MEMBER_H_

#include <cstddef>
#include <string>

namespace korvane {

struct ListedMember {
  std::string name;
  std::size_t number = 0;  // as the tool counts: lsar from 0, arj from 1, else position
  bool regular = true;     // false when the list shows a directory, link or device
  bool encrypted = false;
};

}  // namespace korvane

#endif  // KORVANE_PLATFORM_EXTRACT_MEMBERS_LISTED_MEMBER_H_
