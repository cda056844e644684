/*
 * Builds a run's context on its platform and closes its file channels together.
 */
#include "run/context/run_context.h"

namespace korvane {

RunContext::RunContext(Platform& platform_)
    : platform(platform_),
      console(platform_.console, platform_.keys),
      report(platform_.report, platform_.options) {}

Status closeAllChannels(RunContext& context) {
  context.channel1.close();
  context.linesAhead.clear();
  // Held until channel 3 is closed too, so a failure here skips nothing.
  Status s = context.channel2.close();
  context.channel3.close();
  return s;
}

}  // namespace korvane
