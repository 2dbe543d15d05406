/*
 * Reads JSON text through one cursor, pos_, which the methods share and move forward. For a
 * container the caller passes the opening bracket, then loops on next_element, or on next_key and
 * read_colon, reading or skipping a value each time, and finishes with end_array or end_object.
 * Values that are not wanted go through skip_value, which checks their form without building
 * anything. Failures come back as a message with a byte index, which json_position can turn into a
 * line and column.
 */
#include "ocr/json_reader.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <vector>

#include "base/unicode.h"
#include "ocr/limits.h"

namespace tolvex {

namespace {

constexpr std::string_view kEofValue = "EOF while parsing a value";
constexpr std::string_view kEofList = "EOF while parsing a list";
constexpr std::string_view kEofObject = "EOF while parsing an object";
constexpr std::string_view kEofString = "EOF while parsing a string";
constexpr std::string_view kInvalidNumber = "invalid number";

bool is_digit(unsigned char b) { return b >= '0' && b <= '9'; }

std::string as_string(std::string_view text) { return std::string(text); }

// Whether a number token whose conversion left the double range is huge rather
// than tiny: the decimal exponent of its first significant digit is positive.
bool token_overflows(std::string_view token) {
  // Example: in `0.01e-400` one zero follows the point, so magnitude is -1, and -1 - 400 is
  // negative: tiny. In `1e400` magnitude is 1, and 1 + 400 is positive: huge.
  std::size_t i = token.starts_with('-') ? 1 : 0;
  std::int64_t magnitude = 0; // digits before the point, or minus the zeros after it
  bool significant = false;
  for (; i < token.size() && is_digit(static_cast<unsigned char>(token[i])); ++i) {
    if (token[i] != '0') significant = true;
    // The caps here and below keep the sums far inside 64 bits, however many digits the token has.
    if (significant) magnitude = std::min<std::int64_t>(magnitude + 1, 1'000'000'000);
  }
  if (i < token.size() && token[i] == '.') {
    for (++i; i < token.size() && is_digit(static_cast<unsigned char>(token[i])); ++i) {
      // Once a significant digit is seen, further decimals cannot change the exponent; the loop
      // goes on just to reach the `e`.
      if (significant) continue;
      if (token[i] != '0') {
        significant = true;
      } else {
        magnitude = std::max<std::int64_t>(magnitude - 1, -1'000'000'000);
      }
    }
  }
  std::int64_t exponent = 0;
  if (i < token.size() && (token[i] == 'e' || token[i] == 'E')) {
    ++i;
    bool negative = false;
    if (i < token.size() && (token[i] == '+' || token[i] == '-')) negative = token[i++] == '-';
    for (; i < token.size(); ++i) {
      // No digit check is needed, since scan_number has already checked the token's form.
      exponent = std::min<std::int64_t>(exponent * 10 + (token[i] - '0'), 1'000'000'000);
    }
    if (negative) exponent = -exponent;
  }
  return magnitude + exponent > 0;
}

} // namespace

int hex_digit_value(unsigned char b) {
  if (b >= '0' && b <= '9') return b - '0';
  if (b >= 'a' && b <= 'f') return b - 'a' + 10;
  if (b >= 'A' && b <= 'F') return b - 'A' + 10;
  return -1;
}

JsonPosition json_position(std::string_view text, std::size_t index) {
  index = std::min(index, text.size());
  std::string_view before = text.substr(0, index);
  std::size_t line_start = before.rfind('\n');
  line_start = line_start == std::string_view::npos ? 0 : line_start + 1;
  auto breaks =
      std::count(before.begin(), before.begin() + static_cast<std::ptrdiff_t>(line_start), '\n');
  return {1 + static_cast<std::size_t>(breaks), index - line_start};
}

// Writes the shortest digits that read back as the same double: plain notation from 1e-5 up to but
// not including 1e16, and for zero, otherwise an exponent. The value must be finite. 5 gives
// `5.0`, so that it cannot be mistaken for an integer.
std::string format_json_float(double value) {
  char buffer[64];
  double magnitude = std::fabs(value);
  if (value == 0 || (magnitude >= 1e-5 && magnitude < 1e16)) {
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    std::string out(buffer, result.ptr);
    if (out.find('.') == std::string::npos) out += ".0";
    return out;
  }
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
  std::string_view written(buffer, static_cast<std::size_t>(result.ptr - buffer));
  std::size_t e = written.find('e');
  std::string out(written.substr(0, e));
  out += 'e';
  std::size_t i = e + 1;
  // to_chars writes a sign and at least two exponent digits. Dropping the plus and the leading
  // zeros turns `1e+16` into `1e16` and `1e-06` into `1e-6`.
  if (written[i] == '-') out += '-';
  if (written[i] == '-' || written[i] == '+') ++i;
  while (i + 1 < written.size() && written[i] == '0')
    ++i;
  out += written.substr(i);
  return out;
}

std::string describe_json_number(const JsonNumber& number) {
  char buffer[32];
  switch (number.kind) {
  case JsonNumber::Kind::Unsigned: {
    auto result = std::to_chars(buffer, buffer + sizeof buffer, number.unsigned_value);
    return "integer `" + std::string(buffer, result.ptr) + "`";
  }
  case JsonNumber::Kind::Signed: {
    auto result = std::to_chars(buffer, buffer + sizeof buffer, number.signed_value);
    return "integer `" + std::string(buffer, result.ptr) + "`";
  }
  case JsonNumber::Kind::Float: break;
  }
  return "floating point `" + format_json_float(number.value) + "`";
}

std::string describe_json_string(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out = "string \"";
  for (char c : text) {
    auto b = static_cast<unsigned char>(c);
    switch (b) {
    case '"': out += "\\\""; continue;
    case '\\': out += "\\\\"; continue;
    case '\n': out += "\\n"; continue;
    case '\r': out += "\\r"; continue;
    case '\t': out += "\\t"; continue;
    default: break;
    }
    if (b < 0x20 || b == 0x7F) {
      out += "\\u00";
      out += kHex[b >> 4];
      out += kHex[b & 0xF];
    } else {
      out += c;
    }
  }
  out += '"';
  return out;
}

// Moves the cursor over white space and returns the byte it stops at without consuming it, so a
// second call gives the same answer. Nothing means the end of the text.
std::optional<unsigned char> JsonReader::peek_past_white() {
  while (pos_ < text_.size()) {
    auto b = static_cast<unsigned char>(text_[pos_]);
    if (b != ' ' && b != '\n' && b != '\t' && b != '\r') return b;
    ++pos_;
  }
  return std::nullopt;
}

// Places the error at the cursor, for use when the offending byte has already been consumed.
std::unexpected<JsonReadError> JsonReader::fail_here(std::string message) const {
  return std::unexpected(JsonReadError{std::move(message), pos_});
}

// Places the error one past the cursor, for use when the offending byte was only peeked at. Both
// helpers thus count that byte in the index. At the end of the text the index stays at the text's
// size.
std::unexpected<JsonReadError> JsonReader::fail_next(std::string message) const {
  return std::unexpected(JsonReadError{std::move(message), std::min(text_.size(), pos_ + 1)});
}

// Fills in the cursor for an error that has no place yet; one that already has a place keeps it.
std::unexpected<JsonReadError> JsonReader::placed(JsonReadError error) const {
  if (!error.at) error.at = pos_;
  return std::unexpected(std::move(error));
}

// Enters one nesting level, or returns false with the depth unchanged when kMaxJsonDepth is
// reached.
bool JsonReader::descend() {
  if (depth_ >= kMaxJsonDepth) return false;
  ++depth_;
  return true;
}

// Matches the letters after the first, which the caller has already consumed: "ull" for `null`. A
// wrong letter is consumed before the failure, so the error index counts it.
JsonStatus JsonReader::read_ident(std::string_view rest) {
  for (char expected : rest) {
    if (pos_ >= text_.size()) return fail_here(as_string(kEofValue));
    char c = text_[pos_++];
    if (c != expected) return fail_here("expected ident");
  }
  return {};
}

JsonRead<JsonNumber> JsonReader::read_number() { return scan_number(true); }

// Needs the cursor on a byte of the text, a minus sign or the first digit. Without `convert` just
// the form is checked and the returned number holds no result.
JsonRead<JsonNumber> JsonReader::scan_number(bool convert) {
  const std::size_t start = pos_;
  const bool negative = text_[pos_] == '-';
  if (negative) ++pos_;
  if (pos_ >= text_.size()) return fail_here(as_string(kEofValue));
  const auto lead = static_cast<unsigned char>(text_[pos_++]);
  const std::size_t digits_start = pos_ - 1;
  // A leading zero must stand alone: `0` and `0.5` pass, `01` fails.
  if (lead == '0') {
    if (pos_ < text_.size() && is_digit(static_cast<unsigned char>(text_[pos_]))) {
      return fail_next(as_string(kInvalidNumber));
    }
  } else if (is_digit(lead)) {
    while (pos_ < text_.size() && is_digit(static_cast<unsigned char>(text_[pos_])))
      ++pos_;
  } else {
    return fail_here(as_string(kInvalidNumber));
  }
  const std::size_t digits_end = pos_;
  bool is_float = false;
  if (pos_ < text_.size() && text_[pos_] == '.') {
    is_float = true;
    ++pos_;
    if (pos_ >= text_.size()) return fail_next(as_string(kEofValue));
    if (!is_digit(static_cast<unsigned char>(text_[pos_]))) {
      return fail_next(as_string(kInvalidNumber));
    }
    while (pos_ < text_.size() && is_digit(static_cast<unsigned char>(text_[pos_])))
      ++pos_;
  }
  if (pos_ < text_.size() && (text_[pos_] == 'e' || text_[pos_] == 'E')) {
    is_float = true;
    ++pos_;
    if (pos_ < text_.size() && (text_[pos_] == '+' || text_[pos_] == '-')) ++pos_;
    if (pos_ >= text_.size()) return fail_here(as_string(kEofValue));
    // The byte is consumed before it is tested, so fail_here counts it, as fail_next does for a
    // bad byte after the point.
    if (!is_digit(static_cast<unsigned char>(text_[pos_++]))) {
      return fail_here(as_string(kInvalidNumber));
    }
    while (pos_ < text_.size() && is_digit(static_cast<unsigned char>(text_[pos_])))
      ++pos_;
  }
  JsonNumber number;
  if (!convert) return number;

  if (!is_float) {
    // At most 20 digits can fit; more overflow every integer kind.
    std::uint64_t magnitude = 0;
    bool fits = digits_end - digits_start <= 20;
    for (std::size_t i = digits_start; fits && i < digits_end; ++i) {
      auto digit = static_cast<std::uint64_t>(text_[i] - '0');
      // Tests before multiplying, because unsigned arithmetic would wrap silently. For
      // 18446744073709551616 the last digit is 6, and 1844674407370955161 is more than (max - 6) /
      // 10 = 1844674407370955160, so it does not fit; with a last digit of 5 it does.
      if (magnitude > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) {
        fits = false;
      } else {
        magnitude = magnitude * 10 + digit;
      }
    }
    constexpr std::uint64_t kSignedLimit = std::uint64_t{1} << 63;
    if (fits && negative && magnitude > kSignedLimit) fits = false;
    if (fits) {
      double value = static_cast<double>(magnitude);
      if (negative) {
        number.kind = JsonNumber::Kind::Signed;
        // 2^63 itself has no positive signed 64-bit form, so it cannot be cast and negated like
        // the smaller magnitudes.
        number.signed_value = magnitude == kSignedLimit ? std::numeric_limits<std::int64_t>::min()
                                                        : -static_cast<std::int64_t>(magnitude);
        // Negating the double rather than the integer keeps the sign of `-0`, whose value becomes
        // -0.0.
        value = -value;
      } else {
        number.unsigned_value = magnitude;
      }
      number.value = value;
      return number;
    }
  }

  // Integers outside the 64-bit ranges also arrive here and become floating point, with the
  // precision that a double can hold.
  number.kind = JsonNumber::Kind::Float;
  std::string_view token = text_.substr(start, pos_ - start);
  double value = 0;
  auto result = std::from_chars(token.data(), token.data() + token.size(), value);
  // from_chars reports too large and too small with the same code and leaves the value unset, so
  // the token itself has to tell which it was.
  if (result.ec == std::errc::result_out_of_range) {
    if (token_overflows(token)) return fail_here("number out of range");
    value = negative ? -0.0 : 0.0; // nearer to zero than the smallest subnormal
  }
  number.value = value;
  return number;
}

JsonRead<std::string> JsonReader::read_string() {
  std::string out;
  if (auto status = scan_string(&out); !status) return std::unexpected(std::move(status.error()));
  return out;
}

// Starts at the opening quote. With `out`, the decoded text is appended and
// held to the strict rules; without, only the form is checked.
JsonStatus JsonReader::scan_string(std::string* out) {
  ++pos_;
  for (;;) {
    // Plain bytes are taken as one run up to a quote, a backslash or a control byte. These are all
    // ASCII, so a stop cannot split a valid multi-byte character and each run can be checked as
    // UTF-8 by itself.
    const std::size_t run_start = pos_;
    while (pos_ < text_.size()) {
      auto b = static_cast<unsigned char>(text_[pos_]);
      if (b == '"' || b == '\\' || b < 0x20) break;
      ++pos_;
    }
    if (out) {
      std::string_view run = text_.substr(run_start, pos_ - run_start);
      // Checked before the end of the text, so a bad byte in an unclosed string is reported rather
      // than the missing quote.
      if (auto bad = validate_utf8(run)) {
        pos_ = run_start + bad->valid_up_to + 1;
        return fail_here("invalid unicode code point");
      }
      out->append(run);
    }
    if (pos_ >= text_.size()) return fail_here(as_string(kEofString));
    auto b = static_cast<unsigned char>(text_[pos_++]);
    if (b == '"') return {};
    // The run stops at three sorts of byte, so what is neither a quote nor a backslash is a
    // control character.
    if (b != '\\')
      return fail_here("control character (\\u0000-\\u001F) found while parsing a string");
    if (auto status = scan_escape(out); !status) return status;
  }
}

JsonRead<std::uint16_t> JsonReader::read_hex4() {
  if (text_.size() - pos_ < 4) {
    pos_ = text_.size();
    return fail_here(as_string(kEofString));
  }
  unsigned value = 0;
  bool valid = true;
  for (int i = 0; i < 4; ++i) {
    int digit = hex_digit_value(static_cast<unsigned char>(text_[pos_++]));
    if (digit < 0) valid = false;
    value = value * 16 + static_cast<unsigned>(std::max(digit, 0));
  }
  if (!valid) return fail_here("invalid escape");
  return static_cast<std::uint16_t>(value);
}

// After the backslash.
JsonStatus JsonReader::scan_escape(std::string* out) {
  if (pos_ >= text_.size()) return fail_here(as_string(kEofString));
  char c = text_[pos_++];
  char plain = 0;
  switch (c) {
  case '"': plain = '"'; break;
  case '\\': plain = '\\'; break;
  case '/': plain = '/'; break;
  case 'b': plain = '\b'; break;
  case 'f': plain = '\f'; break;
  case 'n': plain = '\n'; break;
  case 'r': plain = '\r'; break;
  case 't': plain = '\t'; break;
  case 'u': break;
  default: return fail_here("invalid escape");
  }
  if (c != 'u') {
    if (out) *out += plain;
    return {};
  }
  auto unit = read_hex4();
  if (!unit) return std::unexpected(std::move(unit.error()));
  // A skipped string needs only well-formed escapes; its surrogates may stand alone.
  if (!out) return {};
  const char32_t first = *unit;
  // A low surrogate is valid just as the second half of a pair, which is read further down.
  if (first >= 0xDC00 && first <= 0xDFFF) return fail_here("lone leading surrogate in hex escape");
  if (first < 0xD800 || first > 0xDBFF) {
    append_utf8(*out, first);
    return {};
  }
  for (char expected : {'\\', 'u'}) {
    if (pos_ >= text_.size()) return fail_here(as_string(kEofString));
    if (text_[pos_++] != expected) return fail_here("unexpected end of hex escape");
  }
  auto second = read_hex4();
  if (!second) return std::unexpected(std::move(second.error()));
  if (*second < 0xDC00 || *second > 0xDFFF) {
    return fail_here("lone leading surrogate in hex escape");
  }
  append_utf8(*out, 0x10000 + ((first - 0xD800) << 10) + (char32_t{*second} - 0xDC00));
  return {};
}

// Builds the error for a well-formed value of the wrong type. A scalar is read in full so that the
// message can show it, and if that reading fails, its syntax error is returned instead. For an
// array or object the bracket is enough, and it stays unread.
std::unexpected<JsonReadError> JsonReader::invalid_type(std::string_view expected) {
  auto peek = peek_past_white();
  std::string found;
  // End of text becomes 0 and goes to the default case, which looks at `peek` itself to tell it
  // from a real zero byte.
  switch (peek.value_or(0)) {
  case 'n':
    eat();
    if (auto status = read_ident("ull"); !status) return std::unexpected(std::move(status.error()));
    found = "null";
    break;
  case 't':
    eat();
    if (auto status = read_ident("rue"); !status) return std::unexpected(std::move(status.error()));
    found = "boolean `true`";
    break;
  case 'f':
    eat();
    if (auto status = read_ident("alse"); !status) {
      return std::unexpected(std::move(status.error()));
    }
    found = "boolean `false`";
    break;
  case '"': {
    auto text = read_string();
    if (!text) return std::unexpected(std::move(text.error()));
    found = describe_json_string(*text);
    break;
  }
  case '[': found = "sequence"; break;
  case '{': found = "map"; break;
  default:
    if (peek && (*peek == '-' || is_digit(*peek))) {
      auto number = read_number();
      if (!number) return std::unexpected(std::move(number.error()));
      found = describe_json_number(*number);
      break;
    }
    if (!peek) return fail_next(as_string(kEofValue));
    return fail_next("expected value");
  }
  return placed({"invalid type: " + found + ", expected " + std::string(expected), std::nullopt});
}

// Moves to the next item of an array or object and returns true with the cursor on its first byte.
// False means the closing bracket was found; it stays unread for end_array or end_object. The
// caller sets `first` to true before the first call and passes the same variable each time.
JsonRead<bool> JsonReader::next_item(bool& first, unsigned char close, std::string_view eof,
                                     std::string_view expected) {
  auto peek = peek_past_white();
  if (!peek) return fail_next(as_string(eof));
  if (*peek == close) return false;
  // A comma separates just after an item. In `[,1]` it is left unread, and whatever reads the item
  // has to refuse it.
  if (*peek == ',' && !first) {
    eat();
    peek = peek_past_white();
  } else if (first) {
    first = false;
  } else {
    return fail_next(as_string(expected));
  }
  if (!peek) return fail_next(as_string(kEofValue));
  if (*peek == close) return fail_next("trailing comma");
  return true;
}

JsonRead<bool> JsonReader::next_element(bool& first) {
  return next_item(first, ']', kEofList, "expected `,` or `]`");
}

// Consumes the closing bracket. It may also be called when the caller has stopped before the last
// element, so what stands there instead decides the message: `,]` is a trailing comma, and further
// elements are trailing characters.
JsonStatus JsonReader::end_array() {
  auto peek = peek_past_white();
  if (!peek) return fail_next(as_string(kEofList));
  if (*peek == ']') {
    eat();
    return {};
  }
  if (*peek == ',') {
    eat();
    if (peek_past_white() == ']') return fail_next("trailing comma");
  }
  return fail_next("trailing characters");
}

// Returns the decoded key with the cursor after its closing quote, so read_colon must come before
// the value. An empty optional means the closing brace is next; a key of "" is a present, empty
// string.
JsonRead<std::optional<std::string>> JsonReader::next_key(bool& first) {
  auto more = next_item(first, '}', kEofObject, "expected `,` or `}`");
  if (!more) return std::unexpected(std::move(more.error()));
  if (!*more) return std::optional<std::string>();
  if (peek_past_white() != '"') return fail_next("key must be a string");
  auto key = read_string();
  if (!key) return std::unexpected(std::move(key.error()));
  return std::optional<std::string>(std::move(*key));
}

JsonStatus JsonReader::read_colon() {
  auto peek = peek_past_white();
  if (!peek) return fail_next(as_string(kEofObject));
  if (*peek != ':') return fail_next("expected `:`");
  eat();
  return {};
}

// Consumes the closing brace. Unlike end_array, it reports a comma as trailing at once, without
// looking at what follows.
JsonStatus JsonReader::end_object() {
  auto peek = peek_past_white();
  if (!peek) return fail_next(as_string(kEofObject));
  if (*peek == '}') {
    eat();
    return {};
  }
  if (*peek == ',') return fail_next("trailing comma");
  return fail_next("trailing characters");
}

// At a key of a skipped object: the key and its colon.
JsonStatus JsonReader::skip_key_and_colon() {
  auto peek = peek_past_white();
  if (!peek) return fail_next(as_string(kEofValue));
  if (*peek != '"') return fail_next("key must be a string");
  // Scanned without an output string, so the key is not checked for UTF-8 or paired surrogates.
  if (auto status = scan_string(nullptr); !status) return status;
  return read_colon();
}

// Passes over one whole value of any kind. It does not use descend, so kMaxJsonDepth does not
// limit it. The outer loop reads the start of a value, and the inner loop handles what follows a
// finished one. In `[1,{"a":2}]`, the 1 is finished, the comma leads back to the outer loop, and
// after the 2 the inner loop closes both containers and returns.
JsonStatus JsonReader::skip_value() {
  // One entry per open container, true for an object; grows with the text's
  // nesting, never the C++ stack.
  std::vector<bool> open;
  for (;;) {
    auto peek = peek_past_white();
    if (!peek) return fail_next(as_string(kEofValue));
    bool scalar = true;
    switch (*peek) {
    case 'n':
    case 't':
    case 'f': {
      eat();
      std::string_view rest = *peek == 'n' ? "ull" : *peek == 't' ? "rue" : "alse";
      if (auto status = read_ident(rest); !status) return status;
      break;
    }
    case '"':
      if (auto status = scan_string(nullptr); !status) return status;
      break;
    case '[':
    case '{': {
      const bool object = *peek == '{';
      eat();
      auto inner = peek_past_white();
      if (!inner) return fail_next(as_string(object ? kEofObject : kEofList));
      // An empty container is complete at once, so it is not pushed and counts as a scalar below.
      if (*inner == static_cast<unsigned char>(object ? '}' : ']')) {
        eat();
        break;
      }
      open.push_back(object);
      // Reading the key here leaves the cursor at the member's value, so the outer loop treats
      // array elements and object members alike.
      if (object) {
        if (auto status = skip_key_and_colon(); !status) return status;
      }
      scalar = false;
      break;
    }
    default:
      if (*peek == '-' || is_digit(*peek)) {
        if (auto number = scan_number(false); !number) {
          return std::unexpected(std::move(number.error()));
        }
        break;
      }
      return fail_next("expected value");
    }
    if (!scalar) continue;

    // A value is complete: close what it completes, up to the next element.
    for (;;) {
      // With no container open, the finished value is the one the caller asked to skip. The cursor
      // stays right after it.
      if (open.empty()) return {};
      const bool object = open.back();
      auto next = peek_past_white();
      if (!next) return fail_next(as_string(object ? kEofObject : kEofList));
      if (*next == static_cast<unsigned char>(object ? '}' : ']')) {
        eat();
        open.pop_back();
        // The closed container is itself a finished value in the one around it, so the same checks
        // run again one level up.
        continue;
      }
      if (*next != ',') return fail_next(object ? "expected `,` or `}`" : "expected `,` or `]`");
      eat();
      // Checked here because the outer loop would report a closing bracket after the comma as a
      // missing value.
      if (peek_past_white() == (object ? '}' : ']')) return fail_next("trailing comma");
      if (object) {
        if (auto status = skip_key_and_colon(); !status) return status;
      }
      break;
    }
  }
}

} // namespace tolvex
