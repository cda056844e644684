// Whether a process a test left running has ended: for the tests that check that no
// process outlives what started it.
#ifndef KORVANE_TESTS_SUPPORT_PROCESS_END_H_
#define KORVANE_TESTS_SUPPORT_PROCESS_END_H_

#include <string>

namespace korvane {

// Whether process `pid` has ended (or is only waiting to be reaped) within a second.
bool goneSoon(int pid);

// The processes still running (not only waiting to be reaped) whose command line holds
// `token`; for processes whose ids a test cannot know, such as those in a PID
// namespace of their own.
int runningWith(const std::string& token);

// Whether every process whose command line holds `token` has ended within a second.
bool allGoneSoon(const std::string& token);

// Whether this system lets a user make a PID namespace in a user namespace of its own:
// `unshare -Up true` succeeds.
bool pidNamespacesWork();

}  // namespace korvane

#endif  // KORVANE_TESTS_SUPPORT_PROCESS_END_H_
