// ARJ headers carry a CRC-32 each, which a mutated input almost never keeps right, so
// that a reader would stop at the first header. The ARJ fuzz targets therefore also
// hand the readers each input with every header's CRC made right.
#ifndef KORVANE_BENCH_FUZZ_ARJ_INPUT_H_
#define KORVANE_BENCH_FUZZ_ARJ_INPUT_H_

#include <vector>

namespace korvane {

// `bytes` with the CRC of every header made right, as far as the headers can be walked
// (a basic header, its extended headers, then the member's data) before the layout
// fails.
std::vector<unsigned char> withArjHeaderCrcsMadeRight(std::vector<unsigned char> bytes);

}  // namespace korvane

#endif  // KORVANE_BENCH_FUZZ_ARJ_INPUT_H_
