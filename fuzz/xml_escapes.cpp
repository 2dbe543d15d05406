// The XML escapes of the Office writers over any bytes: the attribute value and
// the element text must come out as well-formed UTF-8 holding only characters
// XML 1.0 allows, with no markup character left unescaped.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/unicode.h"
#include "ooxml/xml.h"

namespace {

// Valid UTF-8 of XML 1.0 characters only.
void check_characters(std::string_view text) {
  if (tolvex::validate_utf8(text)) __builtin_trap();
  std::size_t pos = 0;
  while (pos < text.size()) {
    const char32_t c = tolvex::next_code_point(text, pos);
    const bool allowed = c == 0x09 || c == 0x0A || c == 0x0D || (c >= 0x20 && c <= 0xD7FF) ||
                         (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
    if (!allowed) __builtin_trap();
  }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);

  std::string text;
  tolvex::xml_write_escaped_text(text, input);
  check_characters(text);
  if (text.find('<') != std::string::npos || text.find('>') != std::string::npos) __builtin_trap();
  // Every "&" starts one of the three entities the text escape writes.
  for (std::size_t at = text.find('&'); at != std::string::npos; at = text.find('&', at + 1)) {
    const std::string_view rest = std::string_view(text).substr(at);
    if (rest.rfind("&amp;", 0) != 0 && rest.rfind("&lt;", 0) != 0 && rest.rfind("&gt;", 0) != 0) {
      __builtin_trap();
    }
  }

  std::string attribute;
  tolvex::xml_write_attribute(attribute, "v", input);
  if (attribute.rfind(" v=\"", 0) != 0 || attribute.back() != '"') __builtin_trap();
  const std::string_view value = std::string_view(attribute).substr(4, attribute.size() - 5);
  check_characters(value);
  if (value.find('"') != std::string_view::npos || value.find('<') != std::string_view::npos) {
    __builtin_trap();
  }
  return 0;
}
