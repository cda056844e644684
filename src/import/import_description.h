// importDescription turns the description file open on channel 3 into the archive's
// entry in the scratch output: the file is read whole (at most 1 MiB), cleaned as
// description_text.h says, and its first non-blank line goes on the entry line, each
// further one on a continuation line, at most maxLines in all. The keyboard is polled
// once per byte read; ESC stops the import at once. Read, write and command failures
// come back as a Status.
#ifndef KORVANE_IMPORT_IMPORT_DESCRIPTION_H_
#define KORVANE_IMPORT_IMPORT_DESCRIPTION_H_

#include "import/description_source.h"
#include "platform/base/status.h"

namespace korvane {

struct DirEntry;
struct RunContext;

// `*escPressed` is true when the operator aborted; channel 3 is then still open.
Status importDescription(RunContext& context, const DirEntry& entry,
                         DescriptionSource source, bool* escPressed);

}  // namespace korvane

#endif  // KORVANE_IMPORT_IMPORT_DESCRIPTION_H_
