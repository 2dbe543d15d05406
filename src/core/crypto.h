// Cryptographic primitives of the standard security handler: RC4 and MD5 written
// here, AES-CBC and the SHA-2 digests taken from libcrypto.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "base/bytes.h"

namespace tolvex {

using Md5Digest = std::array<std::uint8_t, 16>;

// Incremental MD5 (RFC 1321).
class Md5 {
public:
  Md5();
  ~Md5();
  Md5(const Md5&) = delete;
  Md5& operator=(const Md5&) = delete;

  void update(ByteView data);
  // Appends the padding and gives the digest; the object must not be updated
  // afterwards.
  Md5Digest finish();

private:
  std::array<std::uint32_t, 4> state_;
  std::array<std::uint8_t, 64> block_{};
  std::size_t block_used_ = 0;
  std::uint64_t total_bytes_ = 0;
};

Md5Digest md5(ByteView data);

// RC4: XORs `data` in place with the key stream of `key`. An empty key leaves the
// data unchanged.
void rc4_in_place(ByteView key, std::span<std::uint8_t> data);
Bytes rc4(ByteView key, ByteView data);

// SHA-2 digests.
std::array<std::uint8_t, 32> sha256(ByteView data);
std::array<std::uint8_t, 48> sha384(ByteView data);
std::array<std::uint8_t, 64> sha512(ByteView data);

// AES-CBC decryption without padding handling. The key must be 16 or 32 bytes,
// the vector 16 bytes and the data a whole number of 16-byte blocks; anything
// else gives nothing.
std::optional<Bytes> aes_cbc_decrypt(ByteView key, ByteView iv, ByteView data);

// AES-128-CBC encryption without padding, same conditions as above (16-byte key).
std::optional<Bytes> aes128_cbc_encrypt(ByteView key, ByteView iv, ByteView data);

// Overwrites memory that held key material, in a way the compiler keeps.
void wipe(std::span<std::uint8_t> bytes);
inline void wipe(Bytes& bytes) { wipe(std::span<std::uint8_t>(bytes)); }

} // namespace tolvex
