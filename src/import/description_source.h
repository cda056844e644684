// DescriptionSource says which description file serves the current archive.
#ifndef KORVANE_IMPORT_DESCRIPTION_SOURCE_H_
#define KORVANE_IMPORT_DESCRIPTION_SOURCE_H_

namespace korvane {

enum class DescriptionSource { kNone, kFileIdDiz, kDescSdi };

inline constexpr const char* kFileIdDiz = "FILE_ID.DIZ";
inline constexpr const char* kDescSdi = "DESC.SDI";

}  // namespace korvane

#endif  // KORVANE_IMPORT_DESCRIPTION_SOURCE_H_
