/*
 * Appends XML pieces to a caller's string and formats integers as decimal text. Attribute values
 * and element text share one escaping loop, which differs between them just in how it treats the
 * double quote. Integer attributes skip that loop, since digits and a minus sign need no escaping.
 */
#include "ooxml/xml.h"

#include <charconv>

#include "base/unicode.h"

namespace tolvex {

namespace {

constexpr std::string_view kReplacementUtf8 = "\xEF\xBF\xBD";

// XML 1.0 allows TAB, LF and CR among the C0 controls, and no U+FFFE or U+FFFF.
constexpr bool is_forbidden_ascii(unsigned char byte) {
  return byte < 0x20 && byte != 0x09 && byte != 0x0A && byte != 0x0D;
}

// ASCII is handled byte by byte and anything else a whole code point at a time, so pos stays on a
// sequence boundary.
void append_escaped(std::string& out, std::string_view text, bool in_attribute) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    auto byte = static_cast<unsigned char>(text[pos]);
    if (byte < 0x80) {
      ++pos;
      switch (byte) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"':
        if (in_attribute) {
          out += "&quot;";
        } else {
          out += '"';
        }
        break;
      default:
        if (!is_forbidden_ascii(byte)) out += static_cast<char>(byte);
        break;
      }
      continue;
    }
    std::size_t start = pos;
    char32_t c = next_code_point(text, pos);
    // A well-formed non-ASCII character takes at least two bytes, so an advance of one marks a
    // broken sequence. The bytes C3 A9 are copied as they are, while C3 alone becomes the three
    // replacement bytes.
    if (pos - start == 1) {
      out += kReplacementUtf8; // a lone lead or continuation byte
    } else if (c != 0xFFFE && c != 0xFFFF) {
      out.append(text, start, pos - start);
    }
  }
}

} // namespace

void xml_write_end_tag(std::string& out, std::string_view name) {
  out += "</";
  out += name;
  out += '>';
}

std::string& xml_write_attribute(std::string& out, std::string_view name, std::string_view value) {
  out += ' ';
  out += name;
  out += "=\"";
  append_escaped(out, value, /*in_attribute=*/true);
  out += '"';
  return out;
}

std::string& xml_write_integer_attribute(std::string& out, std::string_view name,
                                         std::int64_t value) {
  out += ' ';
  out += name;
  out += "=\"";
  out += format_integer(value);
  out += '"';
  return out;
}

std::string& xml_write_escaped_text(std::string& out, std::string_view text) {
  append_escaped(out, text, /*in_attribute=*/false);
  return out;
}

std::string format_integer(std::int64_t value) {
  // The longest value, the minimum with its sign, takes 20 characters, so the conversion cannot
  // run out of room and its error code is not checked.
  char digits[24];
  auto result = std::to_chars(digits, digits + sizeof digits, value);
  // to_chars writes no terminator; result.ptr marks the end of the text.
  return {digits, result.ptr};
}

std::string format_unsigned(std::uint64_t value) {
  char digits[24];
  auto result = std::to_chars(digits, digits + sizeof digits, value);
  return {digits, result.ptr};
}

} // namespace tolvex
