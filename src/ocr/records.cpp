/*
 * Turns one OCR JSON text into an OcrDocument in a single forward pass, then offers helpers that
 * decode hexadecimal bytes and colours. The pass is driven by tables: parse_ocr_json asks for the
 * document, read_record walks the fields listed in that record's Shape, and each field's reader
 * calls the read_value overload for its member, which may open further lists and records. An
 * OcrReader travels through all these calls and carries the position in the text and the memory
 * charged so far. A failure stops the reading and passes up through the open containers, which
 * give it a place if it has none, until parse_ocr_json turns it into a message with line and
 * column.
 */
#include "ocr/records.h"

#include <array>
#include <charconv>
#include <limits>
#include <utility>

#include "ocr/json_reader.h"

namespace tolvex {

namespace {

// Reading state shared by the record readers: the JSON reader and what the
// lists built so far cost.
struct OcrReader {
  JsonReader json;
  std::size_t max_record_bytes = 0;
  // Only grows, and stays at or below max_record_bytes because the list reader checks the
  // remainder before adding. Nothing is given back during a parse.
  std::size_t record_bytes = 0;
};

// One row of a record's table. The key serves the object form, while the row's index is the
// element's position in the array form, so moving a row changes which member an array element
// fills.
template <class T> struct FieldOf {
  std::string_view key;
  bool required;
  JsonStatus (*read)(OcrReader&, T&);
};

template <class T> struct Shape; // name and fields of each record, in declaration order

// Overload resolution on the member's type picks the reader, so the field tables name only
// members. A new member type needs an overload here, or one of the two templates below must cover
// it.
JsonStatus read_value(OcrReader& r, std::uint64_t& out);
JsonStatus read_value(OcrReader& r, std::int32_t& out);
JsonStatus read_value(OcrReader& r, double& out);
JsonStatus read_value(OcrReader& r, bool& out);
JsonStatus read_value(OcrReader& r, std::string& out);
JsonStatus read_value(OcrReader& r, OcrRange& out);
JsonStatus read_value(OcrReader& r, OcrCellImage& out);
JsonStatus read_value(OcrReader& r, OcrTableCell& out);
JsonStatus read_value(OcrReader& r, OcrTable& out);
JsonStatus read_value(OcrReader& r, OcrImage& out);
JsonStatus read_value(OcrReader& r, OcrLine& out);
JsonStatus read_value(OcrReader& r, OcrPage& out);
JsonStatus read_value(OcrReader& r, OcrDocument& out);
template <class T> JsonStatus read_value(OcrReader& r, std::optional<T>& out);
template <class T> JsonStatus read_value(OcrReader& r, std::vector<T>& out);

std::unexpected<JsonReadError> lift(JsonReadError error) {
  return std::unexpected(std::move(error));
}

// The largest value, 2^64-1, has 20 digits, so 24 bytes always suffice and the conversion result
// needs no check.
std::string decimal(std::uint64_t value) {
  char buffer[24];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

// For failures about a value already read or a field never met. The index stays empty until
// JsonReader::placed fills it in.
JsonReadError unplaced(std::string message) { return {std::move(message), std::nullopt}; }

// The body has read the inside of a container whose opening byte it was given;
// the closing byte is then consumed even after a failure, so that a failure
// raised away from the text is placed at the bracket.
JsonStatus close_container(OcrReader& r, JsonStatus body, bool object) {
  // Undoes the descend made when the container was opened, whether or not the body succeeded.
  r.json.ascend();
  JsonStatus end = object ? r.json.end_object() : r.json.end_array();
  // The body's failure wins over one from the closing bracket. For a missing field the key loop
  // has stopped at the brace, end_object consumes it, and the failure is then placed there.
  if (!body) return r.json.placed(std::move(body.error()));
  return end;
}

// A JSON number for a numeric field: the number, or the failure for any other
// value.
JsonRead<JsonNumber> read_number_for(OcrReader& r, std::string_view expected) {
  auto peek = r.json.peek_past_white();
  if (!peek) return r.json.fail_next("EOF while parsing a value");
  if (*peek != '-' && (*peek < '0' || *peek > '9')) return r.json.invalid_type(expected);
  return r.json.read_number();
}

// Accepts only numbers written as integers: 5 is read, 5.0 arrives as a float and is an invalid
// type. An integer above 2^64-1 is also held as a float, so it too is reported as a wrong type,
// not a wrong value.
JsonStatus read_value(OcrReader& r, std::uint64_t& out) {
  constexpr std::string_view kExpected = "u64";
  auto number = read_number_for(r, kExpected);
  if (!number) return lift(std::move(number.error()));
  switch (number->kind) {
  case JsonNumber::Kind::Unsigned: out = number->unsigned_value; return {};
  case JsonNumber::Kind::Signed:
    if (number->signed_value == 0) { // written -0
      out = 0;
      return {};
    }
    return r.json.placed(unplaced("invalid value: " + describe_json_number(*number) +
                                  ", expected " + std::string(kExpected)));
  case JsonNumber::Kind::Float: break;
  }
  return r.json.placed(unplaced("invalid type: " + describe_json_number(*number) + ", expected " +
                                std::string(kExpected)));
}

JsonStatus read_value(OcrReader& r, std::int32_t& out) {
  constexpr std::string_view kExpected = "i32";
  auto number = read_number_for(r, kExpected);
  if (!number) return lift(std::move(number.error()));
  constexpr auto kMin = std::numeric_limits<std::int32_t>::min();
  constexpr auto kMax = std::numeric_limits<std::int32_t>::max();
  switch (number->kind) {
  case JsonNumber::Kind::Unsigned:
    // The limit is widened to unsigned so that a huge number is compared before any narrowing:
    // 2147483647 passes, 2147483648 falls through to "invalid value".
    if (number->unsigned_value <= static_cast<std::uint64_t>(kMax)) {
      out = static_cast<std::int32_t>(number->unsigned_value);
      return {};
    }
    break;
  case JsonNumber::Kind::Signed:
    if (number->signed_value >= kMin && number->signed_value <= kMax) {
      out = static_cast<std::int32_t>(number->signed_value);
      return {};
    }
    break;
  case JsonNumber::Kind::Float:
    return r.json.placed(unplaced("invalid type: " + describe_json_number(*number) + ", expected " +
                                  std::string(kExpected)));
  }
  return r.json.placed(unplaced("invalid value: " + describe_json_number(*number) + ", expected " +
                                std::string(kExpected)));
}

JsonStatus read_value(OcrReader& r, double& out) {
  auto number = read_number_for(r, "f64");
  if (!number) return lift(std::move(number.error()));
  // Every kind of number carries its nearest double, so integers are accepted too: 12 gives 12.0.
  out = number->value;
  return {};
}

JsonStatus read_value(OcrReader& r, bool& out) {
  auto peek = r.json.peek_past_white();
  if (!peek) return r.json.fail_next("EOF while parsing a value");
  if (*peek != 't' && *peek != 'f') return r.json.invalid_type("a boolean");
  r.json.eat();
  // The first letter decides the value and read_ident then checks the remaining letters. The
  // peeked byte is a copy, so it can still be used after eat.
  out = *peek == 't';
  return r.json.read_ident(out ? "rue" : "alse");
}

JsonStatus read_value(OcrReader& r, std::string& out) {
  auto peek = r.json.peek_past_white();
  if (!peek) return r.json.fail_next("EOF while parsing a value");
  if (*peek != '"') return r.json.invalid_type("a string");
  auto text = r.json.read_string();
  if (!text) return lift(std::move(text.error()));
  out = std::move(*text);
  return {};
}

// Opens the array of a list or a range (its bracket eaten), or fails when the
// value is something else.
JsonStatus open_array(OcrReader& r, std::string_view expected) {
  auto peek = r.json.peek_past_white();
  if (!peek) return r.json.fail_next("EOF while parsing a value");
  if (*peek != '[') return r.json.invalid_type(expected);
  // Checked before the bracket is eaten, so fail_next points at the bracket itself. Callers return
  // at once on this failure and do not reach close_container.
  if (!r.json.descend()) return r.json.fail_next("recursion limit exceeded");
  r.json.eat();
  return {};
}

// Needs exactly two elements. [3] fails with "invalid length 1, expected an array of length 2"; a
// third element is not read here but met by end_array, which wants the closing bracket.
JsonStatus read_value(OcrReader& r, OcrRange& out) {
  constexpr std::string_view kExpected = "an array of length 2";
  if (auto status = open_array(r, kExpected); !status) return status;
  auto body = [&]() -> JsonStatus {
    bool first = true;
    std::uint64_t* parts[] = {&out.first, &out.end};
    for (std::uint64_t i = 0; i < 2; ++i) {
      auto more = r.json.next_element(first);
      if (!more) return lift(std::move(more.error()));
      if (!*more) {
        return lift(
            unplaced("invalid length " + decimal(i) + ", expected " + std::string(kExpected)));
      }
      if (auto status = read_value(r, *parts[i]); !status) return status;
    }
    return {};
  };
  return close_container(r, body(), false);
}

template <class T> JsonStatus read_value(OcrReader& r, std::optional<T>& out) {
  // An empty peek never equals 'n', so at the end of the text the inner reader runs and reports
  // the EOF. Only optional members accept null; for a plain number or string it is an invalid
  // type.
  if (r.json.peek_past_white() == 'n') {
    r.json.eat();
    out.reset();
    return r.json.read_ident("ull");
  }
  // Read into a temporary so that the member changes only once the whole value has been read.
  T value{};
  if (auto status = read_value(r, value); !status) return status;
  out = std::move(value);
  return {};
}

template <class T> JsonStatus read_value(OcrReader& r, std::vector<T>& out) {
  if (auto status = open_array(r, "a sequence"); !status) return status;
  auto body = [&]() -> JsonStatus {
    bool first = true;
    for (;;) {
      auto more = r.json.next_element(first);
      if (!more) return lift(std::move(more.error()));
      if (!*more) return {};
      // Written as a subtraction so that the sum cannot overflow. With a cap of 100 and elements
      // of 40 bytes, two are charged, 20 remain and the third fails. The charge comes before the
      // element is read, and lists inside the element add their own charges.
      if (r.max_record_bytes - r.record_bytes < sizeof(T)) {
        return r.json.fail_next("OCR data too large");
      }
      r.record_bytes += sizeof(T);
      T element{};
      if (auto status = read_value(r, element); !status) return status;
      out.push_back(std::move(element));
    }
  };
  return close_container(r, body(), false);
}

// Elements fill the fields in table order, and an array may stop early once the required ones are
// filled; the rest keep their defaults. The closing bracket is not consumed here, so next_element
// goes on answering false for the remaining fields. Surplus elements are left for end_array.
template <class T> JsonStatus read_array_form(OcrReader& r, T& out) {
  constexpr auto& fields = Shape<T>::fields;
  bool first = true;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    auto more = r.json.next_element(first);
    if (!more) return lift(std::move(more.error()));
    if (*more) {
      if (auto status = fields[i].read(r, out); !status) return status;
    } else if (fields[i].required) {
      // The number is the position of the required field that was not reached: an OcrLine given as
      // ["a",0,0,10] lacks y1 and reports length 4 of 10 elements.
      return lift(unplaced("invalid length " + decimal(i) + ", expected struct " +
                           std::string(Shape<T>::name) + " with " + decimal(fields.size()) +
                           " elements"));
    }
  }
  return {};
}

// Keys may come in any order. Unknown ones are skipped, with their values checked for form only,
// and may repeat; a known key may appear once.
template <class T> JsonStatus read_object_form(OcrReader& r, T& out) {
  constexpr auto& fields = Shape<T>::fields;
  // One bit of `seen` stands for each field, so a table with more than 32 rows needs a wider mask.
  static_assert(fields.size() <= 32);
  std::uint32_t seen = 0;
  bool first = true;
  for (;;) {
    auto key = r.json.next_key(first);
    if (!key) return lift(std::move(key.error()));
    if (!*key) break;
    std::size_t index = 0;
    while (index < fields.size() && fields[index].key != **key)
      ++index;
    if (index == fields.size()) {
      if (auto status = r.json.read_colon(); !status) return status;
      if (auto status = r.json.skip_value(); !status) return status;
      continue;
    }
    const std::uint32_t bit = std::uint32_t{1} << index;
    // Tested before the value is read, so a repeated list cannot append to the first one.
    if (seen & bit) return lift(unplaced("duplicate field `" + **key + "`"));
    seen |= bit;
    if (auto status = r.json.read_colon(); !status) return status;
    if (auto status = fields[index].read(r, out); !status) return status;
  }
  // Runs after the closing brace is seen; of several missing fields the first in table order is
  // named.
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (fields[i].required && !(seen & (std::uint32_t{1} << i))) {
      return lift(unplaced("missing field `" + std::string(fields[i].key) + "`"));
    }
  }
  return {};
}

// A record from an object or an array.
template <class T> JsonStatus read_record(OcrReader& r, T& out) {
  auto peek = r.json.peek_past_white();
  if (!peek) return r.json.fail_next("EOF while parsing a value");
  if (*peek != '[' && *peek != '{') {
    return r.json.invalid_type("struct " + std::string(Shape<T>::name));
  }
  // Counts this record as an open container; close_container below takes it off again.
  if (!r.json.descend()) return r.json.fail_next("recursion limit exceeded");
  r.json.eat();
  const bool object = *peek == '{';
  JsonStatus body = object ? read_object_form(r, out) : read_array_form(r, out);
  return close_container(r, std::move(body), object);
}

// Each field reads straight into its member.
template <class T, auto Member> JsonStatus read_member(OcrReader& r, T& record) {
  // The member is a template argument, so each instantiation is a plain function whose address
  // fits FieldOf::read.
  return read_value(r, record.*Member);
}

// This and the following specialisations must stand before the read_value definitions that use
// read_record on their types, since those instantiate code that needs the tables.
template <> struct Shape<OcrCellImage> {
  using T = OcrCellImage;
  static constexpr std::string_view name = "OcrCellImage";
  // The array size is kept by hand. Too small does not compile, but too large leaves a row with an
  // empty key and a null reader, so change it together with the rows.
  static constexpr std::array<FieldOf<T>, 6> fields{{
      {"x0", false, read_member<T, &T::x0>},
      {"y0", false, read_member<T, &T::y0>},
      {"x1", false, read_member<T, &T::x1>},
      {"y1", false, read_member<T, &T::y1>},
      {"format", false, read_member<T, &T::format>},
      {"data", true, read_member<T, &T::data>},
  }};
};

template <> struct Shape<OcrTableCell> {
  using T = OcrTableCell;
  static constexpr std::string_view name = "OcrTableCell";
  // Only row and col are required, so [0,1] is a complete cell in array form.
  static constexpr std::array<FieldOf<T>, 13> fields{{
      {"row", true, read_member<T, &T::row>},
      {"col", true, read_member<T, &T::col>},
      {"text", false, read_member<T, &T::text>},
      {"row_span", false, read_member<T, &T::row_span>},
      {"col_span", false, read_member<T, &T::col_span>},
      {"size", false, read_member<T, &T::size>},
      {"bold", false, read_member<T, &T::bold>},
      {"color", false, read_member<T, &T::color>},
      {"shading", false, read_member<T, &T::shading>},
      {"inset_left", false, read_member<T, &T::inset_left>},
      {"inset_right", false, read_member<T, &T::inset_right>},
      {"alignment", false, read_member<T, &T::alignment>},
      {"image", false, read_member<T, &T::image>},
  }};
};

template <> struct Shape<OcrTable> {
  using T = OcrTable;
  static constexpr std::string_view name = "OcrTable";
  // Cells are not compared with rows and cols during reading; the merge's table_pieces counts only
  // those inside the grid.
  static constexpr std::array<FieldOf<T>, 9> fields{{
      {"x0", true, read_member<T, &T::x0>},
      {"y0", true, read_member<T, &T::y0>},
      {"x1", true, read_member<T, &T::x1>},
      {"y1", true, read_member<T, &T::y1>},
      {"rows", true, read_member<T, &T::rows>},
      {"cols", true, read_member<T, &T::cols>},
      {"col_widths", false, read_member<T, &T::col_widths>},
      {"row_heights", false, read_member<T, &T::row_heights>},
      {"cells", false, read_member<T, &T::cells>},
  }};
};

template <> struct Shape<OcrImage> {
  using T = OcrImage;
  static constexpr std::string_view name = "OcrImage";
  static constexpr std::array<FieldOf<T>, 6> fields{{
      {"x0", true, read_member<T, &T::x0>},
      {"y0", true, read_member<T, &T::y0>},
      {"x1", true, read_member<T, &T::x1>},
      {"y1", true, read_member<T, &T::y1>},
      {"format", false, read_member<T, &T::format>},
      {"data", true, read_member<T, &T::data>},
  }};
};

template <> struct Shape<OcrLine> {
  using T = OcrLine;
  static constexpr std::string_view name = "OcrLine";
  // Text and box are required. When size is absent or null, the merge's own_size derives it from
  // the box height instead.
  static constexpr std::array<FieldOf<T>, 10> fields{{
      {"text", true, read_member<T, &T::text>},
      {"x0", true, read_member<T, &T::x0>},
      {"y0", true, read_member<T, &T::y0>},
      {"x1", true, read_member<T, &T::x1>},
      {"y1", true, read_member<T, &T::y1>},
      {"size", false, read_member<T, &T::size>},
      {"bold", false, read_member<T, &T::bold>},
      {"spacing", false, read_member<T, &T::spacing>},
      {"color", false, read_member<T, &T::color>},
      {"underline", false, read_member<T, &T::underline>},
  }};
};

template <> struct Shape<OcrPage> {
  using T = OcrPage;
  static constexpr std::string_view name = "OcrPage";
  // The page number counts from 1, as the merge subtracts one to find the page. Zero is accepted
  // here and passed over there.
  static constexpr std::array<FieldOf<T>, 5> fields{{
      {"page", true, read_member<T, &T::page>},
      {"rotation", false, read_member<T, &T::rotation>},
      {"lines", false, read_member<T, &T::lines>},
      {"images", false, read_member<T, &T::images>},
      {"tables", false, read_member<T, &T::tables>},
  }};
};

template <> struct Shape<OcrDocument> {
  using T = OcrDocument;
  static constexpr std::string_view name = "OcrDocument";
  // With its one field optional, both {} and [] read as a document without pages.
  static constexpr std::array<FieldOf<T>, 1> fields{{
      {"pages", false, read_member<T, &T::pages>},
  }};
};

JsonStatus read_value(OcrReader& r, OcrCellImage& out) { return read_record(r, out); }
JsonStatus read_value(OcrReader& r, OcrTableCell& out) { return read_record(r, out); }
JsonStatus read_value(OcrReader& r, OcrTable& out) { return read_record(r, out); }
JsonStatus read_value(OcrReader& r, OcrImage& out) { return read_record(r, out); }
JsonStatus read_value(OcrReader& r, OcrLine& out) { return read_record(r, out); }
JsonStatus read_value(OcrReader& r, OcrPage& out) { return read_record(r, out); }
JsonStatus read_value(OcrReader& r, OcrDocument& out) { return read_record(r, out); }

// One colour channel from two characters: "a5" gives 10 * 16 + 5 = 165. A leading '+' counts as no
// high digit, so "+f" gives 15; any other bad character makes the channel 0.
std::uint8_t channel(unsigned char high, unsigned char low) {
  int lo = hex_digit_value(low);
  if (lo < 0) return 0;
  if (high == '+') return static_cast<std::uint8_t>(lo);
  int hi = hex_digit_value(high);
  if (hi < 0) return 0;
  return static_cast<std::uint8_t>(hi * 16 + lo);
}

} // namespace

std::expected<OcrDocument, std::string> parse_ocr_json(std::string_view text) {
  return parse_ocr_json(text, kMaxOcrRecordBytes);
}

std::expected<OcrDocument, std::string> parse_ocr_json(std::string_view text,
                                                       std::size_t max_record_bytes) {
  OcrReader reader{JsonReader(text), max_record_bytes};
  OcrDocument document;
  JsonStatus status = read_value(reader, document);
  // White space after the document is allowed. Peeking has already skipped it, so the failure
  // points at the first byte that does not belong.
  if (status && reader.json.peek_past_white()) {
    status = reader.json.fail_next("trailing characters");
  }
  // A failed parse returns only the message; the partly filled document is dropped.
  if (status) return document;
  const JsonReadError& error = status.error();
  JsonPosition position = json_position(text, error.at.value_or(reader.json.offset()));
  return std::unexpected("OCR 数据格式错误：" + error.message + " at line " +
                         decimal(position.line) + " column " + decimal(position.column));
}

// All or nothing: an odd length or one bad digit gives no result, while empty text gives an empty
// list. "0aFF" becomes 10, 255.
std::optional<Bytes> decode_hex(std::string_view text) {
  if (text.size() % 2 != 0) return std::nullopt;
  Bytes bytes;
  bytes.reserve(text.size() / 2);
  for (std::size_t i = 0; i < text.size(); i += 2) {
    int high = hex_digit_value(static_cast<unsigned char>(text[i]));
    int low = hex_digit_value(static_cast<unsigned char>(text[i + 1]));
    if (high < 0 || low < 0) return std::nullopt;
    bytes.push_back(static_cast<std::uint8_t>(high * 16 + low));
  }
  return bytes;
}

// Never fails. Absent text or a length other than six bytes gives the default colour, so "#ff0010"
// does too, while a bad digit costs only its own channel: "ff0g10" gives 255, 0, 16.
Rgb parse_rgb_hex(const std::optional<std::string>& text) {
  if (!text || text->size() != 6) return {};
  auto byte = [&](std::size_t i) { return static_cast<unsigned char>((*text)[i]); };
  return {channel(byte(0), byte(1)), channel(byte(2), byte(3)), channel(byte(4), byte(5))};
}

} // namespace tolvex
