// The last record of a run's report when an interrupt ends it, kept where the signal
// handler can reach it: the report's descriptor and the record's text around the exit
// status and the signal's number, which only the handler knows. The handler writes it
// with one write(2) and allocates nothing.
#ifndef KORVANE_PLATFORM_BASE_INTERRUPT_RECORD_H_
#define KORVANE_PLATFORM_BASE_INTERRUPT_RECORD_H_

#include <string_view>

namespace korvane {

// The record is `before` + exit status + `middle` + signal number + `after` + "\n",
// written to `fd`. Parts longer than the room kept for them leave no record. Call it
// with signals blocked, so that no handler sees it half made; -1 as `fd` forgets it.
void prepareInterruptRecord(int fd, std::string_view before, std::string_view middle,
                            std::string_view after);

// Writes the prepared record for the interrupt `sig`, if any. Async-signal-safe.
void writeInterruptRecord(int sig);

}  // namespace korvane

#endif  // KORVANE_PLATFORM_BASE_INTERRUPT_RECORD_H_
