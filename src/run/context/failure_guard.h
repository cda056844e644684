// Failure guards: a guard is in force over the few steps it is given and no longer.
// When one of them fails, the guard's reaction (a report, or nothing) takes the place
// of the fatal error that the failure would otherwise be, and the caller continues
// where the guard says. Failures outside every guard end the run.
#ifndef KORVANE_RUN_CONTEXT_FAILURE_GUARD_H_
#define KORVANE_RUN_CONTEXT_FAILURE_GUARD_H_

#include "platform/base/status.h"

namespace korvane {

struct RunContext;

enum class Guard {
  kVersion,       // opening and reading VER.TMP
  kListing,       // opening the listing
  kFileList,      // opening FILELIST.TMP
  kTempFile,      // opening the scratch output
  kFileIdProbe,   // opening FILE_ID.DIZ
  kDescSdiProbe,  // opening DESC.SDI
};

// Carries out the reaction of `guard` to `failure` of its steps.
void reactToFailure(RunContext& context, Guard guard, const Status& failure);

// Runs `steps` (a callable returning Status) under `guard`. True when they all worked;
// false when one failed and the guard has reacted.
template <typename Steps>
bool guarded(RunContext& context, Guard guard, Steps&& steps) {
  Status s = steps();
  if (s.ok()) return true;
  reactToFailure(context, guard, s);
  return false;
}

}  // namespace korvane

#endif  // KORVANE_RUN_CONTEXT_FAILURE_GUARD_H_
