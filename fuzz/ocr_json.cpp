// The OCR JSON reader over any text: it either gives the records or fails with
// the format error, placed at a line and column of the text.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "ocr/records.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  // A small bound on the records, so that the harness reaches the refusal too.
  auto parsed = tolvex::parse_ocr_json(text, std::size_t{1} << 24);
  if (!parsed) {
    const std::string& message = parsed.error();
    if (message.rfind("OCR 数据格式错误：", 0) != 0) __builtin_trap();
    if (message.find(" at line ") == std::string::npos) __builtin_trap();
  }
  return 0;
}
