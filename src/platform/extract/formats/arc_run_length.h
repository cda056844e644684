// RunLengthExpander undoes the run-length step of ARC's methods 3, 4 and 8, passing
// the expanded bytes on to another sink. In the packed form 0x90 marks a run: 0x90 0
// stands for 0x90 itself, 0x90 N (N from 1) for N copies in all of the byte before it,
// which the packed form wrote once already. A run with no byte before it is damage.
#ifndef KORVANE_PLATFORM_EXTRACT_FORMATS_ARC_RUN_LENGTH_H_
#define KORVANE_PLATFORM_EXTRACT_FORMATS_ARC_RUN_LENGTH_H_

#include <cstddef>

#include "platform/extract/formats/unpacked_sink.h"

namespace korvane {

class RunLengthExpander : public UnpackedSink {
 public:
  // `out` must outlive the expander.
  explicit RunLengthExpander(UnpackedSink& out) : out_(out) {}

  // False once `out` wants no more, or at damage.
  bool put(const unsigned char* bytes, std::size_t size) override;
  bool damaged() const { return damaged_; }

 private:
  UnpackedSink& out_;
  int previous_ = -1;     // the byte a run repeats; none yet
  bool marked_ = false;   // the last byte taken was the marker
  bool damaged_ = false;  // a run came before any byte
};

}  // namespace korvane

#endif  // KORVANE_PLATFORM_EXTRACT_FORMATS_ARC_RUN_LENGTH_H_
