/*
 * Runs short byte strings through the lexer and compares what comes out with literal expectations.
 * Most checks flatten tokens to text with describe(), either for a whole input through lex_all()
 * or for a single token through first_token(). Others inspect the token and the lexer's public
 * position directly, because flattened text shows neither where a token ended nor the sign of a
 * zero it compares equal to. The last test swaps fixed inputs for generated ones and checks
 * progress alone.
 */
#include "core/lexer.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace tolvex {
namespace {

// "Kind" or "Kind:content", with bytes outside printable ASCII as \xHH.
std::string describe(const Token& token) {
  // The payload accessor is chosen by kind: a number has its own field, a string holds raw bytes,
  // and names and keywords hold text in which a high byte has already become UTF-8. Thus byte E9
  // shows as \xE9 in a string but as \xC3\xA9 in a keyword.
  std::string out(token_kind_name(token.kind));
  std::string_view content;
  switch (token.kind) {
  case TokenKind::Number: {
    char buffer[64];
    // to_chars writes the shortest text that reads back as the same double, at most 24 characters,
    // so the buffer cannot run out and the expected strings do not depend on a chosen precision.
    auto result = std::to_chars(buffer, buffer + sizeof buffer, token.number);
    return out + ":" + std::string(buffer, result.ptr);
  }
  case TokenKind::String: content = as_chars(token.bytes()); break;
  case TokenKind::Name:
  case TokenKind::Keyword: content = token.text(); break;
  default: return out;
  }
  out += ':';
  for (char c : content) {
    // Where char is signed, byte E9 is negative; without the cast, the shift below would give a
    // negative index into kHex.
    auto byte = static_cast<unsigned char>(c);
    // The backslash is escaped too, as \x5C, so that a \x in the output can only come from an
    // escape and not from the content.
    if (byte >= 0x20 && byte < 0x7F && byte != '\\') {
      out += c;
    } else {
      constexpr char kHex[] = "0123456789ABCDEF";
      out += "\\x";
      out += kHex[byte >> 4];
      out += kHex[byte & 15];
    }
  }
  return out;
}

// Eof itself is not listed. Since a lone ">" also reads as Eof, the list can end before the input
// does, as with "1 > 2".
std::vector<std::string> lex_all(std::string_view input) {
  Lexer lexer(as_bytes(input));
  std::vector<std::string> out;
  for (;;) {
    Token token = lexer.next_token();
    if (token.kind == TokenKind::Eof) break;
    out.push_back(describe(token));
  }
  return out;
}

// The token may view the input rather than own its content, so the input has to outlive any use of
// text() or bytes(). Passing a temporary string is fine where only the number is read.
Token first_token(std::string_view input) {
  Lexer lexer(as_bytes(input));
  return lexer.next_token();
}

struct Case {
  std::string_view input;
  std::vector<std::string> expected;
};

TEST(Lexer, TokenSequences) {
  // Literal words match by whole run and exact case, so "nulls" and "True" stay keywords. A
  // comment ends at a bare CR as well as at LF, which is why the 2 in "1%c\r2%c" is still read.
  const std::vector<Case> cases = {
      {"  % note\n 12", {"Number:12"}},
      {"1%c\r2%c", {"Number:1", "Number:2"}},
      {"<< /Type /Page >>", {"DictionaryStart", "Name:Type", "Name:Page", "DictionaryEnd"}},
      {"[1 2]", {"ArrayStart", "Number:1", "Number:2", "ArrayEnd"}},
      {"//", {"Name:", "Name:"}},
      {"/ 1", {"Name:", "Number:1"}},
      {"/A/B", {"Name:A", "Name:B"}},
      {"true false null", {"True", "False", "Null"}},
      {"True nulls falsey", {"Keyword:True", "Keyword:nulls", "Keyword:falsey"}},
      {"{}", {"Keyword:{", "Keyword:}"}},
      {"{a}", {"Keyword:{", "Keyword:a", "Keyword:}"}},
      {"BT T* ' \" d0 ET",
       {"Keyword:BT", "Keyword:T*", "Keyword:'", "Keyword:\"", "Keyword:d0", "Keyword:ET"}},
      {"5 0 obj", {"Number:5", "Number:0", "Keyword:obj"}},
      {"0 R/X", {"Number:0", "Keyword:R", "Name:X"}},
      // A stray ")" is a keyword of its own, so readers move past it.
      {") )x", {"Keyword:)", "Keyword:)", "Keyword:x"}},
      // Regular runs end at delimiters.
      {"abc(d)e", {"Keyword:abc", "String:d", "Keyword:e"}},
      {"a\x01"
       "b",
       {"Keyword:a\\x01b"}},
      {"\xE9t\xE9", {"Keyword:\\xC3\\xA9t\\xC3\\xA9"}},
      // A lone ">" reads as the end.
      {"1 > 2", {"Number:1"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(lex_all(c.input), c.expected) << "input: " << c.input;
  }
}

TEST(Lexer, Numbers) {
  // A number ends where the next character cannot continue it, and the rest starts a new token:
  // "1.2.3" splits at the second dot into 1.2 and .3. A sign or dot without digits counts as 0, so
  // "--5" gives 0 and then -5. Doubles near 123456789012345678 lie 16 apart, hence the expected
  // 123456789012345680.
  const std::vector<Case> cases = {
      {"--5", {"Number:0", "Number:-5"}},
      {"1.2.3", {"Number:1.2", "Number:0.3"}},
      // Exponents read as the number they write; a letter without digits after it
      // ends the number.
      {"1e3 2.5E-3 -1.5e+2 .5e1", {"Number:1000", "Number:0.0025", "Number:-150", "Number:5"}},
      {"1e30", {"Number:1e+30"}},
      {"1e 2E+ 3ex", {"Number:1", "Keyword:e", "Number:2", "Keyword:E+", "Number:3", "Keyword:ex"}},
      {"1e2x", {"Number:100", "Keyword:x"}},
      {"00012", {"Number:12"}},
      {"5.", {"Number:5"}},
      {".5 +.5 -.5", {"Number:0.5", "Number:0.5", "Number:-0.5"}},
      {"+ - . -.", {"Number:0", "Number:0", "Number:0", "Number:0"}},
      {"+-3", {"Number:0", "Number:-3"}},
      {"-12.75 3.14159", {"Number:-12.75", "Number:3.14159"}},
      {"1+2", {"Number:1", "Number:2"}},
      {"4294967296", {"Number:4294967296"}},
      {"123456789012345678", {"Number:123456789012345680"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(lex_all(c.input), c.expected) << "input: " << c.input;
  }

  // Negative and positive zero compare equal, so only signbit tells them apart. A written "-0"
  // keeps its sign, while a bare "-" gives plain zero.
  Token negative_zero = first_token("-0");
  EXPECT_EQ(negative_zero.number, 0.0);
  EXPECT_TRUE(std::signbit(negative_zero.number));
  EXPECT_FALSE(std::signbit(first_token("-").number));

  // Texts beyond the fast path round to the nearest double.
  std::string long_fraction = "0.1000000000000000055511151231257827021181583404541015625";
  double expected = 0;
  // from_chars rounds correctly, which makes it the reference here; the text is the exact decimal
  // value of the double nearest 0.1.
  std::from_chars(long_fraction.data(), long_fraction.data() + long_fraction.size(), expected);
  EXPECT_EQ(first_token(long_fraction).number, expected);
  EXPECT_EQ(first_token("0.00000000000000000000000001").number, 1e-26);

  // 400 nines are about 1e400, beyond the largest double of about 1.8e308, so the result is
  // infinity with the sign kept.
  std::string huge(400, '9');
  EXPECT_EQ(first_token(huge).number, std::numeric_limits<double>::infinity());
  EXPECT_EQ(first_token("-" + huge).number, -std::numeric_limits<double>::infinity());
  EXPECT_EQ(first_token("1e400").number, std::numeric_limits<double>::infinity());
  EXPECT_EQ(first_token("-1e400").number, -std::numeric_limits<double>::infinity());
  EXPECT_EQ(first_token("1e-400").number, 0.0);
  // The exponent alone would overflow, but a zero stays zero whatever its exponent.
  EXPECT_EQ(first_token("0e400").number, 0.0);
  std::string tiny = "0." + std::string(400, '0') + "1";
  EXPECT_EQ(first_token(tiny).number, 0.0);
  EXPECT_TRUE(std::signbit(first_token("-" + tiny).number));
}

TEST(Lexer, LiteralStrings) {
  struct StringCase {
    std::string_view input;
    std::string_view bytes;
    std::size_t end; // position after the token
  };
  using namespace std::string_view_literals;
  // Octal escapes take at most three digits and keep the low eight bits: \0618 is 0x31 followed by
  // "8", and \777 is 511, which becomes 0xFF. Expected values with an embedded NUL need the sv
  // suffix, or the view would stop at it. For an unclosed string, end is the input size.
  const std::vector<StringCase> cases = {
      {"(a(b)c) x", "a(b)c", 7},
      {"(a\\)b)", "a)b", 6},
      {"(a\\(b)", "a(b", 6},
      {"(abc", "abc", 4},
      {"(\\101\\0618)", "\x41\x31\x38"sv, 11},
      {"(\\777\\400\\8)", "\xFF\x00\x38"sv, 12},
      {"(a\\\r\nb)", "ab", 7},
      {"(a\\\rb\\\nc)", "abc", 9},
      {"(a\r\nb)", "a\nb", 6},
      {"(a\rb)", "a\nb", 5},
      {"(a\nb)", "a\nb", 5},
      {"(\\n\\r\\t\\b\\f\\\\)", "\n\r\t\b\f\\", 14},
      {"(\\q)", "q", 4},
      {"(ab\\", "ab", 4},
      {"(\\12a)",
       "\x0A"
       "a",
       6},
      {"()", "", 2},
      {"(", "", 1},
  };
  for (const StringCase& c : cases) {
    Lexer lexer(as_bytes(c.input));
    Token token = lexer.next_token();
    ASSERT_EQ(token.kind, TokenKind::String) << c.input;
    EXPECT_EQ(as_chars(token.bytes()), c.bytes) << "input: " << c.input;
    // The position counts input bytes, not decoded ones: "(a\\)b)" decodes to three bytes but ends
    // at 6.
    EXPECT_EQ(lexer.position, c.end) << "input: " << c.input;
  }
}

TEST(Lexer, HexStrings) {
  struct HexCase {
    std::string_view input;
    std::string_view bytes;
  };
  using namespace std::string_view_literals;
  // Characters that are not hex digits are skipped, so "4G1" pairs as 41. An odd last digit is
  // taken as the high half: "414" gives 41 and 40.
  const std::vector<HexCase> cases = {
      {"<48 65 6C 6C 6F>", "Hello"},
      {"<4G1>", "\x41"},
      {"<414>", "\x41\x40"},
      {"<4\n1 a>", "\x41\xA0"sv},
      {"<>", ""},
      {"<", ""},
      {"<41", "A"},
      {"<4", "\x40"},
  };
  for (const HexCase& c : cases) {
    Token token = first_token(c.input);
    ASSERT_EQ(token.kind, TokenKind::String) << c.input;
    EXPECT_EQ(as_chars(token.bytes()), c.bytes) << "input: " << c.input;
  }
  EXPECT_EQ(lex_all("<41>1"), (std::vector<std::string>{"String:A", "Number:1"}));
}

TEST(Lexer, NameEscapesGiveOneCharacterPerByte) {
  struct NameCase {
    std::string_view input;
    std::string_view text;
  };
  // A "#" without two hex digits after it stays as written. C3 and A9 become two characters of two
  // UTF-8 bytes each, and are not joined into one accented letter.
  const std::vector<NameCase> cases = {
      {"/Type", "Type"}, {"/A#20B", "A B"},     {"/Caf#C3#A9", "Caf\xC3\x83\xC2\xA9"},
      {"/A#2", "A#2"},   {"/A#zz", "A#zz"},     {"/#41#42", "AB"},
      {"/A#", "A#"},     {"/\xE9", "\xC3\xA9"}, {"/a#2F#28", "a/("},
      {"/A#20", "A "},
  };
  for (const NameCase& c : cases) {
    Token token = first_token(c.input);
    ASSERT_EQ(token.kind, TokenKind::Name) << c.input;
    EXPECT_EQ(token.text(), c.text) << "input: " << c.input;
  }
}

TEST(Lexer, EndOfDataIsStable) {
  std::string_view input = "1 % only a comment";
  Lexer lexer(as_bytes(input));
  EXPECT_EQ(lexer.next_token().kind, TokenKind::Number);
  EXPECT_EQ(lexer.next_token().kind, TokenKind::Eof);
  EXPECT_EQ(lexer.position, input.size());
  EXPECT_EQ(lexer.next_token().kind, TokenKind::Eof);
  EXPECT_EQ(lexer.position, input.size());

  // A position beyond the data reads as the end and is left alone.
  lexer.position = 1000;
  EXPECT_EQ(lexer.next_token().kind, TokenKind::Eof);
  EXPECT_EQ(lexer.position, 1000u);
  // Called directly, the run reader gets no help from next_token(), so it has to check the
  // position against the data itself.
  EXPECT_EQ(lexer.read_regular_run(), "");

  Lexer empty(ByteView{});
  EXPECT_EQ(empty.next_token().kind, TokenKind::Eof);
}

TEST(Lexer, ReadRegularRunMapsBytesToCharacters) {
  std::string_view input = "ab\xE9 c";
  Lexer lexer(as_bytes(input), 0);
  EXPECT_EQ(lexer.read_regular_run(), "ab\xC3\xA9");
  EXPECT_EQ(lexer.position, 3u);
  // The space ends the run and is not consumed. A caller has to step over it, since repeated calls
  // return an empty run at the same position.
  EXPECT_EQ(lexer.read_regular_run(), "");
  EXPECT_EQ(lexer.position, 3u);
}

TEST(Lexer, TokensOwnDecodedContentAcrossCopies) {
  // Decoded tokens own their content; plain ones view the data. Both must stay
  // intact when copied and moved around after the lexer has moved on.
  std::string input = "/A#42 (x\\ny) <4142> /Plain (plain) K\xE9y";
  Lexer lexer(as_bytes(input));
  std::vector<Token> tokens;
  for (Token token = lexer.next_token(); token.kind != TokenKind::Eof; token = lexer.next_token()) {
    tokens.push_back(token);
  }
  std::vector<Token> copies = tokens;
  // Destroying the originals first means a copy that still viewed its source's storage would be
  // left dangling.
  tokens.clear();
  std::vector<std::string> described;
  for (const Token& token : copies)
    described.push_back(describe(token));
  EXPECT_EQ(described,
            (std::vector<std::string>{"Name:AB", "String:x\\x0Ay", "String:AB", "Name:Plain",
                                      "String:plain", "Keyword:K\\xC3\\xA9y"}));
}

TEST(Lexer, EveryTokenMovesForwardOnArbitraryBytes) {
  // Every reader loops until Eof; a token that does not advance would hang it.
  std::mt19937 random(12345);
  // The explicit length keeps the final NUL byte in the alphabet; it must be updated whenever
  // characters are added or removed.
  const std::string alphabet("()<>[]{}/%\\#+-.0123456789 \r\n\tRobjtrue\xFF\x00", 39);
  for (int round = 0; round < 200; ++round) {
    std::string input;
    std::size_t length = random() % 64;
    for (std::size_t i = 0; i < length; ++i)
      input += alphabet[random() % alphabet.size()];
    Lexer lexer(as_bytes(input));
    std::size_t tokens = 0;
    for (;;) {
      std::uint64_t before = lexer.position;
      Token token = lexer.next_token();
      if (token.kind == TokenKind::Eof) {
        // If nothing had been consumed, position - 1 would wrap to a huge index, which at() turns
        // into an exception instead of a stray read.
        if (lexer.position < input.size()) {
          // Only a lone ">" stops early, and it is consumed.
          ASSERT_EQ(input.at(lexer.position - 1), '>');
          continue;
        }
        break;
      }
      ASSERT_GT(lexer.position, before) << "input: " << input;
      ASSERT_LE(lexer.position, input.size());
      // Each token takes at least one byte, so there cannot be more tokens than bytes.
      ASSERT_LE(++tokens, input.size());
    }
  }
}

} // namespace
} // namespace tolvex
