/*
 * Checks the digests and ciphers against known answers: MD5, RC4, SHA-2 and AES in CBC mode. Keys
 * and expected bytes are written in hex, and results are compared either as hex text or as bytes.
 * MD5 is also run piecewise through its stateful class, and the AES functions are given wrong
 * sizes that they must refuse.
 */
#include "core/crypto.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "support/hex.h"

namespace tolvex {
namespace {

using test::to_hex;
Bytes hex(std::string_view text) { return test::from_hex(text); }

TEST(Md5, MatchesPublishedDigests) {
  struct Case {
    std::string input;
    const char* digest;
  };
  // MD5 pads with one byte and an 8-byte length to fill 64-byte blocks: 55 + 1 + 8 = 64 still fits
  // one block, while 56 bytes need a second.
  const std::vector<Case> cases = {
      // RFC 1321, appendix A.5.
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
       "d174ab98d277d9f5a5611c2c9f419d9f"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
      // Lengths around the padding boundary, digests from Python's hashlib.
      {std::string(55, 'a'), "ef1772b6dff9a122358552954ad0df65"},
      {std::string(56, 'a'), "3b0c8ac703f828b04c6c197006d17218"},
      {std::string(63, 'a'), "b06521f39153d618550606be297466d5"},
      {std::string(64, 'a'), "014842d480b571495a4a0363793f7367"},
      {std::string(65, 'a'), "c743a45e0d2e6a95cb859adae0248435"},
      {std::string(1000, 'a'), "cabe45dcc9ae5b66ba86600cca6b8ba8"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(to_hex(md5(as_bytes(c.input))), c.digest) << c.input.size() << " bytes";
    // Fed in uneven pieces, the digest is the same.
    Md5 pieces;
    ByteView data = as_bytes(c.input);
    // The steps run 1, 4, 13, 40, 50 and so on, and the + 1 keeps them from reaching 0, which
    // would loop forever. The position moves by the old step before the next one is computed.
    for (std::size_t pos = 0, step = 1; pos < data.size(); pos += step, step = step * 3 % 71 + 1) {
      // The last piece is cut to what is left: for 55 bytes the pieces are 1, 4, 13 and then 37
      // instead of 40.
      pieces.update(data.subspan(pos, std::min(step, data.size() - pos)));
    }
    // For the empty input the loop never runs, so this also covers finish without any update.
    EXPECT_EQ(to_hex(pieces.finish()), c.digest) << c.input.size() << " bytes in pieces";
  }
}

// RC4 combines data and key stream by XOR, so encrypting zero bytes gives the key stream itself.
TEST(Rc4, MatchesPublishedKeyStreams) {
  // RFC 6229, 40-bit key, first 16 bytes of the key stream.
  EXPECT_EQ(to_hex(rc4(hex("0102030405"), Bytes(16, 0))), "b2396305f03dc027ccc3524a0a1118a8");
  // RFC 6229, 128-bit key.
  EXPECT_EQ(to_hex(rc4(hex("0102030405060708090a0b0c0d0e0f10"), Bytes(16, 0))),
            "9ac7cc9a609d1ef7b2932899cde41b97");
  EXPECT_EQ(to_hex(rc4(as_bytes("Key"), as_bytes("Plaintext"))), "bbf316e8d940af0ad3");
  EXPECT_EQ(to_hex(rc4(as_bytes("Secret"), as_bytes("Attack at dawn"))),
            "45a01f645fc35b383552544b9bf5");
  EXPECT_TRUE(rc4(as_bytes("Key"), {}).empty());
}

TEST(Sha2, MatchesPublishedDigests) {
  EXPECT_EQ(to_hex(sha256(as_bytes("abc"))),
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(to_hex(sha384(as_bytes("abc"))),
            "cb00753f45a35e8bb5a03d699ac65007272c32ab0eded1631a8b605a43ff5bed"
            "8086072ba1e7cc2358baeca134c825a7");
  EXPECT_EQ(to_hex(sha512(as_bytes("abc"))),
            "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a"
            "2192992a274fc1a836ba3c23a3feebbd454d4423643ce80e2a9ac94fa54ca49f");
}

TEST(AesCbc, MatchesNistVectorsAndRejectsWrongSizes) {
  // NIST SP 800-38A, F.2.1 (AES-128) and F.2.5 (AES-256), first two blocks.
  const Bytes iv = hex("000102030405060708090a0b0c0d0e0f");
  // Two blocks are needed to test the chaining, since the second is combined with the first cipher
  // block and not with the IV.
  const Bytes plain = hex("6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51");
  const Bytes key128 = hex("2b7e151628aed2a6abf7158809cf4f3c");
  const Bytes cipher128 = hex("7649abac8119b246cee98e9b12e9197d5086cb9b507219ee95db113a917678b2");
  const Bytes key256 = hex("603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4");
  const Bytes cipher256 = hex("f58c4c04d6e5f1ba779eabfb5f7bfbd69cfc4e967edb808d679f777bc6702c7d");
  // 32 bytes in give exactly 32 bytes out, so no padding is added.
  EXPECT_EQ(aes128_cbc_encrypt(key128, iv, plain), cipher128);
  EXPECT_EQ(aes_cbc_decrypt(key128, iv, cipher128), plain);
  EXPECT_EQ(aes_cbc_decrypt(key256, iv, cipher256), plain);
  // Empty input is a success with an empty result, distinct from the failures below.
  EXPECT_EQ(aes_cbc_decrypt(key128, iv, {}), Bytes());

  // 20 bytes is not a multiple of the 16-byte block; the next two cases shorten the key and the
  // IV.
  EXPECT_FALSE(aes_cbc_decrypt(key128, iv, ByteView(cipher128).first(20)));
  EXPECT_FALSE(aes_cbc_decrypt(ByteView(key128).first(15), iv, cipher128));
  EXPECT_FALSE(aes_cbc_decrypt(key128, ByteView(iv).first(8), cipher128));
  // Decryption accepts a 32-byte key, but this function takes only 16 bytes.
  EXPECT_FALSE(aes128_cbc_encrypt(key256, iv, plain));
}

} // namespace
} // namespace tolvex
