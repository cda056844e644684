// The main loop's pass at loopHead: poll the keyboard, test FILELIST.TMP for its end,
// read one line, parse it, and hand an archive the listing does not name yet to the
// extraction and the description import. The archives of the next lines are announced
// to the command interpreter ahead of their turn. Failures outside the guards come back
// as a Status.
#ifndef KORVANE_RUN_MAIN_LOOP_H_
#define KORVANE_RUN_MAIN_LOOP_H_

#include "platform/base/status.h"

namespace korvane {

struct RunContext;

enum class PassOutcome { kNextPass, kAtEnd, kEscPressed };

// One pass of the main loop.
Status runLoopPass(RunContext& context, PassOutcome* outcome);

}  // namespace korvane

#endif  // KORVANE_RUN_MAIN_LOOP_H_
