// Decoders for the legacy CJK byte encodings that composite fonts without a
// ToUnicode map may use for their shown strings: GBK, Big5, Shift_JIS and EUC-KR,
// as the WHATWG Encoding Standard defines them (GBK decodes as gb18030, so its
// four-byte sequences are understood too). No byte-order mark is looked for.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/bytes.h"

namespace tolvex {

enum class LegacyEncoding : std::uint8_t { Gbk, Big5, ShiftJis, EucKr };

// The result of decoding one string. A malformed byte sequence (including a
// sequence cut off by the end of the string) adds no character and sets
// `malformed`; the characters before and after it are all kept, and an ASCII
// byte that ends a sequence early is decoded by itself rather than swallowed.
struct LegacyText {
  std::u32string chars;
  bool malformed = false;
};

LegacyText decode_legacy_cjk(LegacyEncoding encoding, ByteView bytes);

// The legacy encoding that a font's lower-cased text names (its base-font name
// and encoding name), tested in the order GBK, Big5, Shift_JIS, EUC-KR by plain
// substring search for the words of each: GBK "gbk", "gb-euc", "gb2312",
// "gb18030", "euc-cn", "gb1"; Big5 "big5", "eten", "b5"; Shift_JIS "sjis",
// "shift-jis", "90ms-rksj"; EUC-KR "euc-kr", "ksc", "korean".
std::optional<LegacyEncoding> legacy_encoding_named_in(std::string_view lowered_text);

} // namespace tolvex
