/*
 * Grows a sheet's zero-based grid on demand and converts between numbers and their cell text. A
 * reference into the grid holds only until the next call that grows the same vector. The parser
 * trims the text, takes off accounting parentheses, folds full-width characters, removes grouping
 * commas and hands a plain decimal to std::from_chars. It then prints the double through
 * number_to_text and compares both texts in normalised form, so a change to the printer or the
 * normaliser also changes which texts count as numbers.
 */
#include "xlsx/model.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <utility>

#include "base/unicode.h"

namespace tolvex {
namespace {

bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }

// An empty text passes too, so a caller that needs at least one digit has to test for emptiness
// itself.
bool all_ascii_digits(std::string_view text) {
  for (char c : text)
    if (!is_ascii_digit(c)) return false;
  return true;
}

// substr clamps the length, so a text shorter than the prefix compares unequal instead of failing.
bool starts_with(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

// The size test has to come first: for a text shorter than the suffix the subtraction would wrap
// round and substr would throw.
bool ends_with(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

// Held as UTF-8 byte strings so that parse_numeric_text can search the raw text for them before
// fold_full_width decodes it.
constexpr std::string_view kFullWidthPercent = "\xEF\xBC\x85";  // U+FF05
constexpr std::string_view kFullWidthOpen = "\xEF\xBC\x88";     // U+FF08
constexpr std::string_view kFullWidthClose = "\xEF\xBC\x89";    // U+FF09
constexpr std::string_view kFullWidthComma = "\xEF\xBC\x8C";    // U+FF0C
constexpr std::string_view kFullWidthFullStop = "\xEF\xBC\x8E"; // U+FF0E

// The ASCII counterpart of a full-width digit or of one of the four full-width
// signs, or 0.
char folded_full_width(char32_t c) {
  if (c >= 0xFF10 && c <= 0xFF19) return static_cast<char>('0' + (c - 0xFF10));
  switch (c) {
  case 0xFF0B: return '+';
  case 0xFF0C: return ',';
  case 0xFF0D: return '-';
  case 0xFF0E: return '.';
  default: return 0;
  }
}

bool is_foldable_ascii(char32_t c) {
  return (c >= '0' && c <= '9') || c == '+' || c == ',' || c == '-' || c == '.';
}

// Full-width digits and signs become ASCII when the text consists only of such
// characters and ASCII digits and signs; any other text is returned unchanged.
std::string fold_full_width(std::string_view text) {
  std::string folded;
  folded.reserve(text.size());
  bool any_full_width = false;
  std::size_t pos = 0;
  while (pos < text.size()) {
    char32_t c = next_code_point(text, pos);
    if (is_foldable_ascii(c)) {
      folded += static_cast<char>(c);
    } else if (char ascii = folded_full_width(c); ascii != 0) {
      folded += ascii;
      any_full_width = true;
    } else {
      // One character outside the set discards everything folded so far, so a mixed text never
      // comes back half converted.
      return std::string(text);
    }
  }
  return any_full_width ? folded : std::string(text);
}

// Checks the comma-grouped form "1,234,567.89" and returns it without its commas.
std::optional<std::string> ungrouped(std::string_view digits) {
  // Only the integer part may hold commas. For "1,234.5" the loop joins "1" and "234" and the
  // fraction is added at the end, giving "1234.5".
  std::string_view integer = digits;
  std::optional<std::string_view> fraction;
  if (std::size_t dot = digits.find('.'); dot != std::string_view::npos) {
    integer = digits.substr(0, dot);
    fraction = digits.substr(dot + 1);
    if (fraction->find('.') != std::string_view::npos) return std::nullopt;
  }
  std::string clean;
  std::size_t groups = 0;
  std::size_t start = 0;
  while (true) {
    std::size_t comma = integer.find(',', start);
    std::string_view group = integer.substr(
        start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
    if (!all_ascii_digits(group)) return std::nullopt;
    if (groups == 0) {
      if (group.empty() || group.size() > 3) return std::nullopt;
      if (group.size() > 1 && group.front() == '0') return std::nullopt;
    } else if (group.size() != 3) {
      return std::nullopt;
    }
    clean += group;
    ++groups;
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  // A single group means that the integer part had no comma. In "1.2,3" the comma stands in the
  // fraction, and the text is refused here.
  if (groups < 2) return std::nullopt;
  if (fraction) {
    if (fraction->empty() || !all_ascii_digits(*fraction)) return std::nullopt;
    clean += '.';
    clean += *fraction;
  }
  return clean;
}

// An optional "-", then ASCII digits with at most one "." and at least one digit.
bool is_plain_decimal(std::string_view text) {
  // "5." and ".5" pass, while "", "-" and "." fail because no digit was seen.
  if (starts_with(text, "-")) text.remove_prefix(1);
  bool seen_dot = false;
  bool seen_digit = false;
  for (char c : text) {
    if (is_ascii_digit(c)) {
      seen_digit = true;
    } else if (c == '.' && !seen_dot) {
      seen_dot = true;
    } else {
      return false;
    }
  }
  return seen_digit;
}

// Lays out the digits of a shortest scientific form ("d.ddde±x") positionally.
std::string positional_from_scientific(std::string_view scientific) {
  std::string out;
  if (starts_with(scientific, "-")) {
    out += '-';
    scientific.remove_prefix(1);
  }
  std::size_t e = scientific.find('e');
  std::string digits;
  for (char c : scientific.substr(0, e))
    if (c != '.') digits += c;
  int exponent = 0;
  std::string_view exponent_text = scientific.substr(e + 1);
  // std::from_chars accepts a minus sign but no plus sign, so the "+" of "e+20" has to go first.
  if (starts_with(exponent_text, "+")) exponent_text.remove_prefix(1);
  std::from_chars(exponent_text.data(), exponent_text.data() + exponent_text.size(), exponent);
  // The decimal point stands after `point` digits of `digits`.
  const long point = static_cast<long>(exponent) + 1;
  const long count = static_cast<long>(digits.size());
  // Three cases by where the point falls. "1e+20" has point 21 and one digit, so 20 zeros follow
  // it. "1.5e-07" has point -6 and becomes "0." with six zeros and "15". "1.2345e+02" has point 3
  // and becomes "123.45".
  if (point >= count) {
    out += digits;
    out.append(static_cast<std::size_t>(point - count), '0');
  } else if (point <= 0) {
    out += "0.";
    out.append(static_cast<std::size_t>(-point), '0');
    out += digits;
  } else {
    out.append(digits, 0, static_cast<std::size_t>(point));
    out += '.';
    out.append(digits, static_cast<std::size_t>(point));
  }
  return out;
}

} // namespace

Worksheet& add_sheet(Workbook& workbook, std::string_view name) {
  Worksheet& sheet = workbook.sheets.emplace_back();
  sheet.name = name;
  return sheet;
}

void widen_column(Worksheet& sheet, std::uint32_t column, double width) {
  if (sheet.column_widths.size() <= column)
    sheet.column_widths.resize(std::size_t{column} + 1, 0.0);
  double& stored = sheet.column_widths[column];
  if (width > stored) stored = width; // false for NaN
}

SheetRow& row_mut(Worksheet& sheet, std::uint32_t row) {
  if (sheet.rows.size() <= row) sheet.rows.resize(std::size_t{row} + 1);
  return sheet.rows[row];
}

SheetCell& cell_mut(Worksheet& sheet, std::uint32_t row, std::uint32_t column) {
  SheetRow& r = row_mut(sheet, row);
  if (r.cells.size() <= column) r.cells.resize(std::size_t{column} + 1);
  return r.cells[column];
}

// The cell is taken by value, so it is complete before the grid grows, even when the caller passes
// a cell of the same sheet.
void set_cell(Worksheet& sheet, std::uint32_t row, std::uint32_t column, SheetCell cell) {
  cell_mut(sheet, row, column) = std::move(cell);
}

std::string number_to_text(double value) {
  // The magnitude test keeps the cast within 64 bits and turns away NaN and the infinities. The
  // cast also loses the sign of -0.0, and at most 15 digits and a sign go into the buffer.
  if (std::fabs(value) < 1e15 && value == std::trunc(value)) {
    char digits[24];
    auto result = std::to_chars(digits, digits + sizeof digits, static_cast<std::int64_t>(value));
    return {digits, result.ptr};
  }
  if (!std::isfinite(value)) {
    // Cells only ever hold finite numbers; these forms keep the function total.
    if (std::isnan(value)) return "NaN";
    return value < 0 ? "-inf" : "inf";
  }
  // Without a precision std::to_chars gives the fewest digits that read back as the same double,
  // so 0.1 becomes "1e-01" and then "0.1".
  char scientific[40];
  auto result = std::to_chars(scientific, scientific + sizeof scientific, value,
                              std::chars_format::scientific);
  return positional_from_scientific({scientific, result.ptr});
}

std::string normalize_number_text(std::string_view text) {
  bool minus = false;
  if (starts_with(text, "-")) {
    minus = true;
    text.remove_prefix(1);
  }
  std::string_view integer = text;
  std::string_view fraction;
  if (std::size_t dot = text.find('.'); dot != std::string_view::npos) {
    integer = text.substr(0, dot);
    fraction = text.substr(dot + 1);
    // Whatever follows a second point is cut off, so "1.2.3" is treated as "1.2".
    fraction = fraction.substr(0, fraction.find('.'));
  }
  while (starts_with(integer, "0"))
    integer.remove_prefix(1);
  if (integer.empty()) integer = "0";
  while (ends_with(fraction, "0"))
    fraction.remove_suffix(1);

  std::string out;
  // Zero loses its sign, so that "-0.0" matches number_to_text, which prints that value as "0".
  if (minus && !(integer == "0" && fraction.empty())) out += '-';
  out += integer;
  if (!fraction.empty()) {
    out += '.';
    out += fraction;
  }
  return out;
}

std::optional<double> parse_numeric_text(std::string_view text) {
  // Percentages stay text.
  if (text.find('%') != std::string_view::npos ||
      text.find(kFullWidthPercent) != std::string_view::npos)
    return std::nullopt;
  std::string_view trimmed = trim_white_space(text);
  if (trimmed.empty()) return std::nullopt;

  // Accounting parentheses mark a negative amount, but only around a text with a
  // sign or a separator: "(5)" is more likely a list label than a number.
  bool negative = false;
  std::string_view body = trimmed;
  if (code_point_count(trimmed) >= 2) {
    std::optional<std::string_view> inner;
    // Both parentheses must have the same width. A mixed pair stays in the body and makes the text
    // fail is_plain_decimal later.
    if (starts_with(trimmed, "(") && ends_with(trimmed, ")")) {
      inner = trimmed.substr(1, trimmed.size() - 2);
    } else if (trimmed.size() >= kFullWidthOpen.size() + kFullWidthClose.size() &&
               starts_with(trimmed, kFullWidthOpen) && ends_with(trimmed, kFullWidthClose)) {
      inner = trimmed.substr(kFullWidthOpen.size(),
                             trimmed.size() - kFullWidthOpen.size() - kFullWidthClose.size());
    }
    // "(1,234)" passes and ends as -1234. "(5)" keeps its parentheses and so stays text.
    if (inner && !inner->empty() &&
        (starts_with(*inner, "-") || inner->find_first_of(",.") != std::string_view::npos ||
         inner->find(kFullWidthComma) != std::string_view::npos ||
         inner->find(kFullWidthFullStop) != std::string_view::npos)) {
      negative = true;
      body = *inner;
    }
  }

  std::string folded = fold_full_width(body);
  // The limit counts the folded text, where a full-width digit takes one byte instead of three.
  if (folded.size() > 24) return std::nullopt;

  std::string_view digits = folded;
  // A minus sign inside parentheses sets the same flag again, so "(-5)" is -5 and not 5.
  if (starts_with(digits, "-")) {
    negative = true;
    digits.remove_prefix(1);
  }

  std::string clean;
  if (digits.find(',') != std::string_view::npos) {
    std::optional<std::string> joined = ungrouped(digits);
    if (!joined) return std::nullopt;
    clean = std::move(*joined);
  } else {
    clean = digits;
  }
  // Runs once the commas are gone, so that it catches "0,123" (joined to "0123") as well as "007".
  // "0" and "0.5" pass. The sign is put back only afterwards because the test looks at the first
  // character.
  if (clean.size() >= 2 && clean[0] == '0' && clean[1] != '.') return std::nullopt;
  if (negative) clean.insert(clean.begin(), '-');

  // fold_full_width lets "+" through, so a text such as "+5" is turned away here.
  if (!is_plain_decimal(clean)) return std::nullopt;
  // "12345678901234567890" shows why parsing alone is not enough: its double prints as
  // "12345678901234567000", the two texts differ, and the cell keeps its text.
  double value = 0;
  auto [end, error] =
      std::from_chars(clean.data(), clean.data() + clean.size(), value, std::chars_format::fixed);
  if (error != std::errc{} || end != clean.data() + clean.size() || !std::isfinite(value))
    return std::nullopt;
  // A text with more significant digits than the double keeps is not that number.
  if (normalize_number_text(clean) != normalize_number_text(number_to_text(value)))
    return std::nullopt;
  return value;
}

} // namespace tolvex
