#include "shell/detect_shell_dialect.h"

#include <string>

#include "platform/command_interpreter.h"
#include "platform/interrupts.h"
#include "platform/vocabulary/scratch_names.h"
#include "run/context/failure_guard.h"
#include "run/context/run_context.h"
#include "shell/command_lines.h"
#include "shell/run_shell.h"

namespace korvane {
namespace {

// Reads the version line (the second) and sets the flags it names.
Status readVersion(RunContext& context) {
  Status s = context.channel1.open(context.platform.files, std::string(kVersionFile));
  if (!s.ok()) return s;
  std::string versionLine;
  s = context.channel1.readTextLine(&versionLine);
  if (s.ok()) s = context.channel1.readTextLine(&versionLine);
  if (!s.ok()) return s;

  if (versionLine.find("Windows 95") != std::string::npos) {
    context.dialect.isWindows95 = true;
    context.console.printLine("Windows 95 Detected...");
    context.console.printLine("");
  }
  if (versionLine.find("4DOS") != std::string::npos) {
    context.dialect.is4Dos = true;
    context.console.printLine("4DOS Detected...");
    context.console.printLine("");
  }
  context.channel1.close();
  return Status::Ok();
}

}  // namespace

Status detectShellDialect(RunContext& context) {
  context.platform.interrupts.noteScratchFile(std::string(kVersionFile));
  Status s = runShell(context, commands::captureVersion());
  if (s.ok()) {
    guarded(context, Guard::kVersion, [&] { return readVersion(context); });
  } else if (s.code() == kLineTimedOut) {
    // What VER wrote before it was stopped is not to be trusted: the version is not
    // known, as when VER.TMP cannot be read.
    reactToFailure(context, Guard::kVersion, s);
  } else {
    return s;
  }
  return runShell(context, commands::removeVersionFile(context.dialect));
}

}  // namespace korvane
