/*
 * Turns a password and a file's Encrypt dictionary into a handler that decrypts its strings and
 * streams. setup_security finds the dictionary and the first ID string, and
 * create_standard_handler reads the entries into Parameters and tries the password as user, then
 * as owner password. Revisions up to 4 go through the MD5 and RC4 functions, later ones through
 * hash_r6 and AES-256. Success yields a file key, which StandardHandler keeps until it is
 * destroyed; its decrypt uses that key directly for AES-256 and goes through object_key for RC4
 * and AES-128.
 */
#include "core/security.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/numeric.h"
#include "base/unicode.h"
#include "core/crypto.h"
#include "core/file.h"
#include "core/file_state.h"

namespace tolvex {

namespace {

// The padding string of the standard's key algorithms.
constexpr std::array<std::uint8_t, 32> kPadding = {
    0x28, 0xBF, 0x4E, 0x5E, 0x4E, 0x75, 0x8A, 0x41, 0x64, 0x00, 0x4E, 0x56, 0xFF, 0xFA, 0x01, 0x08,
    0x2E, 0x2E, 0x00, 0xB6, 0xD0, 0x68, 0x3E, 0x80, 0x2F, 0x0C, 0xA9, 0xFE, 0x64, 0x53, 0x69, 0x7A};

// The initialization vector for unwrapping UE and OE, which hold ciphertext alone, unlike string
// and stream data, whose first 16 bytes are the vector.
constexpr std::array<std::uint8_t, 16> kZeroVector{};

// Writers cut revision 5 and 6 passwords to this many bytes.
constexpr std::size_t kMaxR6PasswordBytes = 127;

// Clears a key buffer when it goes out of scope.
class KeyWiper {
public:
  // Keeps a view, not a copy, so the buffer must outlive the wiper. Declaring the wiper after its
  // buffer ensures this, because locals are destroyed in reverse order.
  explicit KeyWiper(std::span<std::uint8_t> bytes) : bytes_(bytes) {}
  ~KeyWiper() { wipe(bytes_); }
  KeyWiper(const KeyWiper&) = delete;
  KeyWiper& operator=(const KeyWiper&) = delete;

private:
  std::span<std::uint8_t> bytes_;
};

// Clamps the count, because first() with more than the view's size is undefined. A short input
// comes back whole.
ByteView prefix(ByteView bytes, std::size_t count) {
  return bytes.first(std::min(count, bytes.size()));
}

// The password's first 32 bytes, filled up from the start of the padding string.
std::array<std::uint8_t, 32> pad_password(ByteView password) {
  std::array<std::uint8_t, 32> out;
  // A 5-byte password takes 5 bytes and then the first 27 of the padding; an empty one gives the
  // padding string itself. Bytes past the 32nd have no effect.
  std::size_t used = std::min<std::size_t>(password.size(), 32);
  std::copy_n(password.begin(), used, out.begin());
  std::copy_n(kPadding.begin(), 32 - used, out.begin() + static_cast<std::ptrdiff_t>(used));
  return out;
}

// Replaces the digest 50 times by the MD5 of its first `count` bytes.
void md5_fifty_rounds(Md5Digest& digest, std::size_t count) {
  // A 5-byte key feeds 5 bytes into each round, yet the digest stays 16 bytes long. The clamp
  // keeps a larger key length from reading past the digest.
  count = std::min(count, digest.size());
  for (int i = 0; i < 50; ++i)
    digest = md5(ByteView(digest.data(), count));
}

// RC4 with the key's bytes XORed with `i`.
void rc4_with_xored_key(ByteView key, std::uint8_t i, std::span<std::uint8_t> data) {
  std::array<std::uint8_t, 16> xored{};
  // Key bytes after the 16th are ignored. With `i` equal to 0 the key is used unchanged, which the
  // last pass of the owner password loop relies on.
  std::size_t length = std::min(key.size(), xored.size());
  for (std::size_t k = 0; k < length; ++k)
    xored[k] = static_cast<std::uint8_t>(key[k] ^ i);
  rc4_in_place(ByteView(xored.data(), length), data);
  wipe(xored);
}

// The caller's password as revisions 2 to 4 see it: the bytes as received, then,
// when that is UTF-8 text of characters up to U+00FF and not plain ASCII, its
// Latin-1 bytes, the form many writers of those revisions store.
std::vector<Bytes> legacy_password_forms(ByteView password) {
  std::vector<Bytes> forms;
  forms.emplace_back(password.begin(), password.end());
  std::string_view text = as_chars(password);
  // Bytes that are not UTF-8 have no characters to convert, so the received form is the sole
  // candidate.
  if (validate_utf8(text).has_value()) return forms;
  Bytes latin1;
  bool non_ascii = false;
  for (std::size_t pos = 0; pos < text.size();) {
    char32_t c = next_code_point(text, pos);
    // One character that does not fit in a byte rules out the Latin-1 form as a whole; no partial
    // conversion is tried.
    if (c > 0xFF) return forms;
    non_ascii = non_ascii || c > 0x7F;
    latin1.push_back(static_cast<std::uint8_t>(c));
  }
  // For example, the UTF-8 bytes C3 A9 become the single byte E9. Pure ASCII text would give the
  // same bytes again, so a second form would just repeat the costly checks.
  if (non_ascii) forms.push_back(std::move(latin1));
  return forms;
}

// The password as revisions 5 and 6 see it: the bytes as received, cut to 127
// bytes; then, when it differs, the SASLprep form that conforming writers store,
// cut the same way.
std::vector<Bytes> unicode_password_forms(ByteView password) {
  std::vector<Bytes> forms;
  ByteView cut = prefix(password, kMaxR6PasswordBytes);
  forms.emplace_back(cut.begin(), cut.end());
  // SASLprep runs on the whole password and the cut comes after, since preparation can change the
  // length. When it gives nothing, the received bytes remain the one candidate.
  if (std::optional<std::string> prepared = saslprep(as_chars(password))) {
    ByteView prepared_cut = prefix(as_bytes(*prepared), kMaxR6PasswordBytes);
    if (!std::ranges::equal(prepared_cut, cut))
      forms.emplace_back(prepared_cut.begin(), prepared_cut.end());
    wipe(std::span<std::uint8_t>(reinterpret_cast<std::uint8_t*>(prepared->data()),
                                 prepared->size()));
  }
  return forms;
}

void wipe_all(std::vector<Bytes>& forms) {
  for (Bytes& form : forms)
    wipe(form);
}

// ---- Reading the Encrypt dictionary --------------------------------------------

struct EncryptReader {
  const Dictionary& encrypt;
  const ObjectResolver& resolve;

  // A missing key gives a default Object, so callers handle absence and a wrong type in the same
  // way, through the as_ accessors. The reader holds references and must not outlive the
  // dictionary or the resolver.
  Object value(const Dictionary& dict, std::string_view key) const {
    const Object* found = dict.get(key);
    return found == nullptr ? Object() : resolve(*found);
  }
  std::optional<double> number(std::string_view key) const {
    return value(encrypt, key).as_number();
  }
  std::optional<std::int32_t> integer(std::string_view key) const {
    std::optional<double> n = number(key);
    if (!n) return std::nullopt;
    // Saturates because a number in the file may lie outside the int32 range, where a plain cast
    // from double would be undefined.
    return saturating_cast<std::int32_t>(*n);
  }
  Bytes string(std::string_view key) const {
    Object found = value(encrypt, key);
    const Bytes* bytes = found.as_string();
    return bytes == nullptr ? Bytes() : *bytes;
  }
};

// Follows the name under StrF or StmF to its entry in CF and maps that entry's CFM to a method.
// Nothing means that no filter could be found, which lets the caller apply its version's default;
// CryptMethod::None is a definite answer that the data is stored unencrypted.
std::optional<CryptMethod> crypt_filter_method(const EncryptReader& reader,
                                               std::string_view key_name) {
  const Dictionary& encrypt = reader.encrypt;
  if (encrypt.empty()) return std::nullopt;
  Object name_object = reader.value(encrypt, key_name);
  const std::string* name = name_object.as_name();
  if (name == nullptr) return std::nullopt;
  // Identity is predefined and needs no CF entry, so it is settled before the lookup.
  if (*name == "Identity") return CryptMethod::None;
  Object filters_object = reader.value(encrypt, "CF");
  const Dictionary* filters = filters_object.as_dict();
  if (filters == nullptr || filters->empty()) return std::nullopt;
  Object filter_object = reader.value(*filters, *name);
  const Dictionary* filter = filter_object.as_dict();
  if (filter == nullptr) return std::nullopt;
  Object method_object = reader.value(*filter, "CFM");
  const std::string* method = method_object.as_name();
  if (method == nullptr) return CryptMethod::None;
  if (*method == "AESV2") return CryptMethod::Aes128;
  if (*method == "AESV3") return CryptMethod::Aes256;
  if (*method == "None") return CryptMethod::None;
  // V2 ends here, and so does a method name that is not recognized: both are read as RC4.
  return CryptMethod::Rc4;
}

// The Encrypt entries in the form the derivations take. The initial values of version, revision,
// key length and metadata flag stand in for absent entries.
struct Parameters {
  int version = 0;
  int revision = 2;
  // In bytes, whereas the dictionary's Length is in bits.
  std::size_t key_length = 5;
  Bytes o, u, oe, ue;
  std::uint32_t p = 0;
  bool encrypt_metadata = true;
};

// ---- Revisions 2 to 4 ------------------------------------------------------------

// The file key when `password` is the user password, or nothing.
std::optional<Bytes> try_user_password(ByteView password, const Parameters& params, ByteView id) {
  Bytes key = compute_file_key(password, params.o, params.p, id, params.revision, params.key_length,
                               params.encrypt_metadata);
  // A derived key proves nothing by itself, since a wrong password gives a key too; matching it
  // against U is the actual test.
  if (check_user_password(key, params.u, id, params.revision)) return key;
  wipe(key);
  return std::nullopt;
}

// The file key when `password` is the owner password, or nothing: the owner
// password's key decrypts the user password out of O.
std::optional<Bytes> try_owner_password(ByteView password, const Parameters& params, ByteView id) {
  // The copy below takes exactly 32 bytes out of O.
  if (params.o.size() < 32) return std::nullopt;
  std::array<std::uint8_t, 32> padded = pad_password(password);
  // From here on there are several buffers holding secrets, and the wipers clear them on whichever
  // path the function is left.
  KeyWiper padded_wiper(padded);
  Md5Digest digest = md5(padded);
  KeyWiper digest_wiper(digest);
  // The owner key comes from the padded password alone: O, P and the ID go into the file key, not
  // into this one.
  if (params.revision >= 3) md5_fifty_rounds(digest, params.key_length);
  ByteView rc4_key(digest.data(), std::min<std::size_t>(params.key_length, 16));

  std::array<std::uint8_t, 32> user_password;
  KeyWiper user_wiper(user_password);
  std::copy_n(params.o.begin(), 32, user_password.begin());
  if (params.revision == 2) {
    rc4_in_place(rc4_key, user_password);
  } else {
    // O was encrypted with twenty keys, the XOR values 0 to 19. RC4 XORs a keystream into the
    // data, so applying the same twenty keys again removes them.
    for (int i = 19; i >= 0; --i) {
      rc4_with_xored_key(rc4_key, static_cast<std::uint8_t>(i), user_password);
    }
  }
  // The recovered password is already padded to 32 bytes, so padding it again changes nothing. A
  // wrong owner password yields garbage here, which fails the check against U.
  return try_user_password(user_password, params, id);
}

std::optional<Bytes> authenticate_legacy(ByteView password, const Parameters& params, ByteView id) {
  std::vector<Bytes> forms = legacy_password_forms(password);
  std::optional<Bytes> key;
  for (const Bytes& form : forms) {
    key = try_user_password(form, params, id);
    // The owner attempt runs second and returns the same file key as the user password would, so
    // the caller cannot tell which one matched.
    if (!key) key = try_owner_password(form, params, id);
    if (key) break;
  }
  wipe_all(forms);
  return key;
}

// ---- Revisions 5 and 6 -------------------------------------------------------------

std::optional<Bytes> authenticate_sha2(ByteView password, const Parameters& params) {
  const int r = params.revision;
  std::vector<Bytes> forms = unicode_password_forms(password);
  std::optional<Bytes> key;
  for (const Bytes& form : forms) {
    // U and O share a layout: a 32-byte hash, 8 bytes of salt for checking the password at offset
    // 32, and 8 bytes of salt for unwrapping the file key at offset 40.
    if (params.u.size() >= 48) {
      ByteView u(params.u);
      std::array<std::uint8_t, 32> hash = hash_r6(form, u.subspan(32, 8), {}, r);
      bool match = std::ranges::equal(hash, u.first(32));
      wipe(hash);
      if (match) {
        // The second hash uses the other salt, so the value stored for checking does not reveal
        // the key that decrypts UE.
        std::array<std::uint8_t, 32> intermediate = hash_r6(form, u.subspan(40, 8), {}, r);
        key = aes256_decrypt_key(intermediate, kZeroVector, params.ue);
        wipe(intermediate);
        // A key that is not 32 bytes cannot come from a 32-byte hash: UE is just
        // unusable, and the file key stays empty.
        if (!key) key = Bytes();
        break;
      }
    }
    if (params.o.size() >= 48 && params.u.size() >= 48) {
      ByteView o(params.o);
      // Owner hashes also cover the first 48 bytes of U, which ties O to this U. The same bytes
      // must go into both the check and the unwrapping.
      ByteView extra = ByteView(params.u).first(48);
      std::array<std::uint8_t, 32> hash = hash_r6(form, o.subspan(32, 8), extra, r);
      bool match = std::ranges::equal(hash, o.first(32));
      wipe(hash);
      if (match) {
        std::array<std::uint8_t, 32> intermediate = hash_r6(form, o.subspan(40, 8), extra, r);
        key = aes256_decrypt_key(intermediate, kZeroVector, params.oe);
        wipe(intermediate);
        if (!key) key = Bytes();
        break;
      }
    }
  }
  wipe_all(forms);
  return key;
}

// Removes the padding of AES plaintext: a last byte L in 1..16 drops L bytes.
void strip_aes_padding(Bytes& plain) {
  if (plain.empty()) return;
  // 32 bytes ending in 5 become 27, and a last byte of 16 drops a whole block. With 0 or a value
  // above 16 the data is left as it is; the other padding bytes are not compared.
  std::size_t last = plain.back();
  // erase, not resize: it can only shrink, which keeps the compiler from warning
  // about a growth that cannot happen.
  if (last >= 1 && last <= 16 && plain.size() >= last) {
    plain.erase(plain.end() - static_cast<std::ptrdiff_t>(last), plain.end());
  }
}

} // namespace

// ---- Key derivations -----------------------------------------------------------------

Bytes compute_file_key(ByteView password, ByteView o, std::uint32_t p, ByteView id, int revision,
                       std::size_t key_length, bool encrypt_metadata) {
  // The order of the updates is part of the algorithm: padded password, O, P with its low byte
  // first, ID, then the metadata marker. For P = -4 the four bytes are FC FF FF FF.
  Md5 hash;
  std::array<std::uint8_t, 32> padded = pad_password(password);
  hash.update(padded);
  wipe(padded);
  hash.update(prefix(o, 32));
  const std::array<std::uint8_t, 4> p_bytes = {
      static_cast<std::uint8_t>(p), static_cast<std::uint8_t>(p >> 8),
      static_cast<std::uint8_t>(p >> 16), static_cast<std::uint8_t>(p >> 24)};
  hash.update(p_bytes);
  hash.update(id);
  // Files whose metadata stays readable mix in four extra bytes, so a wrong EncryptMetadata flag
  // gives a wrong key and makes a correct password fail.
  if (revision >= 4 && !encrypt_metadata) {
    const std::array<std::uint8_t, 4> all_ones = {0xFF, 0xFF, 0xFF, 0xFF};
    hash.update(all_ones);
  }
  Md5Digest digest = hash.finish();
  if (revision >= 3) md5_fifty_rounds(digest, key_length);
  Bytes key(digest.begin(),
            digest.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(key_length, 16)));
  wipe(digest);
  return key;
}

bool check_user_password(ByteView key, ByteView u, ByteView id, int revision) {
  if (u.size() < 32) return false;
  // Revision 2 stores the encrypted padding string in U, so the full 32 bytes can be compared.
  if (revision == 2) {
    std::array<std::uint8_t, 32> encrypted = kPadding;
    rc4_in_place(key, encrypted);
    return std::ranges::equal(encrypted, u.first(32));
  }
  Md5 hash;
  hash.update(kPadding);
  hash.update(id);
  Md5Digest value = hash.finish();
  rc4_in_place(key, value);
  // Together with the plain-key pass above this makes twenty passes, with XOR values 0 to 19.
  for (std::uint8_t i = 1; i <= 19; ++i)
    rc4_with_xored_key(key, i, value);
  // From revision 3 on, just the first 16 bytes of U carry the check value; the rest is filler and
  // must not be compared.
  return std::ranges::equal(value, u.first(16));
}

std::array<std::uint8_t, 32> hash_r6(ByteView password, ByteView salt, ByteView extra,
                                     int revision) {
  Bytes input;
  // Reserving the full size keeps the inserts from reallocating, so the wipe below reaches the one
  // copy of the password made here.
  input.reserve(password.size() + salt.size() + extra.size());
  input.insert(input.end(), password.begin(), password.end());
  input.insert(input.end(), salt.begin(), salt.end());
  input.insert(input.end(), extra.begin(), extra.end());
  std::array<std::uint8_t, 32> first = sha256(input);
  wipe(input);
  if (revision < 6) return first;

  // K grows to 48 or 64 bytes as the rounds pick SHA-384 or SHA-512.
  std::array<std::uint8_t, 64> k{};
  std::size_t k_length = first.size();
  std::copy(first.begin(), first.end(), k.begin());
  wipe(first);
  Bytes k1;
  for (unsigned round = 0;; ++round) {
    // With an 8-byte password, a 32-byte K and no extra data, a unit is 40 bytes and the input
    // 2560 bytes, or 160 blocks. K can change length between rounds, so this is worked out anew.
    std::size_t unit = password.size() + k_length + extra.size();
    k1.clear();
    k1.reserve(unit * 64);
    for (int copy = 0; copy < 64; ++copy) {
      k1.insert(k1.end(), password.begin(), password.end());
      k1.insert(k1.end(), k.begin(), k.begin() + static_cast<std::ptrdiff_t>(k_length));
      k1.insert(k1.end(), extra.begin(), extra.end());
    }
    // 64 copies always make a whole number of 16-byte blocks.
    std::optional<Bytes> e =
        aes128_cbc_encrypt(ByteView(k.data(), 16), ByteView(k.data() + 16, 16), k1);
    if (!e) throw std::logic_error("AES-128 encryption of the password hash failed");
    // The first 16 bytes as a big-endian number modulo 3: 256 is 1 modulo 3, so
    // this is the byte sum modulo 3.
    unsigned sum = 0;
    for (std::size_t i = 0; i < 16; ++i)
      sum += e->at(i);
    // The remainder picks the hash for the next K: a byte sum of 1000 leaves 1, so SHA-384 is used
    // and K becomes 48 bytes long.
    switch (sum % 3) {
    case 0: {
      auto d = sha256(*e);
      std::copy(d.begin(), d.end(), k.begin());
      k_length = d.size();
      wipe(d);
      break;
    }
    case 1: {
      auto d = sha384(*e);
      std::copy(d.begin(), d.end(), k.begin());
      k_length = d.size();
      wipe(d);
      break;
    }
    default: {
      auto d = sha512(*e);
      std::copy(d.begin(), d.end(), k.begin());
      k_length = d.size();
      wipe(d);
      break;
    }
    }
    // Read before the wipe, because the stop test needs the last ciphertext byte.
    unsigned last = e->back();
    wipe(*e);
    // At least 64 rounds run. The 64th ends the loop if the last byte is at most 32, the 65th if
    // it is at most 33, and so on. A byte cannot exceed 255, so the loop ends by the 287th round.
    if (round >= 63 && last + 32 <= round + 1) break;
  }
  wipe(k1);
  std::array<std::uint8_t, 32> out;
  std::copy_n(k.begin(), 32, out.begin());
  wipe(k);
  return out;
}

std::optional<Bytes> aes256_decrypt_key(ByteView key, ByteView iv, ByteView data) {
  // Checked ahead of the key, so unusable data gives empty bytes even when the key has the wrong
  // size as well.
  if (data.empty() || data.size() % 16 != 0) return Bytes();
  if (key.size() != 32) return std::nullopt;
  return aes_cbc_decrypt(key, iv, data);
}

Bytes object_key(ByteView file_key, std::uint32_t object_number, std::uint16_t generation,
                 bool aes) {
  Md5 hash;
  hash.update(file_key);
  // Three low bytes of the object number and two of the generation, low byte first: object 300,
  // generation 0 gives 2C 01 00 00 00.
  const std::array<std::uint8_t, 5> id = {
      static_cast<std::uint8_t>(object_number), static_cast<std::uint8_t>(object_number >> 8),
      static_cast<std::uint8_t>(object_number >> 16), static_cast<std::uint8_t>(generation),
      static_cast<std::uint8_t>(generation >> 8)};
  hash.update(id);
  if (aes) hash.update(as_bytes("sAlT"));
  Md5Digest digest = hash.finish();
  // A 5-byte file key gives a 10-byte object key; from 11 bytes upward the result is the full 16.
  std::size_t length = std::min<std::size_t>(file_key.size() + 5, 16);
  Bytes key(digest.begin(), digest.begin() + static_cast<std::ptrdiff_t>(length));
  wipe(digest);
  return key;
}

// ---- The handler -------------------------------------------------------------------------

StandardHandler::StandardHandler(Bytes file_key, std::optional<std::uint32_t> encrypt_object,
                                 bool encrypt_metadata, CryptMethod string_method,
                                 CryptMethod stream_method)
    : file_key_(std::move(file_key)), encrypt_object_(encrypt_object),
      encrypt_metadata_(encrypt_metadata), string_method_(string_method),
      stream_method_(stream_method) {}

StandardHandler::~StandardHandler() { wipe(file_key_); }

Bytes StandardHandler::decrypt(std::uint32_t object_number, std::uint16_t generation, ByteView data,
                               bool is_stream, bool is_metadata) const {
  // The Encrypt dictionary's own strings, such as O and U, are stored in the clear, so data of
  // that object must pass through untouched.
  if (encrypt_object_ && *encrypt_object_ == object_number) return Bytes(data.begin(), data.end());
  CryptMethod method = is_stream ? stream_method_ : string_method_;
  // EncryptMetadata affects metadata streams alone; strings keep their method whatever the flag
  // says.
  if (is_stream && is_metadata && !encrypt_metadata_) method = CryptMethod::None;

  switch (method) {
  case CryptMethod::None: return Bytes(data.begin(), data.end());
  case CryptMethod::Rc4: {
    Bytes key = object_key(file_key_, object_number, generation, false);
    Bytes out(data.begin(), data.end());
    rc4_in_place(key, out);
    wipe(key);
    return out;
  }
  case CryptMethod::Aes128: {
    // The first 16 bytes are the initialization vector, so at least one more block must follow.
    if (data.size() <= 16 || data.size() % 16 != 0) return {};
    Bytes key = object_key(file_key_, object_number, generation, true);
    // AES-128 needs exactly 16 key bytes, and object_key returns fewer when the file key is
    // shorter than 11.
    std::optional<Bytes> plain =
        key.size() == 16 ? aes_cbc_decrypt(key, data.first(16), data.subspan(16)) : std::nullopt;
    wipe(key);
    if (!plain) return {};
    strip_aes_padding(*plain);
    return std::move(*plain);
  }
  case CryptMethod::Aes256: {
    if (data.size() < 16) return {};
    // Uses the file key itself, with no per-object key. Data of just 16 bytes leaves nothing after
    // the vector and gives an empty result, as does a length that is not a multiple of 16.
    std::optional<Bytes> plain = aes256_decrypt_key(file_key_, data.first(16), data.subspan(16));
    if (!plain) return {};
    strip_aes_padding(*plain);
    return std::move(*plain);
  }
  }
  return {};
}

std::shared_ptr<const StandardHandler>
create_standard_handler(const Dictionary& encrypt, ByteView id, ByteView password,
                        std::optional<std::uint32_t> encrypt_object,
                        const ObjectResolver& resolve) {
  EncryptReader reader{encrypt, resolve};
  Object filter = reader.value(encrypt, "Filter");
  if (!filter.is_name("Standard")) return nullptr;

  Parameters params;
  params.version = reader.integer("V").value_or(0);
  params.revision = reader.integer("R").value_or(2);
  std::optional<std::int32_t> length = reader.integer("Length");
  // Bits to bytes with a floor of 40 bits: 128 gives 16, while 0 or a negative number gives 5, so
  // the cast to an unsigned type cannot wrap.
  params.key_length = length ? static_cast<std::size_t>(std::max(*length, 40) / 8) : 5;
  // Crypt filters carry 128-bit keys; writers that leave out the top-level
  // Length of a crypt-filter file mean that, not 40 bits.
  if (!length && params.version == 4) params.key_length = 16;
  if (params.version == 5) params.key_length = 32;
  params.o = reader.string("O");
  params.u = reader.string("U");
  if (params.revision >= 5) {
    params.oe = reader.string("OE");
    params.ue = reader.string("UE");
  }
  if (std::optional<double> p = reader.number("P")) {
    // Writers store P as signed or unsigned. Through int64, both -4 and 4294967292 end up as
    // FFFFFFFC; saturating to int32 would turn the second into 2147483647 and spoil the key.
    params.p = static_cast<std::uint32_t>(saturating_cast<std::int64_t>(*p));
  }
  if (std::optional<bool> flag = reader.value(encrypt, "EncryptMetadata").as_bool()) {
    params.encrypt_metadata = *flag;
  }

  // V decides the cipher and R decides how the password is checked. For a V other than 4 or 5 the
  // crypt filters are not consulted and both kinds of data use RC4.
  CryptMethod string_method = CryptMethod::Rc4;
  CryptMethod stream_method = CryptMethod::Rc4;
  if (params.version == 5) {
    // AES-256 unless the crypt filters say otherwise: files that encrypt only
    // their embedded files name Identity for strings and streams.
    string_method = crypt_filter_method(reader, "StrF").value_or(CryptMethod::Aes256);
    stream_method = crypt_filter_method(reader, "StmF").value_or(CryptMethod::Aes256);
  } else if (params.version == 4) {
    string_method = crypt_filter_method(reader, "StrF").value_or(CryptMethod::None);
    stream_method = crypt_filter_method(reader, "StmF").value_or(CryptMethod::None);
  }

  std::optional<Bytes> key = params.revision <= 4 ? authenticate_legacy(password, params, id)
                                                  : authenticate_sha2(password, params);
  // An empty key still counts as success: the password matched although UE or OE was unusable.
  // AES-256 data then decrypts to empty bytes.
  if (!key) return nullptr;
  return std::make_shared<const StandardHandler>(
      std::move(*key), encrypt_object, params.encrypt_metadata, string_method, stream_method);
}

// ---- Set-up of a file ----------------------------------------------------------------

Result<void> setup_security(PdfFile& file, ByteView password) {
  // Resets the state first, so that a repeated call which returns early does not leave the
  // previous handler in place.
  file_state(file).decryptor.reset();
  file_state(file).encrypted = false;
  const Object* stored = file_state(file).trailer.get("Encrypt");
  if (stored == nullptr || stored->is_null()) return {};
  // A copy: the loads below may change the file's members.
  const Object encrypt_value = *stored;
  std::optional<std::uint32_t> encrypt_object;
  // Remembered so that decrypt can leave this object alone. A dictionary written directly in the
  // trailer has no number, and then no object is exempt.
  if (std::optional<ObjectRef> ref = encrypt_value.as_ref()) encrypt_object = ref->number;
  auto refused = [&file] { return fail(Error::password_required(file_state(file).path)); };

  // An entry that leads to no dictionary (a dangling reference, a number, a
  // stream) describes no encryption: the file is read as it is stored.
  std::optional<Dictionary> encrypt = resolve_dict(file, encrypt_value);
  if (!encrypt) return {};
  // Set before the checks that can fail, so after a refused password the file is marked as
  // encrypted but has no decryptor.
  file_state(file).encrypted = true;
  // Only the standard handler is built in; any other is named, since no
  // password can open it.
  if (std::optional<std::string> handler = dict_get_name(file, *encrypt, "Filter");
      handler != "Standard") {
    return fail(Error::unsupported("unsupported security handler: " +
                                   handler.value_or(std::string("(none)"))));
  }

  // Stays empty when the trailer has no usable ID, and the password is then checked with an empty
  // one. Only the first of the ID strings enters the key.
  Bytes id;
  if (const Object* stored_id = file_state(file).trailer.get("ID")) {
    Object ids = resolve(file, Object(*stored_id));
    if (const Array* list = ids.as_array(); list != nullptr && !list->empty()) {
      Object first = resolve(file, list->at(0));
      if (const Bytes* bytes = first.as_string()) id = *bytes;
    }
  }

  // Captures the file by reference, which is fine because the handler does not keep the resolver:
  // it is used just while the dictionary is read.
  const ObjectResolver resolver = [&file](const Object& value) { return resolve(file, value); };
  std::shared_ptr<const StandardHandler> handler =
      create_standard_handler(*encrypt, id, password, encrypt_object, resolver);
  // The Filter name was checked above, so a null handler here means that the password matched
  // neither as user nor as owner.
  if (!handler) return refused();
  file_state(file).decryptor = std::move(handler);
  return {};
}

} // namespace tolvex
