// Glyph names to Unicode text: the Adobe Glyph List and the uniXXXX / uXXXX[XX]
// naming rules.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tolvex {

// The text of a glyph name (compared byte for byte, case-sensitive), or nothing
// when no rule applies:
//   1. a name of the Adobe Glyph List gives its characters, except that ff, ffi
//      and ffl give their letters rather than the ligature characters;
//   2. "uni" and at least four more bytes: the four bytes after "uni" as one
//      hexadecimal scalar value (whatever follows them is ignored);
//   3. "u" and exactly four or six more bytes: those as one hexadecimal scalar
//      value up to U+10FFFF.
// In rules 2 and 3 a "+" in the first digit position is skipped. No suffix after
// a period is stripped and underscore-joined names are not split.
std::optional<std::string> glyph_name_to_unicode(std::string_view name);

} // namespace tolvex
