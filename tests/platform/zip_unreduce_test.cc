/*
 * Packs Reduced data by hand, decodes it with unreduce and compares the output or the error
 * message. ReducedPacker produces the follower stage and run the DLE copy sequences inside it, so
 * a test passes run's result through bytes. decode supplies the source and sink callbacks, with a
 * choice of chunk size and of a call after which the sink stops. The tests go from single features
 * of the format to copies across sink calls, damaged input, callback failures and random data.
 */
#include "platform/zip_unreduce.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace korvane {
namespace {

constexpr unsigned char kDle = 0x90;

// Writes Reduced data the way PKZIP lays it out, bits low first: the follower sets
// from 255 down to 0, then each byte as an index into the set of the byte before when
// it is there, else as a literal.
class ReducedPacker {
 public:
  // Each of the 256 sets takes a 6-bit count and 8 bits per follower, so with no sets at all the
  // header is 256 * 6 bits = 192 bytes. The sets are copied because bytes and followerIndex look
  // them up again later.
  explicit ReducedPacker(const std::map<unsigned char, std::string>& sets = {}) : sets_(sets) {
    for (int j = 255; j >= 0; --j) {
      auto set = sets_.find(static_cast<unsigned char>(j));
      std::string_view followers = set != sets_.end() ? std::string_view(set->second) : "";
      put(static_cast<unsigned>(followers.size()), 6);
      for (unsigned char follower : followers) put(follower, 8);
    }
  }

  ReducedPacker& bytes(std::string_view text) {
    for (unsigned char byte : text) {
      std::string_view followers = followersOfLast();
      std::size_t index = followers.find(static_cast<char>(byte));
      if (index != std::string_view::npos) {
        followerIndex(static_cast<unsigned>(index));
      } else {
        // The flag bit exists only where the previous byte has followers: 0 announces an index, 1
        // a literal. After a byte with an empty set the literal stands alone in 8 bits.
        if (!followers.empty()) put(1, 1);
        put(byte, 8);
      }
      // The next byte is coded against this one's set. followerIndex called directly does not move
      // `last_`.
      last_ = byte;
    }
    return *this;
  }
  // An index as it stands, even one past the end of the set.
  ReducedPacker& followerIndex(unsigned index) {
    std::size_t size = followersOfLast().size();
    // The width is the fewest bits that can number the set, but at least one: sizes 1 and 2 take 1
    // bit, 3 takes 2, and 32 takes 5. An index wider than that would lose its upper bits in put.
    unsigned width = 1;
    while ((1u << width) < size) ++width;
    put(0, 1);
    put(index, width);
    return *this;
  }
  // Appends the lowest `width` bits of the value, filling each byte from bit 0 up and starting a
  // new one every 8 bits. Unused bits of the last byte stay 0. For example put(33, 6) on an empty
  // packer gives the byte 0x21.
  ReducedPacker& put(unsigned value, unsigned width) {
    for (unsigned bit = 0; bit < width; ++bit, ++bitCount_) {
      if (bitCount_ % 8 == 0) packed_ += '\0';
      if ((value >> bit) & 1) packed_.back() = static_cast<char>(packed_.back() | (1 << (bitCount_ % 8)));
    }
    return *this;
  }
  const std::string& packed() const { return packed_; }

 private:
  std::string_view followersOfLast() const {
    auto set = sets_.find(last_);
    return set != sets_.end() ? std::string_view(set->second) : std::string_view();
  }

  std::map<unsigned char, std::string> sets_;
  unsigned char last_ = 0;  // the first byte is coded against the set of 0
  std::string packed_;
  unsigned bitCount_ = 0;
};

// The DLE sequence that copies `length` bytes from `distance` back.
std::string run(int factor, unsigned distance, unsigned length) {
  unsigned lengthBits = 8 - static_cast<unsigned>(factor);
  unsigned mask = (1u << lengthBits) - 1;
  unsigned upper = ((distance - 1) >> 8) << lengthBits;
  std::string sequence = {static_cast<char>(kDle)};
  // A full length field means that another length byte follows, even if it is 0. For run(4, 10,
  // 25), 22 is not below the mask 15, so V is 15 and the next byte 7. With factor 1 the longest
  // copy is 3 + 127 + 255 = 385.
  if (length - 3 < mask) {
    sequence += static_cast<char>(upper | (length - 3));
  } else {
    sequence += static_cast<char>(upper | mask);
    sequence += static_cast<char>(length - 3 - mask);
  }
  // V is 0 for a length of 3 at a distance up to 256, so such a copy cannot be expressed.
  EXPECT_NE('\0', sequence[1]) << "V = 0 would be a literal DLE";
  return sequence + static_cast<char>((distance - 1) & 0xff);
}

// The same seed gives the same text on every run, since unsigned arithmetic wraps. The characters
// run from space to '~', so no DLE can turn up in it by accident.
std::string printable(std::size_t size, unsigned seed = 1) {
  std::string text;
  for (std::size_t i = 0; i < size; ++i) {
    seed = seed * 1103515245 + 12345;
    text += static_cast<char>(' ' + (seed >> 16) % 95);
  }
  return text;
}

struct Decoded {
  Status status;
  std::string output;
  int sinkCalls = 0;
};

// Decodes `packed`, handing it over `chunk` bytes at a time; the sink stops decoding
// after `stopAfter` calls when that is not 0.
Decoded decode(std::string_view packed, int factor, std::uint64_t size,
               std::size_t chunk = 64 * 1024, int stopAfter = 0) {
  Decoded decoded;
  std::size_t at = 0;
  // At the end of the data this reports Ok with 0 bytes filled, which is how the decoder learns
  // that nothing more will come.
  ReducedSource source = [&](std::span<unsigned char> buffer, std::size_t* filled) {
    *filled = std::min({chunk, buffer.size(), packed.size() - at});
    std::copy_n(packed.data() + at, *filled, buffer.data());
    at += *filled;
    return Status::Ok();
  };
  // The count is raised before the comparison and so starts at 1, which means that a `stopAfter`
  // of 0 never stops the decoder.
  UnreducedSink sink = [&](std::span<const unsigned char> data, bool* stop) {
    decoded.output.append(reinterpret_cast<const char*>(data.data()), data.size());
    *stop = ++decoded.sinkCalls == stopAfter;
    return Status::Ok();
  };
  decoded.status = unreduce({factor, size, "TEST"}, source, sink);
  return decoded;
}

TEST(UnreduceTest, DecodesEachPartOfTheFormat) {
  const std::string prefix300 = printable(300);
  const std::string prefix4096 = printable(4096, 7);
  const struct {
    const char* what;
    int factor;
    std::map<unsigned char, std::string> sets;
    // What the follower stage yields, DLE sequences included; `expected` is the text after the
    // copies have been carried out.
    std::string symbols;
    std::uint64_t size;
    // Positions before the start of the output read as zero: "AB" followed by a copy of 4 from 4
    // back takes two zeros and then A and B, giving "AB\0\0AB".
    std::string expected;
  } cases[] = {
      {"literals", 1, {}, "HELLO", 5, "HELLO"},
      {"DLE 0 is a DLE", 1, {}, std::string("A\x90\0B", 4), 3, "A\x90" "B"},
      {"copy from 3 back", 1, {}, "ABC" + run(1, 3, 6), 9, "ABCABCABC"},
      {"copy overlapping itself", 2, {}, "x" + run(2, 1, 10), 11, std::string(11, 'x')},
      {"length byte after a full field, factor 4", 4, {}, "0123456789" + run(4, 10, 25),
       35, "01234567890123456789012345678901234"},
      {"longest copy, factor 1", 1, {}, "ab" + run(1, 2, 385), 387,
       [] { std::string s; while (s.size() < 387) s += "ab"; return s.substr(0, 387); }()},
      {"upper bits of V in the distance, factor 3", 3, {}, prefix300 + run(3, 300, 5), 305,
       prefix300 + prefix300.substr(0, 5)},
      {"farthest copy, factor 4", 4, {}, prefix4096 + run(4, 4096, 4), 4100,
       prefix4096 + prefix4096.substr(0, 4)},
      {"copy from before the start", 1, {}, run(1, 5, 4) + "Z", 5, std::string("\0\0\0\0Z", 5)},
      {"copy partly before the start", 1, {}, "AB" + run(1, 4, 4), 6,
       std::string("AB\0\0AB", 6)},
      {"followers", 1, {{'A', "BC"}, {'B', "A"}}, "ABACAB", 6, "ABACAB"},
      {"the first byte follows 0", 1, {{0, "H"}}, "Hi", 2, "Hi"},
      {"a full set of 32", 1, {{'q', printable(32, 3)}},
       [&] { std::string s; for (char c : printable(32, 3)) s += std::string("q") + c; return s; }(),
       64, [&] { std::string s; for (char c : printable(32, 3)) s += std::string("q") + c; return s; }()},
      {"a DLE sequence through followers", 1, {{'A', "\x90"}, {'\x90', std::string(1, '\0')}},
       std::string("A\x90\0", 3), 2, "A\x90"},
      {"stops at the size", 1, {}, "HELLO WORLD", 5, "HELLO"},
      {"a copy cut at the size", 1, {}, "ab" + run(1, 2, 100), 10, "ababababab"},
      {"nothing to decode", 1, {}, "", 0, ""},
  };
  for (const auto& c : cases) {
    // With size 0 the decoder gets no input at all, not even the follower sets, and must still
    // succeed.
    std::string packed = c.size == 0 ? "" : ReducedPacker(c.sets).bytes(c.symbols).packed();
    // Chunks of 1 and 7 bytes split the header, indexes and DLE sequences at many places; the
    // output must not depend on that.
    for (std::size_t chunk : {std::size_t{1}, std::size_t{7}, std::size_t{64 * 1024}}) {
      Decoded decoded = decode(packed, c.factor, c.size, chunk);
      EXPECT_TRUE(decoded.status.ok()) << c.what << ": " << decoded.status.message();
      EXPECT_EQ(c.expected, decoded.output) << c.what << ", chunk " << chunk;
    }
  }
}

// Copies keep reaching 4 KiB back across every hand-over to the sink.
TEST(UnreduceTest, CopiesReachBackAcrossHandOvers) {
  const std::string block = printable(4096, 11);
  std::string symbols = block;
  std::uint64_t size = block.size();
  // Each copy repeats what stood 4096 bytes earlier, so byte i of the output must equal block[i %
  // 4096].
  for (; size < 300 * 1024; size += 200) symbols += run(4, 4096, 200);
  Decoded decoded = decode(ReducedPacker().bytes(symbols).packed(), 4, size);
  ASSERT_TRUE(decoded.status.ok()) << decoded.status.message();
  ASSERT_EQ(size, decoded.output.size());
  // With a single sink call no copy would have crossed a hand-over, and the test would prove
  // nothing.
  EXPECT_GT(decoded.sinkCalls, 1);
  for (std::size_t i = 0; i < decoded.output.size(); ++i) {
    ASSERT_EQ(block[i % block.size()], decoded.output[i]) << "at " << i;
  }
}

TEST(UnreduceTest, AFullSinkStopsDecoding) {
  std::string symbols = "a";
  for (int i = 0; i < 2000; ++i) symbols += run(1, 1, 385);
  std::string packed = ReducedPacker().bytes(symbols).packed();
  // The whole output would be 770,001 bytes. Stopping at the first sink call must count as
  // success, with at least 64 KiB delivered but not everything.
  Decoded decoded = decode(packed, 1, 1 + 2000 * 385, 64 * 1024, 1);
  EXPECT_TRUE(decoded.status.ok()) << decoded.status.message();
  EXPECT_EQ(1, decoded.sinkCalls);
  EXPECT_GE(decoded.output.size(), 64u * 1024);
  EXPECT_LT(decoded.output.size(), 1u + 2000 * 385);
  EXPECT_EQ(std::string(decoded.output.size(), 'a'), decoded.output);
}

TEST(UnreduceTest, DamageIsAFailure) {
  // The sets take 192 + 3 bytes and HELLO five literal bytes, 200 in all. Cutting at 100 therefore
  // lands inside the sets, and asking for 7 bytes runs out after 5.
  const std::string valid = ReducedPacker({{'A', "BCD"}}).bytes("HELLO").packed();
  const struct {
    const char* what;
    // For the set of 33, substr(192) drops the empty header and leaves only the oversized count,
    // read as that of set 255. For the bad index, a set of three has 2-bit indexes, so 3 can be
    // written although only 0 to 2 exist.
    std::string packed;
    int factor;
    std::uint64_t size;
    const char* message;
  } cases[] = {
      {"no data", "", 1, 1, "decoding TEST: Reduced data ends early"},
      {"follower sets cut short", valid.substr(0, 100), 1, 5,
       "decoding TEST: Reduced data ends early"},
      {"data ends before the size", valid, 1, 7, "decoding TEST: Reduced data ends early"},
      {"a set of 33", ReducedPacker().put(33, 6).packed().substr(192), 1, 1,
       "decoding TEST: a Reduce follower set holds over 32 bytes"},
      {"an index past its set", ReducedPacker({{'A', "BCD"}}).bytes("A").followerIndex(3).packed(),
       1, 2, "decoding TEST: a Reduce follower index is out of its set"},
      {"factor 0", valid, 0, 5, "decoding TEST: no such Reduce factor"},
      {"factor 5", valid, 5, 5, "decoding TEST: no such Reduce factor"},
  };
  for (const auto& c : cases) {
    Decoded decoded = decode(c.packed, c.factor, c.size);
    EXPECT_EQ(c.message, decoded.status.message()) << c.what;
    EXPECT_FALSE(decoded.status.ok()) << c.what;
  }
}

TEST(UnreduceTest, FailuresOfTheSourceAndSinkPassUp) {
  const std::string packed = ReducedPacker().bytes("HELLO").packed();
  // The source fails on its first call, and its message must come back unaltered, without the
  // "decoding TEST" prefix of the decoder's own errors.
  ReducedSource failing = [](std::span<unsigned char>, std::size_t* filled) {
    *filled = 0;
    return Status::Failure("reading A.ZIP: Input/output error");
  };
  UnreducedSink ignore = [](std::span<const unsigned char>, bool*) { return Status::Ok(); };
  EXPECT_EQ("reading A.ZIP: Input/output error",
            unreduce({1, 5, "TEST"}, failing, ignore).message());

  std::size_t at = 0;
  ReducedSource source = [&](std::span<unsigned char> buffer, std::size_t* filled) {
    *filled = std::min(buffer.size(), packed.size() - at);
    std::copy_n(packed.data() + at, *filled, buffer.data());
    at += *filled;
    return Status::Ok();
  };
  // A failing status differs from setting the stop flag: it must become the result of unreduce,
  // even for output as short as these five bytes.
  UnreducedSink full = [](std::span<const unsigned char>, bool*) {
    return Status::Failure("writing FILE_ID.DIZ: No space left on device");
  };
  EXPECT_EQ("writing FILE_ID.DIZ: No space left on device",
            unreduce({1, 5, "TEST"}, source, full).message());
}

// Random data after valid follower sets drives every state with any length and
// distance; the sanitizers catch a read or write out of bounds.
TEST(UnreduceTest, RandomDataNeverOverruns) {
  const std::string sets[] = {
      ReducedPacker().packed(),
      ReducedPacker({{0, printable(32, 5)}, {'\x90', "\x01\x7f\xff"}, {' ', "x"}}).packed(),
  };
  unsigned seed = 42;
  for (int round = 0; round < 400; ++round) {
    std::string packed = sets[round % 2];
    for (int i = 0; i < 3000; ++i) {
      seed = seed * 1103515245 + 12345;
      // At least one byte in five is made a DLE so that copies are frequent; evenly random bytes
      // would seldom start one.
      packed += static_cast<char>((seed >> 16) % 5 == 0 ? kDle : seed >> 20);
    }
    int factor = 1 + round % 4;
    // The status is not checked, since random data may run out or name an index outside its set.
    // Whatever happens, the output must not exceed the size asked for.
    Decoded decoded = decode(packed, factor, 200 * 1024);
    EXPECT_LE(decoded.output.size(), 200u * 1024) << "round " << round;
  }
}

}  // namespace
}  // namespace korvane
