// checkCommandLengths composes the longest command lines this run can give the command
// interpreter and fails, naming the path to blame, when one would be refused as too
// long. Run before any work is done, it keeps a run from stopping halfway.
#ifndef KORVANE_SHELL_CHECK_COMMAND_LENGTHS_H_
#define KORVANE_SHELL_CHECK_COMMAND_LENGTHS_H_

#include "platform/base/status.h"

namespace korvane {

struct RunContext;

Status checkCommandLengths(const RunContext& context);

}  // namespace korvane

#endif  // KORVANE_SHELL_CHECK_COMMAND_LENGTHS_H_
