/*
 * Checks the incremental hasher against fixed 64-bit results and against the one-call siphash13. A
 * SipHasher takes two key halves and two round counts, is fed by update calls and is read once by
 * finish. Each message gets a fresh hasher, so no state carries over between cases.
 */
#include "base/siphash.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string_view>
#include <vector>

namespace tolvex {
namespace {

Bytes counting_bytes(std::size_t count) {
  Bytes bytes(count);
  for (std::size_t i = 0; i < count; ++i)
    bytes[i] = static_cast<std::uint8_t>(i);
  return bytes;
}

// The example of the algorithm's paper: key 00..0f, message 00..0e.
TEST(SipHash, TwoFourMatchesThePublishedExample) {
  // Each key half is eight key bytes read as little-endian, so byte 00 is the lowest of the first.
  SipHasher hasher(0x0706050403020100ULL, 0x0f0e0d0c0b0a0908ULL, 2, 4);
  hasher.update(counting_bytes(15));
  EXPECT_EQ(hasher.finish(), 0xa129ca6149be45e5ULL);
}

// Reference values of SipHash-1-3 with zero keys over the length as 64-bit
// little-endian followed by the bytes (computed with an independent
// implementation).
TEST(SipHash, OneThreeWithLengthPrefix) {
  struct Case {
    Bytes message;
    std::uint64_t expected;
  };
  Bytes repeated;
  for (int i = 0; i < 3; ++i) {
    Bytes part = counting_bytes(256);
    repeated.insert(repeated.end(), part.begin(), part.end());
  }
  const std::vector<Case> cases = {
      {{}, 0xbd60acb658c79e45ULL},
      {to_bytes("a"), 0xbeb9a6bbf61b58b4ULL},
      {to_bytes("abcdefg"), 0x513c7fe946689722ULL},
      {to_bytes(std::string_view("0123456789abcdef\x00\xff", 18)), 0x49a6bbc621023c51ULL},
      {repeated, 0xfbf3cb08b6532f64ULL},
  };
  for (const Case& c : cases) {
    SipHasher hasher(0, 0, 1, 3);
    // The length goes in first: "a" is hashed as 01, seven zero bytes, then 61.
    hasher.update_u64_le(c.message.size());
    hasher.update(c.message);
    EXPECT_EQ(hasher.finish(), c.expected) << c.message.size();
  }
}

TEST(SipHash, PiecesHashAsOneMessage) {
  const Bytes message = counting_bytes(61);
  const std::uint64_t whole = siphash13(message);
  for (std::size_t cut = 0; cut <= message.size(); ++cut) {
    SipHasher hasher(0, 0, 1, 3);
    const ByteView view(message);
    hasher.update(view.first(cut));
    // Halving rounds down: cut 0 gives pieces of 0, 30 and 31 bytes, cut 61 gives 61, 0 and 0, so
    // empty updates must not change the hash.
    const std::size_t second = (message.size() - cut) / 2;
    hasher.update(view.subspan(cut, second));
    hasher.update(view.subspan(cut + second));
    EXPECT_EQ(hasher.finish(), whole) << cut;
  }
}

} // namespace
} // namespace tolvex
