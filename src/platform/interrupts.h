// Interrupts is the program's say in what an interrupt (Ctrl-C, a hang-up, a kill)
// does: which scratch files it removes, and when it must wait because the listing is
// being rebuilt.
#ifndef KORVANE_PLATFORM_INTERRUPTS_H_
#define KORVANE_PLATFORM_INTERRUPTS_H_

#include <string>

namespace korvane {

class Interrupts {
 public:
  virtual ~Interrupts() = default;
  // An interrupt from now on removes this file, which the run is about to create.
  virtual void noteScratchFile(const std::string& dosPath) = 0;
  // Interrupts wait until releaseInterrupts; then they act.
  virtual void holdInterrupts() = 0;
  virtual void releaseInterrupts() = 0;
};

}  // namespace korvane

#endif  // KORVANE_PLATFORM_INTERRUPTS_H_
