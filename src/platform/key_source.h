// KeySource is the keyboard as the program sees it: a poll that never waits and takes
// at most one key per call. A keyboard that fails or has ended has no key waiting.
#ifndef KORVANE_PLATFORM_KEY_SOURCE_H_
#define KORVANE_PLATFORM_KEY_SOURCE_H_

#include <cstddef>

namespace korvane {

class KeySource {
 public:
  virtual ~KeySource() = default;
  // 0 when no key is waiting or for an extended key (function, cursor, Alt+key);
  // otherwise the character code of the key read (27 for ESC).
  virtual int pollKey() = 0;
  // `polls` polls in a row, as that many calls of pollKey would make them, stopping
  // after the first that takes an ESC: 27 when one did, else 0. Each poll takes at most
  // one key, so keys typed ahead are used up as by the single polls.
  virtual int pollKeys(std::size_t polls) {
    for (; polls > 0; --polls) {
      if (pollKey() == kEscapeKey) return kEscapeKey;
    }
    return 0;
  }

  static constexpr int kEscapeKey = 27;
};

}  // namespace korvane

#endif  // KORVANE_PLATFORM_KEY_SOURCE_H_
