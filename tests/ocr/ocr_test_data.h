// Small pieces the OCR suites build their records and checks from.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "image/png.h"
#include "layout/layout.h"
#include "support/hex.h"

namespace tolvex::test {

// A grey PNG file of the given size in hexadecimal, as OCR records carry pictures.
inline std::string png_hex(std::uint32_t width = 1, std::uint32_t height = 1) {
  const std::vector<std::uint8_t> pixels(std::size_t{width} * height * 3, 0x80);
  return to_hex(*encode_png(width, height, 3, pixels));
}

inline std::vector<std::string> texts_of(const PageLayout& page) {
  std::vector<std::string> texts;
  for (const TextLine& line : page.lines)
    texts.push_back(line.text);
  return texts;
}

} // namespace tolvex::test
