// The strict JSON reader under the OCR import: a pull reader over one text that
// knows the byte it stopped at, so every failure can name a line and a column.
// It reads standard JSON only (no comments, no trailing commas, no NaN) and
// never recurses on the text's nesting: skipped values use an explicit stack,
// typed reading nests only as deep as the records do.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace tolvex {

// A failure: its message and where it happened. `at` is an index into the text;
// the failure's column is that of the byte before it (see json_position). A
// failure raised away from the text (a value of the wrong type, a missing field)
// has no index until the reader places it where it stopped.
struct JsonReadError {
  std::string message;
  std::optional<std::size_t> at;
};

using JsonStatus = std::expected<void, JsonReadError>;
template <class T> using JsonRead = std::expected<T, JsonReadError>;

// A number as read: an integer when written without fraction or exponent and
// within -2^63 .. 2^64-1, otherwise a float. `value` is the nearest double in
// every case.
struct JsonNumber {
  enum class Kind : std::uint8_t { Unsigned, Signed, Float };
  Kind kind = Kind::Unsigned;
  std::uint64_t unsigned_value = 0;
  std::int64_t signed_value = 0;
  double value = 0;
};

// Line (from 1) and byte column (first byte of a line is 1) of the byte before
// `index`; column 0 at the start of the text or right after a line feed.
struct JsonPosition {
  std::size_t line = 1;
  std::size_t column = 0;
};
JsonPosition json_position(std::string_view text, std::size_t index);

// 0 to 15 for a hexadecimal digit of either case, -1 for any other byte.
int hex_digit_value(unsigned char byte);

// "integer `5`", "floating point `1.5`", "string \"a\"" …: how a failure names
// the value it met.
std::string describe_json_number(const JsonNumber& number);
std::string describe_json_string(std::string_view text);
// Shortest form that reads back to the same double: plain digits with a point
// for magnitudes in [1e-5, 1e16), otherwise d.ddde±x without a plus sign.
std::string format_json_float(double value);

class JsonReader {
public:
  explicit JsonReader(std::string_view text) : text_(text) {}

  std::string_view text() const { return text_; }
  std::size_t offset() const { return pos_; }

  // Skips white space (space, tab, line feed, carriage return); the next byte,
  // nothing at the end of the text.
  std::optional<unsigned char> peek_past_white();
  void eat() { ++pos_; }

  // A failure at the last byte read, or at the next one (the last byte at the end).
  std::unexpected<JsonReadError> fail_here(std::string message) const;
  std::unexpected<JsonReadError> fail_next(std::string message) const;
  // Places an unplaced failure at the last byte read.
  std::unexpected<JsonReadError> placed(JsonReadError error) const;

  // The readers below start at the first byte of their value (white space
  // already skipped); each consumes its whole value or fails.

  // The rest of true, false or null after its first byte was eaten.
  JsonStatus read_ident(std::string_view rest);
  // A number starting at '-' or a digit.
  JsonRead<JsonNumber> read_number();
  // A string starting at its quote: escapes resolved, surrogates paired, UTF-8
  // checked.
  JsonRead<std::string> read_string();
  // Any value, checked for form only.
  JsonStatus skip_value();

  // Fails with "invalid type: <what was found>, expected <expected>", reading the
  // value found when it is a scalar (which may fail on its own first).
  std::unexpected<JsonReadError> invalid_type(std::string_view expected);

  // Inside a list or object closed by `close`: false at the closing byte, true
  // before another item (consuming the comma in front of it); `first` is true
  // until the first item. `eof` and `expected` are the container's messages.
  JsonRead<bool> next_item(bool& first, unsigned char close, std::string_view eof,
                           std::string_view expected);
  // Inside an array after '[': whether another element follows, consuming the
  // comma before it. `first` is true until the first element.
  JsonRead<bool> next_element(bool& first);
  // After an array's last wanted element: its closing bracket.
  JsonStatus end_array();
  // Inside an object after '{': the next key, nothing at the closing brace.
  JsonRead<std::optional<std::string>> next_key(bool& first);
  JsonStatus read_colon();
  JsonStatus end_object();

  // Containers the typed reading has open; more than 127 fail.
  bool descend();
  void ascend() { --depth_; }

private:
  JsonRead<JsonNumber> scan_number(bool convert);
  JsonStatus scan_string(std::string* out);
  JsonStatus scan_escape(std::string* out);
  JsonRead<std::uint16_t> read_hex4();
  JsonStatus skip_key_and_colon();

  std::string_view text_;
  std::size_t pos_ = 0;
  int depth_ = 0;
};

} // namespace tolvex
