// Whether a process a test left running has ended: for the tests that check that no
// process outlives what started it.
#ifndef KORVANE_TESTS_SUPPORT_PROCESS_END_H_
#define KORVANE_TESTS_SUPPORT_PROCESS_END_H_

namespace korvane {

// Whether process `pid` has ended (or is only waiting to be reaped) within a second.
bool goneSoon(int pid);

}  // namespace korvane

#endif  // KORVANE_TESTS_SUPPORT_PROCESS_END_H_
