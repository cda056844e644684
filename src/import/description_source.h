// DescriptionSource says which description file serves the current archive.
#ifndef KORVANE_IMPORT_DESCRIPTION_SOURCE_H_
#define KORVANE_IMPORT_DESCRIPTION_SOURCE_H_

namespace korvane {

enum class DescriptionSource { kNone, kFileIdDiz, kDescSdi };

}  // namespace korvane

#endif  // KORVANE_IMPORT_DESCRIPTION_SOURCE_H_
