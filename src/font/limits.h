// The caps and budgets of the font module: what one file's font records, one
// glyph's charstring, one CMap or width range and one CFF program may cost.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tolvex {

// Decoded program bytes the records of one file may keep alive together; fonts
// met after that are built for their content scope alone, as without the cache.
inline constexpr std::uint64_t kMaxCachedFontProgramBytes = std::uint64_t{512} << 20;

// A glyph's charstring runs at depth 0 and subroutines down to depth 8.
inline constexpr int kMaxCharstringDepth = 9;
// The operand stack limit of the charstring format.
inline constexpr std::size_t kMaxCharstringStack = 48;
// Numbers and operators one glyph may execute. Real glyphs need a few thousand;
// the cap keeps subroutines that call each other many times from running for an
// exponential time.
inline constexpr std::size_t kMaxCharstringOperations = 100000;

// The DICT bytes one CFF program may have parsed: twice its size plus this.
// Font DICT and Private DICT entries may overlap at will, so without a cap a
// small program could make its reader scan the same large range tens of
// thousands of times; well-formed programs stay far below.
inline constexpr std::size_t kCffDictBytesSlack = 65536;

// One CMap range (hi − lo) and one range of a W array cover at most 65,536 codes
// or CIDs; a longer one is refused (CMap) or cut (W).
inline constexpr std::uint32_t kMaxCodeRangeSpan = 65535;

// The texts of a simple font's byte table (Font::byte_glyphs) together; a font
// whose codes map to more (long ToUnicode entries) decodes code by code.
inline constexpr std::size_t kMaxByteGlyphTextBytes = 65536;

} // namespace tolvex
