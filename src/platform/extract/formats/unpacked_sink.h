// UnpackedSink is where a decoder puts the bytes it unpacks, until the sink wants no
// more; MemberBuffer is the sink at the end, a member's bytes up to a limit.
#ifndef KORVANE_PLATFORM_EXTRACT_FORMATS_UNPACKED_SINK_H_
#define KORVANE_PLATFORM_EXTRACT_FORMATS_UNPACKED_SINK_H_

#include <algorithm>
#include <cstddef>
#include <string>

namespace korvane {

class UnpackedSink {
 public:
  virtual ~UnpackedSink() = default;
  // Takes `size` bytes; false once no more are wanted (the decoder may stop), which is
  // no failure.
  virtual bool put(const unsigned char* bytes, std::size_t size) = 0;
};

class MemberBuffer : public UnpackedSink {
 public:
  // Appends to `data` (which must outlive the buffer) until it holds `wanted` bytes.
  MemberBuffer(std::string* data, std::size_t wanted) : data_(data), wanted_(wanted) {}

  bool put(const unsigned char* bytes, std::size_t size) override {
    std::size_t n = std::min(size, wanted_ - data_->size());
    data_->append(reinterpret_cast<const char*>(bytes), n);
    return !full();
  }
  bool full() const { return data_->size() >= wanted_; }

 private:
  std::string* data_;
  std::size_t wanted_;
};

}  // namespace korvane

#endif  // KORVANE_PLATFORM_EXTRACT_FORMATS_UNPACKED_SINK_H_
