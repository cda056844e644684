// The names of the scratch files that the program and the command interpreter share in
// the current directory: the captured version text, the captured directory listing and
// the two description files an archiver writes. The built-in command layer keeps these
// in memory; a COMSPEC interpreter writes them to disk.
#ifndef KORVANE_PLATFORM_VOCABULARY_SCRATCH_NAMES_H_
#define KORVANE_PLATFORM_VOCABULARY_SCRATCH_NAMES_H_

#include <string_view>

namespace korvane {

inline constexpr std::string_view kVersionFile = "VER.TMP";
inline constexpr std::string_view kFileListFile = "FILELIST.TMP";
inline constexpr std::string_view kFileIdDiz = "FILE_ID.DIZ";
inline constexpr std::string_view kDescSdi = "DESC.SDI";

// Every scratch name of the current directory, in no particular order.
inline constexpr std::string_view kScratchNames[] = {kFileIdDiz, kDescSdi, kVersionFile,
                                                     kFileListFile};

}  // namespace korvane

#endif  // KORVANE_PLATFORM_VOCABULARY_SCRATCH_NAMES_H_
