/*
 * Checks password authentication, key derivation and decryption of encrypted PDFs at three levels.
 * The handler tests turn a Sample row into an Encrypt dictionary, pass it to
 * create_standard_handler, mostly through open_with, and compare file keys, chosen methods and
 * decrypted bytes with recorded values. The set-up tests build a small RC4 file with PdfBuilder
 * and look at the decryptor and the objects that setup_security leaves behind. The remaining tests
 * open encrypted fixture files whole. The sample table is shared and constant, so a test that
 * needs other entries changes its own dictionary copy.
 */
#include "core/security.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "core/crypto.h"
#include "core/document.h"
#include "core/file.h"
#include "core/file_state.h"
#include "support/hex.h"
#include "support/pdf_builder.h"

namespace tolvex {
namespace {

using test::to_hex;
Bytes hex(std::string_view text) { return test::from_hex(text); }

Object identity(const Object& value) { return value; }

// ---- Authentication with values from files encrypted by qpdf ---------------------

// The Encrypt entries of one fixture under tests/fixtures/encrypted, its ID, the
// file key that qpdf reports (--show-encryption-key) and its encrypted Title
// string (object 2 0).
struct Sample {
  const char* file;
  int v, r, length;
  // The values are hex. oe and ue are empty in the rows below revision 5, and encrypt_dictionary
  // then leaves out OE and UE.
  const char *o, *u, *oe, *ue;
  // Inverse of EncryptMetadata: true writes the entry as false, which also changes the file key,
  // so the two revision 4 rows share O with the revision 3 row but have another key.
  bool cleartext_metadata;
  const char* key;
  const char* title;
};

// Keys of revisions 2 to 4 are derived from the ID as well as the password, so the U values and
// keys recorded for them hold only together with this one.
constexpr const char* kId = "31415926535897932384626433832795";

const std::vector<Sample>& samples() {
  // Built once and never changed, so the references that sample() hands out stay valid while the
  // tests run.
  static const std::vector<Sample> table = {
      {"rc4-40-r2.pdf", 1, 2, 40,
       "94e8094419662a774442fb072e3d9f19e9d130ec09a4d0061e78fe920f7ab62f",
       "2aa12f26bcf1a217c0f1ee491745f646671475ae85bddf3e3c1a45a8457391cb", "", "", false,
       "ee4fd3a223",
       "01cc5e240ff599aa0564d6242577f351585d757fe3e360bfd5487c8db152f944c846aaa1f2e5f9964796b3"
       "abce4ff3e323992b12"},
      {"rc4-128-r3.pdf", 2, 3, 128,
       "0ba3835f88f90388e74e54584125ce142be0de24c6b0d37746e075b891756671",
       "763f954d16622015ee88b60b3eb8f7590122456a91bae5134273a6db134c87c4", "", "", false,
       "55831911f0f2b9a08ac3cbcc766166db",
       "055e865e02e478f519e18da71338499f4fe7a6c2506dfb692c31bf5dfdc5f33b5290f77fac95dc092dcc3f"
       "fe8a8a1d897974bc9e"},
      {"rc4-128-r4-cleartext-metadata.pdf", 4, 4, 128,
       "0ba3835f88f90388e74e54584125ce142be0de24c6b0d37746e075b891756671",
       "fb8f3661d99bba02de37f0c770ae4d2a0122456a91bae5134273a6db134c87c4", "", "", true,
       "ca7f4da6a3bdc51a30f25e233d3cb9fc",
       "887000d4750befd407d903682a3c04ea0146da969f13fb19139b297c4a26d8a9550e86f256bb8f11222565"
       "ca55500fbfd9984505"},
      {"aes-128-r4-cleartext-metadata.pdf", 4, 4, 128,
       "0ba3835f88f90388e74e54584125ce142be0de24c6b0d37746e075b891756671",
       "fb8f3661d99bba02de37f0c770ae4d2a0122456a91bae5134273a6db134c87c4", "", "", true,
       "ca7f4da6a3bdc51a30f25e233d3cb9fc",
       "e7f0f83f8a61915756bcb518701c2ddadb6f31f960d14908354d2392b99a9a42fdae1640702b33074450fe"
       "3e929c780dcffefeb09616d7cfa02711caf3a029d27d0d90cd858cc85161745754c1705390"},
      {"aes-256-r5.pdf", 5, 5, 256,
       "d50f602676b7e7b35468baf1df4c637ed92cc8553cd4602830497c663432bd305ef7ad9853474fa9c2080b"
       "698a116aa3",
       "9e7bff5ee89d71039b971089956740718eb201609c1dd05374d488034a958db6638426e48cd80caebb0780"
       "931c1e5128",
       "237246fd75af891362b28198b57977a1031f57d3ac08c9bb5a233aa6198904a1",
       "8324fe34ce6c3460972a30832a7404124053e0b1180fd661ccb77351e291f0bf", false,
       "ff7116705019dc39d3a63e50e739e5513a8b64e3133a9a21e47e97e8ded74b15",
       "cb39b76a33d0ecbd9ca247ca49febfbb4fc7ef5ada4d9a6012392dbb947c7320d36c39881e21bb3ba2c76d"
       "31a84f4676b2bbaa32a5f72f1e0983e6f7038d6228c9aa9880ffd486558ebbcb13b0d42b8c"},
      {"aes-256-r6.pdf", 5, 6, 256,
       "8200fb7dfef152f0489baa05bf6fdfb69c22e0a4a46bac17934daaf11e4380d1983632087930d23c0cfa23"
       "677ddb4ab0",
       "f573ebfc1514f313713b467747863fe1f06d05e77baed064687af4082d4f71e721576649d7135f759ebbc8"
       "e282dbe498",
       "bc1a4866fdba247ec6772bd6acfb1bb6ac0b6af2fff7db23bb707500681ee9c6",
       "09626f69c9b2bc5b85aaf7ea4759cea35c10b9d2711832c5465140b12393480c", false,
       "1f1cbc52413d8e3dbbec634d36218d1c9fcc0c0e1b4adae1018037d0aaea0913", nullptr},
  };
  return table;
}

// Rebuilds the Encrypt dictionary of a row as a fresh object, so a test can remove or replace
// entries without touching the table. P is -4 for every row and has to stay so, because the keys
// of revisions 2 to 4 take it in.
Dictionary encrypt_dictionary(const Sample& s) {
  Dictionary d{{"Filter", Object::name("Standard")},
               {"V", Object::number(s.v)},
               {"R", Object::number(s.r)},
               {"Length", Object::number(s.length)},
               {"O", Object::string(hex(s.o))},
               {"U", Object::string(hex(s.u))},
               {"P", Object::number(-4)}};
  if (*s.oe != '\0') {
    d.set("OE", Object::string(hex(s.oe)));
    d.set("UE", Object::string(hex(s.ue)));
  }
  // Written only when false, since a missing entry means that metadata is encrypted.
  if (s.cleartext_metadata) d.set("EncryptMetadata", Object::boolean(false));
  if (s.v >= 4) {
    // From V 4 on, a crypt filter names the cipher. Revisions 5 and 6 give AESV3; the two V 4 rows
    // have the same numbers, so the start of the file name decides:
    // aes-128-r4-cleartext-metadata.pdf gives AESV2 and rc4-128-r4-cleartext-metadata.pdf gives
    // V2.
    const char* method = s.r >= 5                                      ? "AESV3"
                         : std::string_view(s.file).starts_with("aes") ? "AESV2"
                                                                       : "V2";
    d.set("CF", Dictionary{{"StdCF", Dictionary{{"CFM", Object::name(method)}}}});
    d.set("StmF", Object::name("StdCF"));
    d.set("StrF", Object::name("StdCF"));
  }
  return d;
}

// Creates a handler from direct values, with no Encrypt object number to exempt; a refused
// password gives null. An empty id falls back to kId, so a file without an ID cannot be tried this
// way and OpensFilesWithoutId calls create_standard_handler itself.
std::shared_ptr<const StandardHandler>
open_with(const Dictionary& encrypt, std::string_view password, std::string_view id = {}) {
  Bytes id_bytes = id.empty() ? hex(kId) : hex(id);
  return create_standard_handler(encrypt, id_bytes, as_bytes(password), std::nullopt, identity);
}

// "Quarterly résumé — secret" as a UTF-16BE text string with its byte-order mark.
Bytes expected_title() {
  return hex("feff0051007500610072007400650072006c00790020007200e90073"
             "0075006d00e9002020140020007300650063007200650074");
}

TEST(StandardHandler, UserAndOwnerPasswordsGiveTheFileKeyOfEveryRevision) {
  for (const Sample& s : samples()) {
    SCOPED_TRACE(s.file);
    Dictionary encrypt = encrypt_dictionary(s);
    for (std::string_view password : {"user", "owner"}) {
      auto handler = open_with(encrypt, password);
      ASSERT_NE(handler, nullptr) << password;
      EXPECT_EQ(to_hex(handler->file_key()), s.key) << password;
    }
    EXPECT_EQ(open_with(encrypt, ""), nullptr);
    EXPECT_EQ(open_with(encrypt, "wrong"), nullptr);
  }
}

TEST(StandardHandler, DecryptsStringsWithEachMethod) {
  for (const Sample& s : samples()) {
    if (s.title == nullptr) continue;
    SCOPED_TRACE(s.file);
    auto handler = open_with(encrypt_dictionary(s), "user");
    ASSERT_NE(handler, nullptr);
    // The recorded string belongs to object 2 0, and those numbers enter the RC4 and AES-128 keys.
    // The two flags say that the data are neither a stream nor metadata.
    EXPECT_EQ(to_hex(handler->decrypt(2, 0, hex(s.title), false, false)), to_hex(expected_title()));
  }
}

// Looks a row up by file name, comparing text and not pointers because the argument is a
// string_view. A misspelt name throws instead of giving some default row.
const Sample& sample(std::string_view file) {
  for (const Sample& s : samples()) {
    if (s.file == file) return s;
  }
  throw std::logic_error("no such sample");
}

TEST(StandardHandler, ReadsTheEncryptParameters) {
  // Revision 2 without Length uses a 5-byte key.
  Dictionary r2 = encrypt_dictionary(sample("rc4-40-r2.pdf"));
  r2.remove("Length");
  auto handler = open_with(r2, "user");
  ASSERT_NE(handler, nullptr);
  EXPECT_EQ(to_hex(handler->file_key()), "ee4fd3a223");

  // A crypt-filter file without Length means a 128-bit key (the file's own
  // U value only matches a 16-byte key).
  Dictionary r4 = encrypt_dictionary(sample("aes-128-r4-cleartext-metadata.pdf"));
  r4.remove("Length");
  handler = open_with(r4, "user");
  ASSERT_NE(handler, nullptr);
  EXPECT_EQ(to_hex(handler->file_key()), "ca7f4da6a3bdc51a30f25e233d3cb9fc");

  // With EncryptMetadata false the key takes in four 0xFF bytes: the same
  // entries read as encrypting metadata no longer accept the password.
  r4.set("EncryptMetadata", Object::boolean(true));
  EXPECT_EQ(open_with(r4, "user"), nullptr);

  // Only the standard handler is accepted.
  for (const char* filter : {"Adobe.PubSec", "standard"}) {
    Dictionary other = encrypt_dictionary(sample("rc4-128-r3.pdf"));
    other.set("Filter", Object::name(filter));
    EXPECT_EQ(open_with(other, "user"), nullptr) << filter;
  }
  Dictionary no_filter = encrypt_dictionary(sample("rc4-128-r3.pdf"));
  no_filter.remove("Filter");
  EXPECT_EQ(open_with(no_filter, "user"), nullptr);

  // Short O or U values fail instead of being read past their end.
  Dictionary short_values = encrypt_dictionary(sample("aes-256-r6.pdf"));
  short_values.set("U", Object::string(hex("f573ebfc1514f313713b467747863fe1")));
  EXPECT_EQ(open_with(short_values, "user"), nullptr);
  // In revision 6 the owner check hashes U along with the password, so a 16-byte U in place of 48
  // bytes stops the owner password too.
  EXPECT_EQ(open_with(short_values, "owner"), nullptr);
}

TEST(StandardHandler, OpensFilesWithoutId) {
  // O of the revision 3 sample (it does not depend on the ID) with the U value
  // and key that an empty ID gives (computed with Python's hashlib).
  Dictionary encrypt = encrypt_dictionary(sample("rc4-128-r3.pdf"));
  // From revision 3 on only the first 16 bytes of U are compared, so the second half can be zeros
  // here although the sample has other bytes there.
  encrypt.set("U", Object::string(hex("d52f418ee41c32067b529f80f00b4e83"
                                      "00000000000000000000000000000000")));
  for (std::string_view password : {"user", "owner"}) {
    auto handler = create_standard_handler(encrypt, {}, as_bytes(password), std::nullopt, identity);
    ASSERT_NE(handler, nullptr) << password;
    EXPECT_EQ(to_hex(handler->file_key()), "3bfe2eda2e910def9bd166f0ac4e7ebc");
  }
}

TEST(StandardHandler, ChoosesMethodsFromCryptFilters) {
  struct Case {
    const char* name;
    Dictionary filters;
    // nullopt leaves the entry out, a different case from naming Identity, though for V 4 both end
    // in no encryption.
    std::optional<const char*> strf, stmf;
    CryptMethod strings, streams;
  };
  Dictionary aes{{"AESV2Filter", Dictionary{{"CFM", Object::name("AESV2")}}},
                 {"RC4Filter", Dictionary{{"CFM", Object::name("V2")}}},
                 {"NoneFilter", Dictionary{{"CFM", Object::name("None")}}},
                 {"NoCfm", Dictionary{{"Length", Object::number(16)}}},
                 {"Empty", Dictionary{}}};
  const std::vector<Case> cases = {
      {"identity streams, AES strings", aes, "AESV2Filter", "Identity", CryptMethod::Aes128,
       CryptMethod::None},
      {"no StmF", aes, "AESV2Filter", std::nullopt, CryptMethod::Aes128, CryptMethod::None},
      {"filter without CFM", aes, "NoCfm", "Empty", CryptMethod::None, CryptMethod::None},
      {"CFM V2 is RC4", aes, "RC4Filter", "RC4Filter", CryptMethod::Rc4, CryptMethod::Rc4},
      {"CFM None", aes, "NoneFilter", "AESV2Filter", CryptMethod::None, CryptMethod::Aes128},
      {"unknown filter name", aes, "Missing", "Missing", CryptMethod::None, CryptMethod::None},
      {"empty CF", Dictionary{}, "AESV2Filter", "RC4Filter", CryptMethod::None, CryptMethod::None},
  };
  for (const Case& c : cases) {
    // The base is a V 4 file whose key does not depend on the crypt filters, so the password user
    // still fits after they are swapped and only the methods change.
    Dictionary encrypt = encrypt_dictionary(sample("rc4-128-r4-cleartext-metadata.pdf"));
    encrypt.set("CF", c.filters);
    // Both names are cleared first; otherwise StdCF would remain in cases that want the entry
    // missing.
    encrypt.remove("StrF");
    encrypt.remove("StmF");
    if (c.strf) encrypt.set("StrF", Object::name(*c.strf));
    if (c.stmf) encrypt.set("StmF", Object::name(*c.stmf));
    auto handler = open_with(encrypt, "user");
    ASSERT_NE(handler, nullptr) << c.name;
    EXPECT_EQ(handler->string_method(), c.strings) << c.name;
    EXPECT_EQ(handler->stream_method(), c.streams) << c.name;
  }

  // AES-256 files use AESV3 unless their crypt filters name Identity, as files
  // that encrypt only embedded files do.
  Dictionary v5 = encrypt_dictionary(sample("aes-256-r5.pdf"));
  auto handler_v5 = open_with(v5, "user");
  ASSERT_NE(handler_v5, nullptr);
  EXPECT_EQ(handler_v5->stream_method(), CryptMethod::Aes256);
  v5.set("StmF", Object::name("Identity"));
  v5.set("StrF", Object::name("Identity"));
  handler_v5 = open_with(v5, "user");
  ASSERT_NE(handler_v5, nullptr);
  EXPECT_EQ(handler_v5->string_method(), CryptMethod::None);
  EXPECT_EQ(handler_v5->stream_method(), CryptMethod::None);
  v5.remove("StmF");
  v5.remove("StrF");
  // With CF and both names gone a V 5 file still uses AES-256, whereas the V 4 case without StmF
  // above leaves streams unencrypted.
  v5.remove("CF");
  handler_v5 = open_with(v5, "user");
  ASSERT_NE(handler_v5, nullptr);
  EXPECT_EQ(handler_v5->string_method(), CryptMethod::Aes256);
  EXPECT_EQ(handler_v5->stream_method(), CryptMethod::Aes256);

  // Values given by reference are followed through the resolver.
  Dictionary encrypt = encrypt_dictionary(sample("rc4-128-r4-cleartext-metadata.pdf"));
  encrypt.set("CF", Object::reference(20, 0));
  encrypt.set("StmF", Object::reference(21, 0));
  encrypt.set("V", Object::reference(22, 0));
  // Plays the part of a file lookup: three references lead to values and anything else comes back
  // unchanged, which direct entries such as R and O rely on.
  auto resolve = [&](const Object& value) -> Object {
    if (value == Object::reference(20, 0)) return aes;
    if (value == Object::reference(21, 0)) return Object::name("AESV2Filter");
    if (value == Object::reference(22, 0)) return Object::number(4);
    return value;
  };
  auto handler = create_standard_handler(encrypt, hex(kId), as_bytes("user"), 5, resolve);
  ASSERT_NE(handler, nullptr);
  // Only the stream method is checked: StrF still names StdCF, which the CF dictionary behind
  // reference 20 does not contain.
  EXPECT_EQ(handler->stream_method(), CryptMethod::Aes128);
  EXPECT_EQ(handler->encrypt_object(), 5u);
}

TEST(StandardHandler, DecryptLeavesAloneWhatIsNotEncrypted) {
  const Bytes key = hex("55831911f0f2b9a08ac3cbcc766166db");
  // The arguments after the key are the number of the Encrypt object, whether metadata are
  // encrypted, the string method and the stream method. Object 9 is therefore exempt below, and
  // metadata streams are too.
  StandardHandler handler(key, 9, false, CryptMethod::Rc4, CryptMethod::Rc4);
  const Bytes data = to_bytes("some bytes");

  // The Encrypt dictionary's own object, whatever its generation.
  EXPECT_EQ(handler.decrypt(9, 0, data, false, false), data);
  EXPECT_EQ(handler.decrypt(9, 3, data, true, false), data);
  // Metadata streams when EncryptMetadata is false; strings never count as metadata.
  EXPECT_EQ(handler.decrypt(10, 0, data, true, true), data);
  EXPECT_NE(handler.decrypt(10, 0, data, false, true), data);

  // RC4 keeps the length, also of empty data, and undoes itself.
  for (std::size_t length : {0u, 1u, 15u, 16u, 17u, 1000u}) {
    Bytes plain(length, 0x41);
    Bytes encrypted = handler.decrypt(10, 0, plain, true, false);
    EXPECT_EQ(encrypted.size(), length);
    EXPECT_EQ(handler.decrypt(10, 0, encrypted, true, false), plain);
  }
  // The object key takes in the object number and the generation.
  EXPECT_NE(handler.decrypt(10, 0, data, false, false), handler.decrypt(11, 0, data, false, false));
  EXPECT_NE(handler.decrypt(10, 0, data, false, false), handler.decrypt(10, 1, data, false, false));

  StandardHandler metadata_too(key, std::nullopt, true, CryptMethod::None, CryptMethod::Rc4);
  EXPECT_NE(metadata_too.decrypt(10, 0, data, true, true), data);
  EXPECT_EQ(metadata_too.decrypt(10, 0, data, false, false), data);
}

// AES-128 data for object 10 0: a vector and the encrypted blocks, unpadded.
Bytes aes_object_data(ByteView file_key, ByteView blocks) {
  // The vector goes first because decrypt takes the first 16 bytes of AES data as the vector and
  // the rest as blocks.
  Bytes out = hex("00112233445566778899aabbccddeeff");
  // The last argument asks for the AES form of the object key, which mixes in an extra salt; the
  // RC4 data of rc4_file pass false. The numbers must be those given to decrypt, 10 and 0, or the
  // result is noise.
  Bytes key = object_key(file_key, 10, 0, true);
  // The input must be a whole number of 16-byte blocks, as nothing is padded here; if encryption
  // gives no value, value() below throws. The view of out is used up before the insert below makes
  // out grow.
  std::optional<Bytes> encrypted = aes128_cbc_encrypt(key, ByteView(out), blocks);
  out.insert(out.end(), encrypted.value().begin(), encrypted.value().end());
  return out;
}

TEST(StandardHandler, Aes128DataAndPadding) {
  const Bytes key = hex("55831911f0f2b9a08ac3cbcc766166db");
  StandardHandler handler(key, std::nullopt, true, CryptMethod::Aes128, CryptMethod::Aes128);

  Bytes padded = to_bytes("hello");
  // hello has 5 bytes, so 11 bytes of value 11 fill the block; decrypt reads the 11 at the end and
  // drops that many.
  padded.resize(16, 11);
  EXPECT_EQ(handler.decrypt(10, 0, aes_object_data(key, padded), false, false), to_bytes("hello"));
  // A whole block of padding goes as well.
  Bytes full = to_bytes("0123456789abcdef");
  full.resize(32, 16);
  EXPECT_EQ(handler.decrypt(10, 0, aes_object_data(key, full), true, false),
            to_bytes("0123456789abcdef"));
  // A last byte of 0 or above 16 is no padding.
  for (int last : {0, 17, 0xFF}) {
    Bytes plain(16, 'x');
    // A padding count runs from 1 to 16. With 0, 17 or 255 at the end nothing is cut, so all 16
    // bytes come back.
    plain.back() = static_cast<std::uint8_t>(last);
    EXPECT_EQ(handler.decrypt(10, 0, aes_object_data(key, plain), false, false), plain);
  }

  // Data that do not fit the cipher give empty bytes.
  Bytes good = aes_object_data(key, padded);
  // The whole input is 32 bytes, a vector and one block. 0 and 5 do not fill the vector, 16 leaves
  // no block after it, and 17 and 31 break off inside the block.
  for (std::size_t length : {0u, 5u, 16u, 17u, 31u}) {
    EXPECT_TRUE(handler.decrypt(10, 0, ByteView(good).first(length), false, false).empty())
        << length;
  }
  // So does a file key too short for a 16-byte object key.
  StandardHandler short_key(hex("0102030405"), std::nullopt, true, CryptMethod::Aes128,
                            CryptMethod::Aes128);
  // An object key is 5 bytes longer than the file key, up to 16, so a 5-byte file key gives 10
  // bytes, too few for AES-128.
  EXPECT_TRUE(short_key.decrypt(10, 0, good, false, false).empty());
}

TEST(StandardHandler, Aes256DataAndPadding) {
  // NIST SP 800-38A F.2.5: the vector and two ciphertext blocks of AES-256.
  const Bytes key = hex("603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4");
  const Bytes data = hex("000102030405060708090a0b0c0d0e0f"
                         "f58c4c04d6e5f1ba779eabfb5f7bfbd69cfc4e967edb808d679f777bc6702c7d");
  const Bytes plain = hex("6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51");
  StandardHandler handler(key, std::nullopt, true, CryptMethod::Aes256, CryptMethod::Aes256);
  // The last plaintext byte 0x51 is no padding; the object number plays no part.
  EXPECT_EQ(handler.decrypt(10, 0, data, false, false), plain);
  // AES-256 uses the file key directly without deriving an object key, so another object number
  // and generation give the same bytes.
  EXPECT_EQ(handler.decrypt(77, 3, data, true, false), plain);
  // 0 and 15 do not fill the vector, 16 is the vector alone, and 40 leaves 24 bytes, one and a
  // half blocks.
  for (std::size_t length : {0u, 15u, 16u, 40u}) {
    EXPECT_TRUE(handler.decrypt(10, 0, ByteView(data).first(length), false, false).empty())
        << length;
  }
  // A file key that is not 32 bytes (an empty or damaged UE) gives empty bytes.
  StandardHandler empty_key({}, std::nullopt, true, CryptMethod::Aes256, CryptMethod::Aes256);
  EXPECT_TRUE(empty_key.decrypt(10, 0, data, false, false).empty());
}

// ---- Password forms -----------------------------------------------------------------------

TEST(StandardHandler, TriesTheLatin1FormOfLegacyPasswords) {
  // rc4-128-r3-latin1-cafe.pdf: the user password is the Latin-1 bytes of "café".
  Dictionary encrypt = encrypt_dictionary(sample("rc4-128-r3.pdf"));
  // O is replaced along with U because it is made from the user password too, encrypted under a
  // key from the owner password.
  encrypt.set("O", Object::string(hex("1db180c488f90388e74e54584125ce14"
                                      "2be0de24c6b0d37746e075b891756671")));
  encrypt.set("U", Object::string(hex("219a1351d224a4923d8c11f3abeece1b"
                                      "0122456a91bae5134273a6db134c87c4")));
  // The UTF-8 form is converted, C3 A9 becoming E9, while a lone E9 already is the stored byte and
  // is taken as it stands. The owner password opens the file as well.
  for (std::string_view password : {"caf\xc3\xa9", "caf\xe9", "owner"}) {
    auto handler = open_with(encrypt, password);
    ASSERT_NE(handler, nullptr) << password;
    EXPECT_EQ(to_hex(handler->file_key()), "0ca6125f6a0b75bf004839036dd565d6");
  }
  // None of these yields the stored bytes: the first lacks the accent, the second has a euro sign,
  // which Latin-1 cannot hold, and the third ends inside a UTF-8 sequence.
  for (std::string_view password : {"cafe", "caf\xc3\xa9\xe2\x82\xac", "caf\xc3"}) {
    EXPECT_EQ(open_with(encrypt, password), nullptr) << password;
  }
}

TEST(StandardHandler, CutsLongPasswordsOfRevision6) {
  // aes-256-r6-long-password.pdf: the user password is 127 letters p.
  Dictionary encrypt = encrypt_dictionary(sample("aes-256-r6.pdf"));
  // The four values belong together: O and U check the passwords, and OE and UE hold the file key
  // encrypted under a key from each. Replacing only some would mix two files.
  encrypt.set("O", Object::string(hex("91af8a05c8908785468e787bfd25fcdd79d246f40447beaa609274cc"
                                      "b149e72bbdc321eb536d534938a3e283425574ed")));
  encrypt.set("U", Object::string(hex("465d97c831efc71c5123131b02257d48ced7c7d7deda78d2ea136f15"
                                      "b283c4ddd3a1fcd15cfe1330696d407c150f9e2a")));
  encrypt.set("OE", Object::string(
                        hex("ed2208ca1806c1cd2e2f3702a2e8a3bb7f8ea03effbcb16acb49d34a0c6eb3e7")));
  encrypt.set("UE", Object::string(
                        hex("050cc00f52cc32469d81408a14eff789c047e2df597f3d7a6d4ffeb8695e9170")));
  const std::string key = "82f0a14cb1d01acd2fed6b4716cba1f1419d70acff5e807f4d152204cb06204a";
  // Revision 6 uses at most 127 bytes of a password, so inputs of 127, 128 and 327 bytes give the
  // same key and the letters q drop out.
  for (std::size_t extra : {0u, 1u, 200u}) {
    auto handler = open_with(encrypt, std::string(127, 'p') + std::string(extra, 'q'));
    ASSERT_NE(handler, nullptr) << extra;
    EXPECT_EQ(to_hex(handler->file_key()), key);
  }
  EXPECT_EQ(open_with(encrypt, std::string(126, 'p')), nullptr);
}

TEST(StandardHandler, TriesTheSaslprepFormOfUnicodePasswords) {
  // aes-256-r6-saslprep.pdf stores "Password\u5F33!", the SASLprep form (with
  // Unicode 3.2 tables) of "Password\U0002F874!".
  Dictionary encrypt = encrypt_dictionary(sample("aes-256-r6.pdf"));
  encrypt.set("O", Object::string(hex("b661869c6f6a0f9a1288ed47e8668ff2e8f1ad3c352aebfe091dca3d"
                                      "1c3f4f22017d3f9f213e461d6bda06f1e46f5949")));
  encrypt.set("U", Object::string(hex("549795fdfb9a56c78f1fea544d898a4a5df36561f18bca4a092d23ed"
                                      "c2f5e4e43c6208acb73c9ea1328c221eb8de205d")));
  encrypt.set("OE", Object::string(
                        hex("bd2d67f0903958a813f5176fd798708807e2eb9a96a0a1a083912fe90706e29f")));
  encrypt.set("UE", Object::string(
                        hex("942f3e09e7f511953f447b259eb4ee3358f3777ace5d250319184b724424d0bf")));
  const std::string key = "079a400dee43fda70a2a3ad75725333f4d472de8d8eede5d1ef10e29e7c83cff";
  // The first password is already in the stored form; the second holds U+2F874 as four UTF-8 bytes
  // and matches only after it is mapped to U+5F33.
  for (std::string_view password : {"Password\xe5\xbc\xb3!", "Password\xf0\xaf\xa1\xb4!"}) {
    auto handler = open_with(encrypt, password);
    ASSERT_NE(handler, nullptr) << password;
    EXPECT_EQ(to_hex(handler->file_key()), key);
  }
  // The modern decomposition of U+2F874 (U+5F53) is not the stored form.
  EXPECT_EQ(open_with(encrypt, "Password\xe5\xbd\x93!"), nullptr);
}

// ---- Encrypted files, opened whole ----------------------------------------------------

std::string fixture(std::string_view name) {
  return std::string(TOLVEX_FIXTURES_DIR) + "/encrypted/" + std::string(name);
}

constexpr std::string_view kTitle = "Quarterly r\xC3\xA9sum\xC3\xA9 \xE2\x80\x94 secret";

TEST(EncryptedFile, OpensWithTheUserAndTheOwnerPassword) {
  struct Case {
    const char* file;
    std::string user;
  };
  const std::vector<Case> cases = {
      {"rc4-40-r2.pdf", "user"},
      {"rc4-128-r3.pdf", "user"},
      {"rc4-128-r4-cleartext-metadata.pdf", "user"},
      {"aes-128-r4.pdf", "user"}, // object streams
      {"aes-128-r4-no-length.pdf", "user"},
      {"aes-128-r4-cleartext-metadata.pdf", "user"},
      {"aes-256-r5.pdf", "user"},
      {"aes-256-r6.pdf", "user"}, // object streams
      {"aes-256-r6-empty-user.pdf", ""},
      {"rc4-128-r3-latin1-cafe.pdf", "caf\xC3\xA9"},
      {"aes-256-r6-long-password.pdf", std::string(130, 'p')},
      {"aes-256-r6-saslprep.pdf", "Password\xF0\xAF\xA1\xB4!"},
  };
  for (const Case& c : cases) {
    for (const std::string& password : {c.user, std::string("owner")}) {
      SCOPED_TRACE(std::string(c.file) + " with " + password.substr(0, 20));
      Result<Document> document = Document::open(fixture(c.file), password);
      ASSERT_TRUE(document.has_value()) << document.error().display();
      EXPECT_TRUE(document->summary.encrypted);
      EXPECT_EQ(document->summary.page_count, 3u);
      EXPECT_EQ(document->summary.title, kTitle);
      EXPECT_EQ(document->summary.author, "Tolvex Fixtures");
      // Page content streams decrypt (and then inflate where qpdf compressed them).
      ASSERT_EQ(document->pages.size(), 3u);
      // Index 2 is the third page, whose text names page 3; finding it shows that the right key
      // reached the content stream and not only the strings.
      const Bytes data = page_content(document->pages.at(2), document->file);
      const std::string content(as_chars(data));
      EXPECT_NE(content.find("(Page 3 of the encrypted sample) Tj"), std::string::npos) << content;
    }
  }
}

TEST(EncryptedFile, WrongOrMissingPasswordIsPasswordRequired) {
  for (const char* file : {"rc4-40-r2.pdf", "aes-128-r4.pdf", "aes-256-r5.pdf", "aes-256-r6.pdf"}) {
    const std::string path = fixture(file);
    // No password, a wrong one and an empty one must end in the same error, so a caller can ask
    // for a password on any of them.
    for (std::optional<std::string_view> password :
         {std::optional<std::string_view>(), std::optional<std::string_view>("wrong"),
          std::optional<std::string_view>("")}) {
      Result<Document> document = Document::open(path, password);
      ASSERT_FALSE(document.has_value()) << file;
      EXPECT_EQ(document.error().display(), "password required: " + path);
    }
  }
  // The empty-password file opens without one.
  Result<Document> open = Document::open(fixture("aes-256-r6-empty-user.pdf"));
  ASSERT_TRUE(open.has_value());
  EXPECT_EQ(open->summary.title, kTitle);
}

// ---- Security set-up of a file --------------------------------------------------------

// A revision 2 file made here: the Encrypt entries of the rc4-40-r2.pdf sample
// (file key ee4fd3a223), an encrypted Title in object 6 and an encrypted page
// content stream. `trailer` replaces the trailer entries when given.
Bytes rc4_file(std::string_view trailer = {}) {
  const Bytes key = hex("ee4fd3a223");
  // Encrypts a string for the object that will hold it. The number has to match that object, since
  // it enters the key: the title is made with 6 and written into object 6.
  auto encrypted_hex = [&](std::uint32_t number, std::string_view plain) {
    return "<" + to_hex(rc4(object_key(key, number, 0, false), as_bytes(plain))) + ">";
  };
  const Sample& s = sample("rc4-40-r2.pdf");
  test::PdfBuilder pdf;
  pdf.object(1, "<< /Type /Catalog /Pages 2 0 R >>");
  pdf.object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  pdf.object(3, "<< /Type /Page /Parent 2 0 R /Contents 4 0 R >>");
  pdf.stream(4, "", rc4(object_key(key, 4, 0, false), as_bytes("BT (Hi) Tj ET")));
  // O and U are written as plain hex because they are needed to find the key and so are not
  // encrypted themselves.
  pdf.object(5, std::string("<< /Filter /Standard /V 1 /R 2 /Length 40 /P -4 /O <") + s.o +
                    "> /U <" + s.u + "> >>");
  pdf.object(6, "<< /Title " + encrypted_hex(6, "Plain title") + " >>");
  // The default trailer carries kId, without which the key of the sample would not come out. A
  // trailer passed in replaces it whole, so it must name Root, and also Encrypt and ID where the
  // test needs them.
  pdf.finish(trailer.empty() ? std::string("/Root 1 0 R /Info 6 0 R /Encrypt 5 0 R /ID [<") + kId +
                                   "><" + kId + ">]"
                             : std::string(trailer));
  return pdf.bytes();
}

TEST(SetupSecurity, DecryptsStringsAndStreamsButNotTheEncryptObject) {
  Result<PdfFile> file = PdfFile::from_bytes("made.pdf", rc4_file(), "user");
  ASSERT_TRUE(file.has_value()) << file.error().display();
  EXPECT_TRUE(file->encrypted());
  ASSERT_NE(file_state(*file).decryptor, nullptr);
  Object info = load_object(*file, 6);
  EXPECT_EQ(dict_get_text(*file, *info.as_dict(), "Title"), "Plain title");
  std::optional<Stream> content = resolve_stream(*file, Object::reference(4, 0));
  ASSERT_TRUE(content.has_value());
  EXPECT_EQ(as_chars(content->bytes()), "BT (Hi) Tj ET");
  // Parsed again with the decryptor in place, the Encrypt object keeps its bytes.
  file_state(*file).object_cache.clear();
  Object encrypt = load_object(*file, 5);
  ASSERT_NE(encrypt.as_dict(), nullptr);
  EXPECT_EQ(to_hex(*encrypt.as_dict()->get("O")->as_string()), sample("rc4-40-r2.pdf").o);
}

TEST(SetupSecurity, ARepairedFileIsDecryptedAgain) {
  // The startxref offset leads nowhere, so the map is rebuilt by scanning; the
  // objects read undecrypted during the scan must not be served afterwards.
  Bytes damaged = rc4_file();
  std::string text(as_chars(damaged));
  const std::size_t at = text.rfind("startxref\n");
  ASSERT_NE(at, std::string::npos);
  // Everything from the last startxref on is replaced. Offset 5 lies inside the %PDF header line,
  // so no section is found there.
  text.replace(at, std::string::npos, "startxref\n5\n%%EOF\n");
  Result<PdfFile> file = PdfFile::from_bytes("made.pdf", to_bytes(text), "owner");
  ASSERT_TRUE(file.has_value()) << file.error().display();
  EXPECT_TRUE(file->encrypted());
  Object info = load_object(*file, 6);
  ASSERT_NE(info.as_dict(), nullptr);
  EXPECT_EQ(dict_get_text(*file, *info.as_dict(), "Title"), "Plain title");
  EXPECT_FALSE(PdfFile::from_bytes("made.pdf", to_bytes(text), "wrong").has_value());
}

TEST(SetupSecurity, RefusedPasswordIsPasswordRequiredWithThePath) {
  // The trailer has no ID, so the derived key differs and even the right password user no longer
  // matches U.
  Result<PdfFile> file =
      PdfFile::from_bytes("made.pdf", rc4_file("/Root 1 0 R /Encrypt 5 0 R"), "user");
  ASSERT_FALSE(file.has_value());
  EXPECT_EQ(file.error().display(), "password required: made.pdf");
}

// An Encrypt entry that leads to no dictionary describes no encryption, so the
// file opens as stored; a dictionary naming another handler (or none) is
// refused with that name, since no password can open it.
TEST(SetupSecurity, MalformedEncryptEntries) {
  const std::string id = std::string("/ID [<") + kId + "><" + kId + ">]";
  for (const std::string& trailer :
       {"/Root 1 0 R /Encrypt 99 0 R " + id, "/Root 1 0 R /Encrypt 7 " + id,
        "/Root 1 0 R /Encrypt (Standard) " + id}) {
    Result<PdfFile> file = PdfFile::from_bytes("made.pdf", rc4_file(trailer), "user");
    ASSERT_TRUE(file.has_value()) << trailer << ": " << file.error().display();
    EXPECT_FALSE(file->encrypted()) << trailer;
    EXPECT_EQ(file_state(*file).decryptor, nullptr);
  }

  // Object 2 is the page tree root, a dictionary without Filter, hence (none) in the message.
  Result<PdfFile> no_filter =
      PdfFile::from_bytes("made.pdf", rc4_file("/Root 1 0 R /Encrypt 2 0 R " + id), "user");
  ASSERT_FALSE(no_filter.has_value());
  EXPECT_EQ(no_filter.error().display(), "unsupported: unsupported security handler: (none)");

  Result<PdfFile> file = PdfFile::from_bytes("made.pdf", rc4_file(), "user");
  ASSERT_TRUE(file.has_value());
  file_state(*file).trailer.set("Encrypt", Dictionary{{"Filter", Object::name("Adobe.PubSec")}});
  Result<void> result = setup_security(*file, as_bytes("user"));
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error(), Error::unsupported("unsupported security handler: Adobe.PubSec"));
  EXPECT_TRUE(file->encrypted());
  // The decryptor left by the first set-up has to be gone, while encrypted() stays true, so the
  // refusal is not mistaken for a plain file.
  EXPECT_EQ(file_state(*file).decryptor, nullptr);
}

TEST(SetupSecurity, AbsentOrNullEncryptIsNotEncrypted) {
  // A null value counts as an absent entry in PDF, so both trailers behave alike and the password
  // is ignored.
  for (const char* trailer : {"/Root 1 0 R", "/Root 1 0 R /Encrypt null"}) {
    Result<PdfFile> file = PdfFile::from_bytes("made.pdf", rc4_file(trailer), "anything");
    ASSERT_TRUE(file.has_value()) << trailer;
    EXPECT_FALSE(file->encrypted());
    EXPECT_EQ(file_state(*file).decryptor, nullptr);
  }
}

TEST(EncryptedFile, SummaryProbeReportsTheDecryptedTitle) {
  // The probe must report the same title and page count as a full open of this file does in
  // OpensWithTheUserAndTheOwnerPassword.
  Result<ProbeSummary> summary = load_probe_summary(fixture("aes-256-r6.pdf"), "user");
  ASSERT_TRUE(summary.has_value());
  EXPECT_TRUE(summary->encrypted);
  EXPECT_EQ(summary->title, kTitle);
  EXPECT_EQ(summary->page_count, 3u);
}

} // namespace
} // namespace tolvex
