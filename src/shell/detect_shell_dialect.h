// detectShellDialect captures the command interpreter's version text in VER.TMP and
// recognises Windows 95 and 4DOS from its second line. When VER.TMP cannot be read the
// version report is printed and the plain forms apply. VER.TMP is removed either way.
#ifndef KORVANE_SHELL_DETECT_SHELL_DIALECT_H_
#define KORVANE_SHELL_DETECT_SHELL_DIALECT_H_

#include "platform/base/status.h"

namespace korvane {

struct RunContext;

// Fails only when a command could not be run.
Status detectShellDialect(RunContext& context);

}  // namespace korvane

#endif  // KORVANE_SHELL_DETECT_SHELL_DIALECT_H_
