/*
 * Turns the C strings handed to the exports into owned library values, or into an error text that
 * the export can report. c_str_arg does the basic work of null check, UTF-8 check and copy, and
 * the other converters build on it and pass its error on unchanged. They differ in what a null
 * pointer means: an error for a required text, an absent value for an optional one.
 */
#include "ffi/args.h"

#include <charconv>
#include <cstring>
#include <string_view>

#include "base/unicode.h"
#include "ffi/open.h"

namespace tolvex {

namespace {

void append_decimal(std::string& out, std::size_t value) {
  // A 64-bit value has at most 20 decimal digits, so the conversion cannot run out of room and its
  // error code is not checked.
  char digits[24];
  auto result = std::to_chars(digits, digits + sizeof digits, value);
  out.append(digits, result.ptr);
}

std::string utf8_error_text(const Utf8Error& error) {
  std::string text;
  // A length of 1 at index 2 gives "invalid utf-8 sequence of 1 bytes from index 2". Without a
  // length the text is reported as incomplete.
  if (error.error_length) {
    text = "invalid utf-8 sequence of ";
    append_decimal(text, *error.error_length);
    text += " bytes from index ";
  } else {
    text = "incomplete utf-8 byte sequence from index ";
  }
  append_decimal(text, error.valid_up_to);
  return text;
}

} // namespace

ExportResult<std::string> c_str_arg(const char* text) {
  if (text == nullptr) return std::unexpected<std::string>("null string argument");
  const std::string_view bytes(text, std::strlen(text));
  if (auto error = validate_utf8(bytes)) {
    return std::unexpected<std::string>(utf8_error_text(*error));
  }
  return std::string(bytes);
}

ExportResult<std::optional<std::string>> optional_c_str_arg(const char* text) {
  if (text == nullptr) return std::optional<std::string>();
  auto converted = c_str_arg(text);
  if (!converted) return std::unexpected(std::move(converted.error()));
  // An empty string stays a present, empty value; only a null pointer gives an absent one.
  return std::optional<std::string>(std::move(*converted));
}

ExportResult<ConversionFiles> conversion_file_args(const char* input, const char* output,
                                                   const char* password) {
  auto input_path = c_str_arg(input);
  if (!input_path) return std::unexpected(std::move(input_path.error()));
  auto output_path = c_str_arg(output);
  if (!output_path) return std::unexpected(std::move(output_path.error()));
  auto password_text = optional_c_str_arg(password);
  if (!password_text) return std::unexpected(std::move(password_text.error()));
  return ConversionFiles{std::move(*input_path), std::move(*output_path),
                         std::move(*password_text)};
}

ExportResult<std::optional<std::vector<PageRange>>> page_selection_arg(const char* text) {
  using Selection = std::optional<std::vector<PageRange>>;
  if (text == nullptr) return Selection();
  auto selection = c_str_arg(text);
  if (!selection) return std::unexpected(std::move(selection.error()));
  // A blank selection has to be caught before parsing, since it means every page, just as null
  // does.
  if (is_blank(*selection)) return Selection();
  auto ranges = parse_page_ranges(*selection);
  if (!ranges) return std::unexpected(error_to_string(ranges.error()));
  return Selection(std::move(*ranges));
}

} // namespace tolvex
