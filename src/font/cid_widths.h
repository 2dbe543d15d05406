// Glyph widths of a composite font by CID, as its W array gives them. Ranges
// stay ranges, so a W array of many wide ranges costs memory in proportion to
// its own length.
#pragma once

#include <cstdint>
#include <optional>

#include "font/interval_map.h"

namespace tolvex {

class CidWidths {
public:
  std::optional<double> lookup(std::uint32_t cid) const {
    const auto* found = widths_.find(cid);
    if (!found) return std::nullopt;
    return found->second.value;
  }
  bool empty() const { return widths_.empty(); }
  // How many CIDs have a width.
  std::uint64_t cid_count() const { return widths_.code_count(); }

  // Later settings of a CID replace earlier ones.
  void set(std::uint32_t cid, double width) { widths_.assign(cid, cid, width); }
  // Every CID from lo to hi inclusive, each taken modulo 2^32, so a range may run
  // past 4294967295 on to 0. Nothing when hi < lo.
  void set_range(std::int64_t lo, std::int64_t hi, double width) {
    if (hi < lo) return;
    const std::uint64_t span = static_cast<std::uint64_t>(hi) - static_cast<std::uint64_t>(lo);
    if (span >= 0xFFFFFFFFu) {
      widths_.assign(0, 0xFFFFFFFFu, width);
      return;
    }
    const auto first = static_cast<std::uint32_t>(static_cast<std::uint64_t>(lo));
    const std::uint64_t end = std::uint64_t{first} + span;
    if (end <= 0xFFFFFFFFu) {
      widths_.assign(first, static_cast<std::uint32_t>(end), width);
    } else {
      widths_.assign(first, 0xFFFFFFFFu, width);
      widths_.assign(0, static_cast<std::uint32_t>(end - 0x100000000u), width);
    }
  }

  friend bool operator==(const CidWidths&, const CidWidths&) = default;

private:
  IntervalMap<double> widths_;
};

} // namespace tolvex
