#include "platform/extract/formats/arc_squeeze.h"

#include <array>
#include <cstdint>

namespace korvane {

namespace {

constexpr unsigned kMaxNodes = 256;  // a tree over 257 symbols has 256 inner nodes
constexpr int kEndSymbol = 256;

// A 16-bit little-endian number from `in` as a signed child; false at the end.
bool readChild(PackedInput& in, int* child) {
  int low = in.next();
  int high = in.next();
  if (high < 0) return false;
  *child = static_cast<std::int16_t>(static_cast<std::uint16_t>(low | (high << 8)));
  return true;
}

}  // namespace

bool unsqueeze(PackedInput& in, UnpackedSink& out) {
  int low = in.next();
  int high = in.next();
  if (high < 0) return false;
  unsigned count = static_cast<unsigned>(low | (high << 8));
  if (count > kMaxNodes) return false;
  std::array<std::array<int, 2>, kMaxNodes> nodes;
  for (unsigned i = 0; i < count; ++i) {
    for (int& child : nodes[i]) {
      if (!readChild(in, &child)) return false;
      // A node that exists, or a leaf of one of the 257 symbols.
      if (child >= static_cast<int>(count) || child < -(kEndSymbol + 1)) return false;
    }
  }
  if (count == 0) return true;  // nothing was squeezed
  // Every bit moves one step down the tree, so the walk ends with the data.
  unsigned node = 0;
  for (int byte; (byte = in.next()) >= 0;) {
    for (int bit = 0; bit < 8; ++bit) {
      int child = nodes[node][(byte >> bit) & 1];
      if (child >= 0) {
        node = static_cast<unsigned>(child);
        continue;
      }
      int symbol = -(child + 1);
      if (symbol == kEndSymbol) return true;
      unsigned char decoded = static_cast<unsigned char>(symbol);
      if (!out.put(&decoded, 1)) return true;
      node = 0;
    }
  }
  return true;
}

}  // namespace korvane
