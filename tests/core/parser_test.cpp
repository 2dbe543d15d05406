#include "core/parser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tolvex {
namespace {

using namespace std::string_view_literals;

Result<Object> parse(std::string_view input) {
  Parser parser(as_bytes(input));
  return parser.parse_object();
}

Object parse_ok(std::string_view input) {
  Result<Object> result = parse(input);
  EXPECT_TRUE(result.has_value()) << "input: " << input << " error: " << result.error().debug();
  return result.value_or(Object());
}

std::string parse_failure(std::string_view input) {
  Result<Object> result = parse(input);
  if (result) return "(parsed)";
  EXPECT_EQ(result.error().kind(), ErrorKind::Parse);
  return result.error().message();
}

Object num(double value) { return Object::number(value); }
Object ref(std::uint32_t number, std::uint16_t generation) {
  return Object::reference(number, generation);
}

std::vector<std::string> keys_of(const Dictionary& dict) {
  std::vector<std::string> keys;
  for (const DictEntry& entry : dict)
    keys.push_back(entry.key);
  return keys;
}

TEST(Parser, NumbersAndReferences) {
  const std::vector<std::pair<std::string_view, Object>> cases = {
      {"1 0 R", ref(1, 0)},
      {"[1 0]", Array{num(1), num(0)}},
      {"[1 2 3 R]", Array{num(1), ref(2, 3)}},
      {"[1 2 R 3 4 R]", Array{ref(1, 2), ref(3, 4)}},
      {"-5 0 R", ref(0, 0)},
      {"1 70000 R", ref(1, 65535)},
      {"4294967296 0 R", ref(4294967295u, 0)},
      {"1.9 0.5 R", ref(1, 0)},
      {"3 -2 R", ref(3, 0)},
      {"[1 2 /R]", Array{num(1), num(2), Object::name("R")}},
      {"[(a) <62> /N true false null]",
       Array{Object::string("a"), Object::string("b"), Object::name("N"), Object::boolean(true),
             Object::boolean(false), Object()}},
      {"[[] [[1]]]", Array{Array{}, Array{Array{num(1)}}}},
  };
  for (const auto& [input, expected] : cases) {
    EXPECT_EQ(parse_ok(input), expected) << "input: " << input;
  }
}

TEST(Parser, LookAheadIsGivenBackInOrder) {
  std::string_view input = "1 2 /X";
  Parser parser(as_bytes(input));
  EXPECT_EQ(parser.parse_object().value(), num(1));
  Token second = parser.read_token();
  EXPECT_EQ(second.kind, TokenKind::Number);
  EXPECT_EQ(second.number, 2);
  EXPECT_EQ(parser.read_token().text(), "X");

  // Pushed-back tokens are read before the data, last pushed first.
  std::string_view rest = "R";
  Parser pushed(as_bytes(rest));
  pushed.push_back_token(Token::of_number(0));
  pushed.push_back_token(Token::of_number(5));
  EXPECT_EQ(pushed.parse_object().value(), ref(5, 0));
}

TEST(Parser, DictionaryKeysValuesAndStrayTokens) {
  struct DictCase {
    std::string_view input;
    Dictionary expected;
  };
  const std::vector<DictCase> cases = {
      {"<< /A >>", {{"A", Object()}}},
      {"<</A/B>>", {{"A", Object::name("B")}}},
      {"<</A 1 /A 2>>", {{"A", num(2)}}},
      {"<</A 1 R>>", {{"A", num(1)}}},
      {"<< /A 1 2 /B 3 >>", {{"A", num(1)}, {"B", num(3)}}},
      {"<< /A 1 /B 2 /A 3 >>", {{"A", num(3)}, {"B", num(2)}}},
      // Anything in the place of a key is dropped, an array opener included.
      {"<< 5 (x) [ /K 1 ] ) {/L 2 >>", {{"K", num(1)}, {"L", num(2)}}},
      {"<< /A << /B [1 2 0 R] >> /C <</D>> >>",
       {{"A", Dictionary{{"B", Array{num(1), ref(2, 0)}}}}, {"C", Dictionary{{"D", Object()}}}}},
      {"<<>>", {}},
  };
  for (const DictCase& c : cases) {
    Object parsed = parse_ok(c.input);
    ASSERT_NE(parsed.as_dict(), nullptr) << c.input;
    EXPECT_EQ(*parsed.as_dict(), c.expected) << "input: " << c.input;
    EXPECT_EQ(keys_of(*parsed.as_dict()), keys_of(c.expected)) << "input: " << c.input;
  }
}

TEST(Parser, LargeDictionaryKeepsFirstPositionOfRepeatedKeys) {
  std::string input = "<<";
  for (int i = 0; i < 100; ++i)
    input += " /K" + std::to_string(i) + " " + std::to_string(i);
  input += " /K0 (first) /K99 (last) /K50 /N >>";
  Object parsed = parse_ok(input);
  const Dictionary* dict = parsed.as_dict();
  ASSERT_NE(dict, nullptr);
  ASSERT_EQ(dict->size(), 100u);
  EXPECT_EQ(dict->entries().front().key, "K0");
  EXPECT_EQ(*dict->get("K0"), Object::string("first"));
  EXPECT_EQ(dict->entries().back().key, "K99");
  EXPECT_EQ(*dict->get("K99"), Object::string("last"));
  EXPECT_EQ(dict->entries().at(50).key, "K50");
  EXPECT_TRUE(dict->get("K50")->is_name("N"));
  EXPECT_EQ(*dict->get("K51"), num(51));
}

TEST(Parser, MalformedObjectMessages) {
  const std::vector<std::pair<std::string_view, std::string_view>> cases = {
      {"", "Unexpected end of data at offset 0."},
      {"  % c", "Unexpected end of data at offset 5."},
      {"]", "Unexpected token 'ArrayEnd' at offset 1."},
      {" >>", "Unexpected token 'DictionaryEnd' at offset 3."},
      {"endobj", "Unexpected token 'endobj' at offset 6."},
      {")", "Unexpected token ')' at offset 1."},
      {"[1 2", "Unterminated array."},
      {"[[[", "Unterminated array."},
      {"<< /A", "Unexpected end of data at offset 5."},
      {"<< /A 1", "Unterminated dictionary."},
      // Skipped stray tokens leave the container to end the data.
      {"[ 1 } ", "Unterminated array."},
      {"<< /A } ", "Unexpected end of data at offset 8."},
      {"<<>> stream\nabc", "Unterminated stream at offset 12."},
      {"[<< /Length 2 >> stream\r\nab", "Unterminated stream at offset 25."},
  };
  for (const auto& [input, message] : cases) {
    EXPECT_EQ(parse_failure(input), message) << "input: " << input;
  }
}

// A token that cannot start a value is skipped inside a container and the rest
// kept, so one bad token does not lose a page, a font's widths or the catalog;
// "endobj" closes whatever is still open.
TEST(Parser, StrayTokensInsideContainersAreSkipped) {
  const std::vector<std::pair<std::string_view, Object>> cases = {
      {"[1 2 } 3]", Array{num(1), num(2), num(3)}},
      {"[ 1 R ]", Array{num(1)}},
      {"[1 >> 2 { ) 3]", Array{num(1), num(2), num(3)}},
      {"[0 0 1e30 1e30]", Array{num(0), num(0), num(1e30), num(1e30)}},
      {"[1 2 endobj", Array{num(1), num(2)}},
      {"[[1 << /A [2 endobj", Array{Array{num(1), Dictionary{{"A", Array{num(2)}}}}}},
  };
  for (const auto& [input, expected] : cases) {
    EXPECT_EQ(parse_ok(input), expected) << "input: " << input;
  }

  // In a dictionary the key keeps the next value after the stray tokens, or null
  // when the dictionary ends first.
  Object dict = parse_ok("<< /A ] } 1 /B foo >> ");
  ASSERT_TRUE(dict.as_dict());
  EXPECT_EQ(keys_of(*dict.as_dict()), (std::vector<std::string>{"A", "B"}));
  EXPECT_EQ(*dict.as_dict()->get("A"), num(1));
  EXPECT_TRUE(dict.as_dict()->get("B")->is_null());
  Object cut = parse_ok("<< /Type /Page /MediaBox [0 0 612 792 endobj");
  ASSERT_TRUE(cut.as_dict());
  EXPECT_EQ(*cut.as_dict()->get("MediaBox"), (Array{num(0), num(0), num(612), num(792)}));
  EXPECT_TRUE(parse_ok("<< /A endobj").as_dict()->get("A")->is_null());

  // An indirect object cut short by "endobj" ends there, and "endobj" is read
  // once.
  Parser parser(as_bytes("7 0 obj\n[1 (a) /N endobj\n8 0 obj 5 endobj"));
  Result<IndirectObject> first = parser.parse_indirect_object(0);
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(first->object, (Array{num(1), Object::string("a"), Object::name("N")}));
  Token next = parser.read_token();
  EXPECT_EQ(next.kind, TokenKind::Number);
  EXPECT_EQ(next.number, 8);
}

TEST(Parser, DeepNestingFailsCleanly) {
  // Exactly the limit parses; one level more fails.
  std::string deepest(kMaxObjectNesting, '[');
  deepest += std::string(kMaxObjectNesting, ']');
  EXPECT_TRUE(parse(deepest).has_value());
  std::string too_deep = "[" + deepest + "]";
  EXPECT_EQ(parse_failure(too_deep),
            "Objects nested too deeply at offset " + std::to_string(kMaxObjectNesting + 1) + ".");

  // A megabyte of openers fails at the limit without touching the rest: the
  // failure lies within the first kMaxObjectNesting + 1 openers.
  const std::size_t megabyte = 1 << 20;
  std::string mixed;
  while (mixed.size() < megabyte)
    mixed += "<</A[";
  std::string dictionaries;
  while (dictionaries.size() < megabyte)
    dictionaries += "<</A";
  const std::string prefix = "Objects nested too deeply at offset ";
  for (const std::string& input : {std::string(megabyte, '['), mixed, dictionaries}) {
    const std::string failure = parse_failure(input);
    ASSERT_TRUE(failure.starts_with(prefix)) << failure;
    const std::size_t offset = std::stoul(failure.substr(prefix.size()));
    EXPECT_LE(offset, 5 * (kMaxObjectNesting + 1)) << input.substr(0, 8);
  }
  // Openers in the place of a key are dropped, so bare "<<" never nests.
  std::string openers;
  for (std::size_t i = 0; i < megabyte / 2; ++i)
    openers += "<<";
  EXPECT_EQ(parse_failure(openers), "Unterminated dictionary.");
}

struct StreamCase {
  std::string_view input;
  std::string_view data;
  std::string_view after; // the keyword that follows the stream
};

TEST(Parser, StreamDataByLengthOrByScan) {
  const std::vector<StreamCase> cases = {
      {"<</Length 5>>stream\r\nhello\nendstream endobj", "hello", "endobj"},
      // A wrong, out-of-range or unusable Length leaves it to the scan.
      {"<</Length 3>>stream\r\nhello\nendstream endobj", "hello", "endobj"},
      {"<</Length 99>>stream\r\nhello\nendstream endobj", "hello", "endobj"},
      {"<</Length -1>>stream\nhello\r\nendstream endobj", "hello", "endobj"},
      {"<</Length /L>>stream\nhello\rendstream endobj", "hello", "endobj"},
      {"<<>>stream\nhello endstream endobj", "hello ", "endobj"},
      // A correct Length lets the data hold the word.
      {"<</Length 13>>stream\nxxendstreamxx\nendstream endobj", "xxendstreamxx", "endobj"},
      {"<</Length 13>>stream\nxxendstreamxx \r\n endstream endobj", "xxendstreamxx", "endobj"},
      {"<</Length 12>>stream\nxxendstreamxx\nendstream endobj", "xx", "xx"},
      // Only the line break after "stream" is skipped; a space is data.
      {"<</Length 7>>stream \nhello\nendstream endobj", " \nhello", "endobj"},
      {"<</Length 5>>stream\rhello endstream endobj", "hello", "endobj"},
      {"<</Length 0>>stream\nendstream endobj", "", "endobj"},
      {"<<>>stream\n\nendstream endobj", "", "endobj"},
      {"<<>>stream\r\n\r\nendstream endobj", "\r", "endobj"},
      {"<<>>stream\nendstreamer", "", "er"},
      // A damaged end keyword where the Length ends confirms the Length.
      {"<</Length 5>>stream\nhello\nendstrxam endobj 2 0 obj<<>>stream\nx\nendstream", "hello",
       "endobj"},
      {"<</Length 5>>stream\nhello\nendstram endobj", "hello", "endobj"},
      {"<</Length 5>>stream\nhello\nendobj 2 0 obj", "hello", "endobj"},
      // Digits glued to the data before "0 obj" are no object header.
      {"<<>>stream\nab1 0 obj\nendstream x", "ab1 0 obj", "x"},
  };
  for (const StreamCase& c : cases) {
    Parser parser(as_bytes(c.input));
    Result<Object> result = parser.parse_object();
    ASSERT_TRUE(result.has_value()) << c.input << ": " << result.error().debug();
    const Stream* stream = result->as_stream();
    ASSERT_NE(stream, nullptr) << c.input;
    EXPECT_EQ(as_chars(stream->bytes()), c.data) << "input: " << c.input;
    EXPECT_EQ(parser.read_token().text(), c.after) << "input: " << c.input;
  }

  // The scan never reads into the next object: the data end before its header,
  // without a damaged keyword and endobj in front of it, and the header is
  // read next.
  const std::vector<std::pair<std::string_view, double>> before_header = {
      {"<<>>stream\nhello\nendstrxam\nendobj\n2 0 obj<<>>stream\nx\nendstream", 2},
      {"<</Length 3>>stream\nhello endobj\r\n12 0 obj (next) endobj", 12},
      {"<<>>stream\nhello\n2 0 obj", 2},
  };
  for (const auto& [input, number] : before_header) {
    Parser parser(as_bytes(input));
    Result<Object> result = parser.parse_object();
    ASSERT_TRUE(result.has_value()) << input << ": " << result.error().debug();
    ASSERT_NE(result->as_stream(), nullptr) << input;
    EXPECT_EQ(as_chars(result->as_stream()->bytes()), "hello") << input;
    EXPECT_EQ(parser.read_token().number, number) << input;
  }

  // Streams nest like any other value.
  Object array = parse_ok("[<</Length 2>>stream\nab\nendstream 5]");
  ASSERT_EQ(array.as_array()->size(), 2u);
  EXPECT_EQ(as_chars(array.as_array()->at(0).as_stream()->bytes()), "ab");
  EXPECT_EQ(array.as_array()->at(1), num(5));
}

TEST(Parser, LengthReferenceGoesThroughTheResolver) {
  std::string_view input = "<</Length 9 0 R>>stream\nxxendstreamxx\nendstream";
  std::vector<ObjectRef> asked;
  auto data_with = [&](LengthResolver resolver) {
    Parser parser(as_bytes(input), 0, std::move(resolver), nullptr);
    return std::string(as_chars(parser.parse_object().value().as_stream()->bytes()));
  };
  EXPECT_EQ(data_with([&](ObjectRef r) -> std::optional<std::int64_t> {
              asked.push_back(r);
              return 13;
            }),
            "xxendstreamxx");
  EXPECT_EQ(asked, (std::vector<ObjectRef>{{9, 0}}));
  // No resolver, or no answer: the scan stops at the first "endstream".
  EXPECT_EQ(data_with(nullptr), "xx");
  EXPECT_EQ(data_with([](ObjectRef) { return std::optional<std::int64_t>(); }), "xx");
}

TEST(Parser, IndirectObjects) {
  std::string_view input = "junk 7 0 obj 42 trailer 8 1 obj (x) endobj 9 0 obj 7 0 R endobj 3 0 R";
  Parser parser(as_bytes(input));

  parser.push_back_token(Token::keyword("stale"));
  Result<IndirectObject> seven = parser.parse_indirect_object(5);
  ASSERT_TRUE(seven.has_value()) << seven.error().debug();
  EXPECT_EQ(seven->number, 7u);
  EXPECT_EQ(seven->generation, 0u);
  EXPECT_EQ(seven->object, num(42));
  // No "endobj": the token after the object is given back.
  EXPECT_TRUE(parser.expect_keyword("trailer"));

  Result<IndirectObject> eight = parser.parse_indirect_object(24);
  ASSERT_TRUE(eight.has_value()) << eight.error().debug();
  EXPECT_EQ(eight->number, 8u);
  EXPECT_EQ(eight->generation, 1u);
  EXPECT_EQ(eight->object, Object::string("x"));
  EXPECT_EQ(parser.object_number, 8u);
  EXPECT_EQ(parser.generation, 1u);
  EXPECT_FALSE(parser.expect_keyword("endobj")); // consumed by the parse

  Result<IndirectObject> nine = parser.parse_indirect_object(43);
  ASSERT_TRUE(nine.has_value()) << nine.error().debug();
  EXPECT_EQ(nine->object, ref(7, 0));

  for (std::uint64_t offset : {0u, 64u, 1000u}) {
    Result<IndirectObject> missing = parser.parse_indirect_object(offset);
    ASSERT_FALSE(missing.has_value());
    EXPECT_EQ(missing.error().message(),
              "No indirect object at offset " + std::to_string(offset) + ".");
  }

  // A failing object inside the header passes its own error through.
  std::string_view broken = "1 0 obj [1 2";
  Parser broken_parser(as_bytes(broken));
  EXPECT_EQ(broken_parser.parse_indirect_object(0).error().message(), "Unterminated array.");
}

// Records each call and marks decrypted data so tests can see which path ran.
class RecordingDecryptor : public Decryptor {
public:
  struct Call {
    std::uint32_t number;
    std::uint16_t generation;
    std::string data;
    bool is_stream;
    bool is_metadata;
    friend bool operator==(const Call&, const Call&) = default;
  };
  mutable std::vector<Call> calls;

  Bytes decrypt(std::uint32_t number, std::uint16_t generation, ByteView data, bool is_stream,
                bool is_metadata) const override {
    calls.push_back({number, generation, std::string(as_chars(data)), is_stream, is_metadata});
    return to_bytes("D:" + std::string(as_chars(data)));
  }
};

TEST(Parser, DecryptsWithTheIdentityOfTheObjectsHeader) {
  std::string_view input = "7 0 obj << /S (abc) /K [<6465>] /N /plain >> endobj "
                           "8 0 obj << /Type /XRef /Length 2 >> stream\nxr\nendstream endobj "
                           "9 2 obj << /Type /Metadata /Length 2 >> stream\nmd\nendstream endobj "
                           "10 0 obj << /Length 2 >> stream\nst\nendstream endobj";
  auto decryptor = std::make_shared<RecordingDecryptor>();
  // The loader passes the generation from the cross-reference entry; the header wins.
  Parser parser(as_bytes(input), 0, nullptr, decryptor, 7, 3);

  Result<IndirectObject> seven = parser.parse_indirect_object(0);
  ASSERT_TRUE(seven.has_value());
  const Dictionary* dict = seven->object.as_dict();
  EXPECT_EQ(*dict->get("S"), Object::string("D:abc"));
  EXPECT_EQ(dict->get("K")->as_array()->at(0), Object::string("D:de"));
  EXPECT_TRUE(dict->get("N")->is_name("plain"));

  auto stream_at = [&](std::string_view header) {
    std::size_t offset = input.find(header);
    return parser.parse_indirect_object(offset).value().object;
  };
  EXPECT_EQ(as_chars(stream_at("8 0 obj").as_stream()->bytes()), "xr");
  EXPECT_EQ(as_chars(stream_at("9 2 obj").as_stream()->bytes()), "D:md");
  EXPECT_EQ(as_chars(stream_at("10 0 obj").as_stream()->bytes()), "D:st");

  using Call = RecordingDecryptor::Call;
  EXPECT_EQ(decryptor->calls, (std::vector<Call>{{7, 0, "abc", false, false},
                                                 {7, 0, "de", false, false},
                                                 {9, 2, "md", true, true},
                                                 {10, 0, "st", true, false}}));

  // Outside an indirect object (identity 0) nothing is decrypted.
  decryptor->calls.clear();
  std::string_view direct = "<< /S (abc) >>";
  Parser outside(as_bytes(direct), 0, nullptr, decryptor);
  EXPECT_EQ(*outside.parse_object().value().as_dict()->get("S"), Object::string("abc"));
  EXPECT_TRUE(decryptor->calls.empty());
}

} // namespace
} // namespace tolvex
