/*
 * Computes MD5 and RC4 directly on bytes and hands SHA-2 and AES-CBC to libcrypto's EVP calls. Md5
 * carries a chaining state and a partly filled block from one update to the next; finish sends the
 * padding through that same update and then reads the state out as bytes. The SHA-2 and AES
 * functions run init_crypto before their first EVP call. An AES request that cannot be met gives
 * an empty optional, while a failed SHA-2 digest throws.
 */
#include "core/crypto.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <memory>
#include <stdexcept>
#include <utility>

namespace tolvex {

namespace {

// ---- MD5 --------------------------------------------------------------------

constexpr std::array<std::uint32_t, 64> kMd5Sines = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};

// Left rotation of each step: four amounts repeat through a round of 16 steps, so step 17 rotates
// by 9.
constexpr std::array<int, 64> kMd5Shifts = {
    7,  12, 17, 22, 7,  12, 17, 22, 7,  12, 17, 22, 7,  12, 17, 22, 5,  9,  14, 20, 5,  9,
    14, 20, 5,  9,  14, 20, 5,  9,  14, 20, 4,  11, 16, 23, 4,  11, 16, 23, 4,  11, 16, 23,
    4,  11, 16, 23, 6,  10, 15, 21, 6,  10, 15, 21, 6,  10, 15, 21, 6,  10, 15, 21};

// Runs the compression function over whole 64-byte blocks.
void md5_blocks(std::array<std::uint32_t, 4>& state, const std::uint8_t* data,
                std::size_t block_count) {
  for (std::size_t block = 0; block < block_count; ++block, data += 64) {
    std::array<std::uint32_t, 16> m;
    for (std::size_t i = 0; i < 16; ++i) {
      const std::uint8_t* p = data + 4 * i;
      // Words are read least significant byte first: 01 02 03 04 gives 0x04030201. The casts come
      // before the shifts because a byte of 0x80 or more shifted by 24 would not fit a signed int.
      m[i] = static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
             static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
    }
    std::uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    for (std::size_t i = 0; i < 64; ++i) {
      std::uint32_t f;
      std::size_t g;
      if (i < 16) {
        f = (b & c) | (~b & d);
        g = i;
      } else if (i < 32) {
        f = (d & b) | (~d & c);
        // The later rounds read the 16 words in other orders: here step 16 takes word 1 and step
        // 17 word 6.
        g = (5 * i + 1) % 16;
      } else if (i < 48) {
        f = b ^ c ^ d;
        g = (3 * i + 5) % 16;
      } else {
        f = c ^ (b | ~d);
        g = (7 * i) % 16;
      }
      std::uint32_t rotated = std::rotl(a + f + kMd5Sines[i] + m[g], kMd5Shifts[i]);
      a = d;
      d = c;
      c = b;
      b = b + rotated;
    }
    // Adding onto the incoming state chains the blocks; the sums wrap modulo 2^32, as MD5
    // requires.
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
    wipe(std::span<std::uint8_t>(reinterpret_cast<std::uint8_t*>(m.data()), sizeof m));
  }
}

// The digest bytes of a finished state, least significant byte of each word first.
Md5Digest md5_digest_out(const std::array<std::uint32_t, 4>& state) {
  Md5Digest out;
  for (std::size_t i = 0; i < 4; ++i) {
    for (std::size_t j = 0; j < 4; ++j) {
      out[4 * i + j] = static_cast<std::uint8_t>(state[i] >> (8 * j));
    }
  }
  return out;
}

// ---- libcrypto ----------------------------------------------------------------

void init_crypto() {
  // Function-local statics are initialised once, safely from any thread.
  static const bool initialised = [] {
    // This has to precede other libcrypto calls, which would otherwise initialise the library with
    // its defaults, including an exit handler.
    OPENSSL_init_crypto(OPENSSL_INIT_NO_LOAD_CONFIG | OPENSSL_INIT_NO_ATEXIT, nullptr);
    return true;
  }();
  (void)initialised;
}

struct CipherContextFree {
  void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};

// N must be the output size of md: EVP_Digest writes the whole digest into out before the length
// is compared.
template <std::size_t N> std::array<std::uint8_t, N> digest(const EVP_MD* md, ByteView data) {
  std::array<std::uint8_t, N> out{};
  unsigned int length = 0;
  if (EVP_Digest(data.data(), data.size(), out.data(), &length, md, nullptr) != 1 || length != N) {
    // The digests are built into libcrypto; failing here means the library is broken.
    throw std::runtime_error("SHA-2 digest failed");
  }
  return out;
}

std::optional<Bytes> aes_cbc(bool encrypt, ByteView key, ByteView iv, ByteView data) {
  // Empty data passes this check and ends as an empty result, not as a failure.
  if (iv.size() != 16 || data.size() % 16 != 0) return std::nullopt;
  if (data.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) return std::nullopt;
  const EVP_CIPHER* cipher = nullptr;
  if (key.size() == 16) {
    cipher = EVP_aes_128_cbc();
  } else if (key.size() == 32 && !encrypt) {
    cipher = EVP_aes_256_cbc();
  } else {
    return std::nullopt;
  }
  init_crypto();
  std::unique_ptr<EVP_CIPHER_CTX, CipherContextFree> context(EVP_CIPHER_CTX_new());
  if (!context) return std::nullopt;
  if (EVP_CipherInit_ex(context.get(), cipher, nullptr, key.data(), iv.data(), encrypt ? 1 : 0) !=
      1) {
    return std::nullopt;
  }
  // EVP pads by default. Left on, encryption would produce 16 bytes more than out holds, and
  // decryption would check and strip the last block.
  EVP_CIPHER_CTX_set_padding(context.get(), 0);
  Bytes out(data.size());
  int written = 0;
  if (!data.empty() && EVP_CipherUpdate(context.get(), out.data(), &written, data.data(),
                                        static_cast<int>(data.size())) != 1) {
    return std::nullopt;
  }
  int final_written = 0;
  if (EVP_CipherFinal_ex(context.get(), out.data() + written, &final_written) != 1) {
    return std::nullopt;
  }
  out.resize(static_cast<std::size_t>(written) + static_cast<std::size_t>(final_written));
  return out;
}

} // namespace

// ---- MD5 ----------------------------------------------------------------------

Md5::Md5() : state_{0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476} {}

Md5::~Md5() {
  wipe(block_);
  wipe(std::span<std::uint8_t>(reinterpret_cast<std::uint8_t*>(state_.data()), sizeof state_));
}

// Fills a partly used block first, then hashes whole blocks straight from the input and keeps the
// remainder. With 60 bytes buffered and 100 arriving, 4 complete the block, 64 are hashed in place
// and 32 stay buffered.
void Md5::update(ByteView data) {
  if (data.empty()) return;
  total_bytes_ += data.size();
  std::size_t pos = 0;
  if (block_used_ > 0) {
    std::size_t take = std::min(data.size(), 64 - block_used_);
    std::memcpy(block_.data() + block_used_, data.data(), take);
    block_used_ += take;
    pos = take;
    if (block_used_ < 64) return;
    md5_blocks(state_, block_.data(), 1);
    block_used_ = 0;
  }
  std::size_t whole = (data.size() - pos) / 64;
  if (whole > 0) {
    md5_blocks(state_, data.data() + pos, whole);
    pos += whole * 64;
  }
  std::size_t rest = data.size() - pos;
  if (rest > 0) {
    std::memcpy(block_.data(), data.data() + pos, rest);
    block_used_ = rest;
  }
}

Md5Digest Md5::finish() {
  // Taken before the padding goes through update, which adds to total_bytes_.
  std::uint64_t bit_length = total_bytes_ * 8;
  // The longest tail is 64 bytes of padding, when 56 are buffered, plus 8 of length.
  std::array<std::uint8_t, 72> tail{};
  tail[0] = 0x80;
  // Padding stops 8 bytes short of a block end. With 3 bytes buffered pad is 53 and one block
  // results; with 60 the length no longer fits, so pad is 60 and the total is 128 bytes, two
  // blocks.
  std::size_t pad = (block_used_ < 56 ? 56 : 120) - block_used_;
  for (std::size_t i = 0; i < 8; ++i)
    tail[pad + i] = static_cast<std::uint8_t>(bit_length >> (8 * i));
  update(ByteView(tail.data(), pad + 8));
  return md5_digest_out(state_);
}

Md5Digest md5(ByteView data) {
  Md5 hash;
  hash.update(data);
  return hash.finish();
}

// ---- RC4 ----------------------------------------------------------------------

void rc4_in_place(ByteView key, std::span<std::uint8_t> data) {
  // The key schedule takes an index modulo the key size, which must not be zero.
  if (key.empty()) return;
  std::array<std::uint8_t, 256> s;
  for (std::size_t i = 0; i < 256; ++i)
    s[i] = static_cast<std::uint8_t>(i);
  std::uint8_t j = 0;
  for (std::size_t i = 0; i < 256; ++i) {
    j = static_cast<std::uint8_t>(j + s[i] + key[i % key.size()]);
    std::swap(s[i], s[j]);
  }
  std::uint8_t x = 0, y = 0;
  for (std::uint8_t& byte : data) {
    x = static_cast<std::uint8_t>(x + 1);
    y = static_cast<std::uint8_t>(y + s[x]);
    std::swap(s[x], s[y]);
    // The cast wraps the index into the table: 200 + 100 selects entry 44. Since the key stream is
    // XORed in, the same call both encrypts and decrypts.
    byte ^= s[static_cast<std::uint8_t>(s[x] + s[y])];
  }
  wipe(s);
}

Bytes rc4(ByteView key, ByteView data) {
  Bytes out(data.begin(), data.end());
  rc4_in_place(key, out);
  return out;
}

// ---- libcrypto wrappers --------------------------------------------------------

std::array<std::uint8_t, 32> sha256(ByteView data) {
  init_crypto();
  return digest<32>(EVP_sha256(), data);
}

std::array<std::uint8_t, 48> sha384(ByteView data) {
  init_crypto();
  return digest<48>(EVP_sha384(), data);
}

std::array<std::uint8_t, 64> sha512(ByteView data) {
  init_crypto();
  return digest<64>(EVP_sha512(), data);
}

std::optional<Bytes> aes_cbc_decrypt(ByteView key, ByteView iv, ByteView data) {
  return aes_cbc(false, key, iv, data);
}

std::optional<Bytes> aes128_cbc_encrypt(ByteView key, ByteView iv, ByteView data) {
  if (key.size() != 16) return std::nullopt;
  return aes_cbc(true, key, iv, data);
}

void wipe(std::span<std::uint8_t> bytes) {
  if (!bytes.empty()) OPENSSL_cleanse(bytes.data(), bytes.size());
}

} // namespace tolvex
