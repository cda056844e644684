// buildNameIndex reads the whole listing once and keeps the name of every line that
// carries one. A listing that cannot be opened is reported; a read failure after the
// open comes back as a Status for the fatal error report.
#ifndef KORVANE_LISTING_BUILD_NAME_INDEX_H_
#define KORVANE_LISTING_BUILD_NAME_INDEX_H_

#include "platform/base/status.h"

namespace korvane {

struct RunContext;

// `*opened` is false when the listing could not be opened and its report is printed.
Status buildNameIndex(RunContext& context, bool* opened);

}  // namespace korvane

#endif  // KORVANE_LISTING_BUILD_NAME_INDEX_H_
