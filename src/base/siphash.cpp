/*
 * Computes SipHash over a stream: update cuts the input into 8-byte little-endian blocks and mixes
 * each into the four-word state, while up to seven leftover bytes wait in tail_ for the next call.
 * finish then pads that tail and runs the final rounds on a copy of the state, so how the input
 * was split does not affect the hash.
 */
#include "base/siphash.h"

#include <bit>

namespace tolvex {

namespace {

void sip_round(std::array<std::uint64_t, 4>& v) {
  v[0] += v[1];
  v[1] = std::rotl(v[1], 13);
  v[1] ^= v[0];
  v[0] = std::rotl(v[0], 32);
  v[2] += v[3];
  v[3] = std::rotl(v[3], 16);
  v[3] ^= v[2];
  v[0] += v[3];
  v[3] = std::rotl(v[3], 21);
  v[3] ^= v[0];
  v[2] += v[1];
  v[1] = std::rotl(v[1], 17);
  v[1] ^= v[2];
  v[2] = std::rotl(v[2], 32);
}

std::uint64_t load_le(const std::uint8_t* bytes, std::size_t count) {
  std::uint64_t value = 0;
  for (std::size_t i = 0; i < count; ++i)
    value |= std::uint64_t{bytes[i]} << (8 * i);
  return value;
}

} // namespace

SipHasher::SipHasher(std::uint64_t k0, std::uint64_t k1, int compression_rounds,
                     int finalization_rounds)
    : v_{k0 ^ 0x736f6d6570736575ULL, k1 ^ 0x646f72616e646f6dULL, k0 ^ 0x6c7967656e657261ULL,
         k1 ^ 0x7465646279746573ULL},
      c_rounds_(compression_rounds), d_rounds_(finalization_rounds) {}

void SipHasher::compress(std::array<std::uint64_t, 4>& v, std::uint64_t block) const {
  v[3] ^= block;
  for (int i = 0; i < c_rounds_; ++i)
    sip_round(v);
  v[0] ^= block;
}

void SipHasher::update(ByteView bytes) {
  length_ += bytes.size();
  std::size_t pos = 0;
  if (tail_size_ > 0) {
    while (tail_size_ < tail_.size() && pos < bytes.size())
      tail_[tail_size_++] = bytes[pos++];
    // The input ran out before the tail filled a block, so there is nothing to compress yet.
    if (tail_size_ < tail_.size()) return;
    compress(v_, load_le(tail_.data(), tail_.size()));
    tail_size_ = 0;
  }
  for (; bytes.size() - pos >= 8; pos += 8)
    compress(v_, load_le(bytes.data() + pos, 8));
  while (pos < bytes.size())
    tail_[tail_size_++] = bytes[pos++];
}

void SipHasher::update_u64_le(std::uint64_t value) {
  std::array<std::uint8_t, 8> bytes;
  for (std::size_t i = 0; i < bytes.size(); ++i)
    bytes[i] = static_cast<std::uint8_t>(value >> (8 * i));
  update(bytes);
}

std::uint64_t SipHasher::finish() const {
  std::array<std::uint64_t, 4> v = v_;
  // The last block carries the tail in its low bytes and the total length modulo 256 in its top
  // byte: after 13 bytes, the 5 tail bytes fill bits 0 to 39 and 13 sits in bits 56 to 63.
  compress(v, load_le(tail_.data(), tail_size_) | (length_ << 56));
  v[2] ^= 0xff;
  for (int i = 0; i < d_rounds_; ++i)
    sip_round(v);
  return v[0] ^ v[1] ^ v[2] ^ v[3];
}

std::uint64_t siphash13(ByteView bytes) {
  SipHasher hasher(0, 0, 1, 3);
  hasher.update(bytes);
  return hasher.finish();
}

} // namespace tolvex
