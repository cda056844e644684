// KeySource is the keyboard as the program sees it: a poll that never waits and takes
// at most one key per call. A keyboard that fails or has ended has no key waiting.
#ifndef KORVANE_PLATFORM_KEY_SOURCE_H_
#define KORVANE_PLATFORM_KEY_SOURCE_H_

namespace korvane {

class KeySource {
 public:
  virtual ~KeySource() = default;
  // 0 when no key is waiting or for an extended key (function, cursor, Alt+key);
  // otherwise the character code of the key read (27 for ESC).
  virtual int pollKey() = 0;
};

}  // namespace korvane

#endif  // KORVANE_PLATFORM_KEY_SOURCE_H_
