// The clean-up that ends every run past its set-up: the channels are closed and every
// scratch file is removed, through the command interpreter. Only a command that could
// not be run is a failure.
#ifndef KORVANE_SHELL_CLEAN_UP_H_
#define KORVANE_SHELL_CLEAN_UP_H_

#include "platform/base/status.h"

namespace korvane {

struct RunContext;

Status cleanUp(RunContext& context);

}  // namespace korvane

#endif  // KORVANE_SHELL_CLEAN_UP_H_
