// JSON texts of the exports: string literals and objects written without white
// space, members in the order they are added.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tolvex {

// The JSON string literal of a UTF-8 text. TAB, LF, CR, '"' and '\' get their
// two-character escapes; other controls below U+0020 and U+007F..U+009F the
// six-character \u00xx form; everything else (slash, U+2028 and U+2029 too) is
// written as it is. The result never holds a NUL byte.
std::string json_quote(std::string_view text);

// Builds one JSON object: {"a":1,"b":"x"}.
class JsonObject {
public:
  JsonObject& string(std::string_view key, std::string_view value);
  JsonObject& number(std::string_view key, std::uint64_t value);
  JsonObject& boolean(std::string_view key, bool value);
  JsonObject& null(std::string_view key);
  // A member whose value is already JSON text (an array or a nested object).
  JsonObject& raw(std::string_view key, std::string_view json);
  std::string finish();

private:
  void key(std::string_view name);

  std::string out_ = "{";
};

} // namespace tolvex
