// The built-in one-byte code tables of simple fonts (standard, Windows ANSI and
// Mac Roman) and their choice by PDF encoding name.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tolvex {

// 256 slots of optional text, one per one-byte character code. In the built-in
// tables every filled slot holds one character; a font's own table (after its
// Differences) may hold longer texts.
struct EncodingTable {
  std::array<std::optional<std::string>, 256> slots;

  // The text of a code, or nullptr when the code is 256 or above or its slot is
  // empty.
  const std::string* text(std::uint32_t code) const {
    if (code >= slots.size()) return nullptr;
    const auto& slot = slots[code];
    return slot ? &*slot : nullptr;
  }

  friend bool operator==(const EncodingTable&, const EncodingTable&) = default;
};

// The shared, read-only tables; each is built once per process on first use.
// In the Windows ANSI table the codes that name no glyph from 127 on (127, 129,
// 141, 143, 144, 157) show a bullet.
const EncodingTable& standard_encoding();
const EncodingTable& win_ansi_encoding();
const EncodingTable& mac_roman_encoding();
// The built-in encodings of the standard symbolic fonts, Symbol and ZapfDingbats.
const EncodingTable& symbol_encoding();
const EncodingTable& zapf_dingbats_encoding();

// The built-in table of a standard symbolic font, by its BaseFont name (a subset
// prefix and a style suffix after a comma are ignored): Symbol or SymbolMT, and
// ZapfDingbats, ZapfDingbatsITC or Dingbats. Nothing for every other name.
const EncodingTable* standard_symbolic_encoding(std::string_view base_font);

// The table for a PDF encoding name, compared exactly: "WinAnsiEncoding" and
// "PDFDocEncoding" give the Windows ANSI table, "MacRomanEncoding" the Mac Roman
// table, and every other name (or none) the standard table.
const EncodingTable& encoding_table_by_name(std::optional<std::string_view> name);

// The one-character text of a Latin-1 code: U+0020..U+007E for 32..126 and
// U+00A0..U+00FF for 160..255. Other codes are outside its contract.
std::string latin1_char(std::uint8_t code);

} // namespace tolvex
