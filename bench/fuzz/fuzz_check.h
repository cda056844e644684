// FUZZ_CHECK states what must hold for every input of a fuzz target. Unlike assert it
// stays in every build type, so the tests' runs over the seeds check it too; when it
// fails it names the condition and aborts, which libFuzzer reports as a finding.
#ifndef KORVANE_BENCH_FUZZ_FUZZ_CHECK_H_
#define KORVANE_BENCH_FUZZ_FUZZ_CHECK_H_

#include <cstdio>
#include <cstdlib>

#define FUZZ_CHECK(condition)                                                            \
  do {                                                                                   \
    if (!(condition)) {                                                                  \
      std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
      std::abort();                                                                      \
    }                                                                                    \
  } while (false)

#endif  // KORVANE_BENCH_FUZZ_FUZZ_CHECK_H_
