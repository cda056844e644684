/*
 * Holds one callback in an atomic pointer, which the release loads once, then tests and calls.
 */
#include "platform/base/held_console_text.h"

#include <atomic>

namespace korvane {
namespace {

std::atomic<HeldConsoleTextRelease> gRelease{nullptr};

}  // namespace

void setHeldConsoleTextRelease(HeldConsoleTextRelease release) {
  gRelease.store(release);
}

void releaseHeldConsoleText() {
  if (HeldConsoleTextRelease release = gRelease.load()) release();
}

}  // namespace korvane
