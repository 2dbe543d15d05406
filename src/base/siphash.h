// SipHash, the keyed 64-bit hash of byte strings, fed in pieces.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "base/bytes.h"

namespace tolvex {

// SipHash-c-d over the bytes fed to it, as if they were one message. With
// (2, 4) it is the hash the algorithm's authors publish as standard; (1, 3)
// is the faster variant used for hash tables.
class SipHasher {
public:
  SipHasher(std::uint64_t k0, std::uint64_t k1, int compression_rounds, int finalization_rounds);

  void update(ByteView bytes);
  void update_u64_le(std::uint64_t value);
  // The hash of everything fed so far. The hasher is not changed, so more bytes
  // may follow.
  std::uint64_t finish() const;

private:
  void compress(std::array<std::uint64_t, 4>& v, std::uint64_t block) const;

  std::array<std::uint64_t, 4> v_{};
  std::array<std::uint8_t, 8> tail_{};
  std::size_t tail_size_ = 0;
  std::uint64_t length_ = 0;
  int c_rounds_;
  int d_rounds_;
};

// SipHash-1-3 with both keys zero.
std::uint64_t siphash13(ByteView bytes);

} // namespace tolvex
