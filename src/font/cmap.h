// ToUnicode CMaps: which Unicode text each character code of a font stands for.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/bytes.h"
#include "font/interval_map.h"

namespace tolvex {

// One run of codes of a ToUnicodeMap. Declared outside the map so that its
// default member initializers are usable where the map's members are declared.
struct ToUnicodeSegment {
  std::uint32_t first = 0; // the first code of the entry that made the segment
  std::uint32_t value = 0; // index into the map's texts
  bool incrementing = false;
  friend bool operator==(const ToUnicodeSegment&, const ToUnicodeSegment&) = default;
};

// A map from 32-bit character codes to text. Ranges stay ranges, so the memory a
// map takes grows with the CMap's own size, not with the number of codes it
// covers. A stored text is never empty; a later mapping of a code replaces an
// earlier one.
class ToUnicodeMap {
public:
  // The text of a code, or nothing when the map has none.
  std::optional<std::string> lookup(std::uint32_t code) const;
  bool empty() const { return segments_.empty(); }
  // How many codes have text.
  std::uint64_t code_count() const { return segments_.code_count(); }

  // One code to a text; an empty text stores nothing.
  void set(std::uint32_t code, std::string text);
  // Every code of lo..hi (lo <= hi) to the same text; an empty text stores nothing.
  void set_range(std::uint32_t lo, std::uint32_t hi, std::string text);
  // Code lo + k to the UTF-16BE `target` (even, non-zero length) raised by k: the
  // last four bytes (the whole target when shorter) read as one big-endian number,
  // k added with wrap-around within those bytes.
  void set_incrementing_range(std::uint32_t lo, std::uint32_t hi, Bytes target);

private:
  using Segment = ToUnicodeSegment;

  // Overwriting part of a segment trims or splits it; the pieces keep their
  // entry's first code, so an incrementing range counts on from where it began.
  IntervalMap<Segment> segments_;
  // Texts, or UTF-16BE targets of incrementing ranges.
  std::vector<std::string> values_;
};

// Reads the bfchar and bfrange blocks of a ToUnicode CMap program; everything
// else (code space ranges, CID blocks, usecmap) is passed over. Never fails:
// unusable entries are skipped, and data without such blocks gives an empty map.
// One range covers at most 65,536 codes; longer or reversed ranges are skipped.
ToUnicodeMap parse_to_unicode(ByteView data);

} // namespace tolvex
