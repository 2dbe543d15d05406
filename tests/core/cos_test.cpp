/*
 * Checks the PDF object model on values built in memory: dictionaries, copies of nested objects
 * and streams, the decoding of text strings to UTF-8, and the texts of errors. The object tests
 * change a copy and then read the original, or compare addresses to see what two copies share. The
 * decoding tests go from raw bytes to expected UTF-8 bytes, first with a byte order mark and then
 * without one.
 */
#include "core/cos.h"

#include <gtest/gtest.h>

#include "base/error.h"

namespace tolvex {
namespace {

// Taking a list of byte values lets a test include 0x00, which would end a plain string literal.
std::string text_string(std::initializer_list<std::uint8_t> bytes) {
  Bytes data(bytes);
  return decode_text_string(data);
}

TEST(Dictionary, SetReplacesInPlaceOrAppends) {
  Dictionary dict;
  dict.set("A", Object::number(1));
  dict.set("B", Object::number(2));
  dict.set("C", Object::number(3));
  // The new value has another kind, yet B keeps its second place: the order stays A, B, C, D and
  // does not become A, C, B, D.
  dict.set("B", Object::name("x"));
  // Setting a key to null keeps it as an entry, so D still shows up in the iteration.
  dict.set(std::string("D"), Object::null());
  std::vector<std::string> keys;
  for (const DictEntry& entry : dict) keys.push_back(entry.key);
  EXPECT_EQ(keys, (std::vector<std::string>{"A", "B", "C", "D"}));
  EXPECT_TRUE(dict.get("B")->is_name("x"));
  EXPECT_EQ(dict.get("type"), nullptr);
}

TEST(Dictionary, KeysAreExactBytes) {
  Dictionary dict{{"Type", Object::name("Page")}};
  EXPECT_EQ(dict.get("type"), nullptr);
  EXPECT_EQ(dict.get("Type "), nullptr);
  EXPECT_NE(dict.get("Type"), nullptr);
}

TEST(Object, CopiesAreIndependent) {
  Dictionary inner{{"K", Object::number(1)}};
  // The dictionary sits inside an array so that a copy sharing its inner levels would let the
  // change to K show in the original.
  Object original(Array{Object(inner), Object::string("abc")});
  Object copy = original;
  copy.as_array_mut()->at_mut(0).as_dict_mut()->set("K", Object::number(2));
  copy.as_array_mut()->push_back(Object::boolean(true));
  EXPECT_EQ(original.as_array()->size(), 2u);
  EXPECT_EQ(original.as_array()->at(0).as_dict()->get("K")->as_number(), 1.0);
  EXPECT_EQ(copy.as_array()->at(0).as_dict()->get("K")->as_number(), 2.0);

  Stream stream(Dictionary{}, to_bytes("data"));
  Object a(stream);
  Object b = a;
  b.as_stream_mut()->data.mut().push_back('!');
  EXPECT_EQ(a.as_stream()->bytes().size(), 4u);
  EXPECT_EQ(b.as_stream()->bytes().size(), 5u);
}

TEST(Object, CopiesShareLongStringsAndNames) {
  // Every lookup through a reference copies the value: a long string or name
  // named from many places must not be copied byte by byte each time.
  const std::string long_text(1000, 'n');
  const Object name = Object::name(long_text);
  const Object string = Object::string(long_text);
  const Object name_copy = name;
  const Object string_copy = string;
  // as_name and as_string return pointers, so these two checks compare addresses and prove shared
  // storage; the dereferenced check after them compares the text.
  EXPECT_EQ(name_copy.as_name(), name.as_name());
  EXPECT_EQ(string_copy.as_string(), string.as_string());
  EXPECT_EQ(*name_copy.as_name(), long_text);
  // Equality goes by content, so a name built separately from the same text is equal too.
  EXPECT_EQ(name, Object::name(long_text));
  EXPECT_NE(name, Object::name(long_text + "x"));
  EXPECT_EQ(Object::string("ab"), Object::string("ab"));
  EXPECT_TRUE(Object::name("Page").is_name("Page"));
}

TEST(Object, StreamIsNotADictionary) {
  Object stream(Stream(Dictionary{{"Length", Object::number(0)}}, {}));
  EXPECT_EQ(stream.as_dict(), nullptr);
  EXPECT_NE(stream.as_stream(), nullptr);
  EXPECT_EQ(stream.kind(), ObjectKind::Stream);
}

TEST(TextString, ByteOrderMarks) {
  // U+FFFD, the replacement character, in UTF-8.
  const std::string r = "\xEF\xBF\xBD";
  EXPECT_EQ(text_string({0xFE, 0xFF}), "");
  // The odd byte left after the last full pair is dropped.
  EXPECT_EQ(text_string({0xFE, 0xFF, 0x00, 0x41, 0x00}), "A");
  // A high surrogate without its partner becomes one replacement character, and the unit after it
  // is still read as A.
  EXPECT_EQ(text_string({0xFE, 0xFF, 0xD8, 0x00, 0x00, 0x41}), r + "A");
  // The pair D83D DE00 combines to 0x10000 + 0xF400 + 0x200 = U+1F600.
  EXPECT_EQ(text_string({0xFE, 0xFF, 0xD8, 0x3D, 0xDE, 0x00}), "\xF0\x9F\x98\x80");
  EXPECT_EQ(text_string({0xEF, 0xBB, 0xBF, 0xC3, 0xA9}), "\xC3\xA9");
  EXPECT_EQ(text_string({0xEF, 0xBB, 0xBF, 0xFF}), r);
  // Two of the three mark bytes are no mark, so they decode as ordinary characters.
  EXPECT_EQ(text_string({0xEF, 0xBB}), "\xC3\xAF\xC2\xBB");
  // A little-endian mark is not recognised.
  EXPECT_EQ(text_string({0xFF, 0xFE, 0x41, 0x00}), std::string("\xC3\xBF\xC3\xBE" "A\0", 6));
}

TEST(TextString, WithoutMarkUsesPdfDocEncoding) {
  EXPECT_EQ(text_string({0x8D, 'H', 'i', 0x8E}), "\xE2\x80\x9CHi\xE2\x80\x9D");
  EXPECT_EQ(text_string({0x18, 0x80, 0x93, 0xA0}), "\xCB\x98\xE2\x80\xA2\xEF\xAC\x81\xE2\x82\xAC");
  EXPECT_EQ(text_string({0x41, 0xE9}), "A\xC3\xA9");
  // Codes the encoding leaves undefined keep their byte value.
  EXPECT_EQ(text_string({0x9F, 0xAD}), "\xC2\x9F\xC2\xAD");
}

TEST(TextString, Latin1IsOneCharacterPerByte) {
  // 0x93 tells the two decoders apart: here it stays U+0093, while PDFDocEncoding above turns it
  // into the fi ligature.
  Bytes bytes{0x41, 0xE9, 0x93};
  EXPECT_EQ(latin1_to_string(bytes), "A\xC3\xA9\xC2\x93");
}

TEST(Error, DisplayAndDebugTexts) {
  EXPECT_EQ(Error::parse("Unterminated array.").display(), "parse error: Unterminated array.");
  EXPECT_EQ(Error::io("x").display(), "io error: x");
  EXPECT_EQ(Error::filter("x").display(), "filter error: x");
  EXPECT_EQ(Error::password_required("p").display(), "password required: p");
  EXPECT_EQ(Error::unsupported("u").display(), "unsupported: u");
  EXPECT_EQ(Error::cancelled().display(), "cancelled");
  // The debug form escapes quotes inside the message; a cancelled error has no message and so no
  // parentheses.
  EXPECT_EQ(Error::parse("a \"b\"").debug(), "Parse(\"a \\\"b\\\"\")");
  EXPECT_EQ(Error::cancelled().debug(), "Cancelled");
}

}  // namespace
}  // namespace tolvex
