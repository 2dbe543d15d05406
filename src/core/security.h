// The standard security handler: password checks and key derivation for
// revisions 2 to 6, and the Decryptor that decrypts every string and stream of
// an encrypted file with RC4, AES-128 or AES-256.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "base/bytes.h"
#include "core/cos.h"
#include "core/decryptor.h"

namespace tolvex {

// How one kind of data (strings or streams) is encrypted.
enum class CryptMethod : std::uint8_t {
  None = 0,   // returned unchanged
  Rc4 = 1,    // RC4 with the object key
  Aes128 = 2, // AES-128-CBC with the object key ("AESV2")
  Aes256 = 3, // AES-256-CBC with the file key ("AESV3")
};

// The Decryptor of the standard security handler; never changes once built.
class StandardHandler final : public Decryptor {
public:
  StandardHandler(Bytes file_key, std::optional<std::uint32_t> encrypt_object,
                  bool encrypt_metadata, CryptMethod string_method, CryptMethod stream_method);
  ~StandardHandler() override;
  StandardHandler(const StandardHandler&) = delete;
  StandardHandler& operator=(const StandardHandler&) = delete;

  // Never fails: data that cannot be decrypted (AES data of a wrong length, a key
  // of the wrong size) give empty bytes.
  Bytes decrypt(std::uint32_t object_number, std::uint16_t generation, ByteView data,
                bool is_stream, bool is_metadata) const override;

  const Bytes& file_key() const { return file_key_; }
  std::optional<std::uint32_t> encrypt_object() const { return encrypt_object_; }
  bool encrypt_metadata() const { return encrypt_metadata_; }
  CryptMethod string_method() const { return string_method_; }
  CryptMethod stream_method() const { return stream_method_; }

private:
  Bytes file_key_;
  std::optional<std::uint32_t> encrypt_object_;
  bool encrypt_metadata_;
  CryptMethod string_method_;
  CryptMethod stream_method_;
};

// Follows an Encrypt dictionary's value through references (at most 64 loads);
// a value that is not a reference comes back as it is.
using ObjectResolver = std::function<Object(const Object&)>;

// Builds the handler from the Encrypt dictionary, the first ID string and the
// caller's password (UTF-8 bytes as received; empty for none). Gives nothing when
// the handler is not the standard one or the password is neither the user nor
// the owner password.
std::shared_ptr<const StandardHandler>
create_standard_handler(const Dictionary& encrypt, ByteView id, ByteView password,
                        std::optional<std::uint32_t> encrypt_object, const ObjectResolver& resolve);

// ---- Key derivations of revisions 2 to 4 (MD5 and RC4) ----------------------

// The file key: min(n, 16) bytes.
Bytes compute_file_key(ByteView password, ByteView o, std::uint32_t p, ByteView id, int revision,
                       std::size_t key_length, bool encrypt_metadata);
bool check_user_password(ByteView key, ByteView u, ByteView id, int revision);

// ---- Revisions 5 and 6 (SHA-2 and AES) --------------------------------------

// The password hash: one SHA-256 for revision 5, the iterated hash for 6.
std::array<std::uint8_t, 32> hash_r6(ByteView password, ByteView salt, ByteView extra,
                                     int revision);
// AES-256-CBC decryption without padding removal. Empty data or a length that
// is not a multiple of 16 give empty bytes; a key that is not 32 bytes gives
// nothing.
std::optional<Bytes> aes256_decrypt_key(ByteView key, ByteView iv, ByteView data);

// The key for one object's strings and streams: min(file key length + 5, 16)
// bytes.
Bytes object_key(ByteView file_key, std::uint32_t object_number, std::uint16_t generation,
                 bool aes);

} // namespace tolvex
