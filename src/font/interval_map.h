// A map from 32-bit codes to values that stores runs of codes as intervals, so
// that a range of 65,536 codes costs one entry. Used for ToUnicode maps and CID
// width arrays, whose ranges input could otherwise blow up.
#pragma once

#include <cstdint>
#include <iterator>
#include <map>
#include <utility>

namespace tolvex {

template <class Value> class IntervalMap {
public:
  struct Interval {
    std::uint32_t hi = 0; // last code, inclusive
    Value value{};
  };

  // The interval holding the code, with its first code; nullptr when none does.
  const std::pair<const std::uint32_t, Interval>* find(std::uint32_t code) const {
    auto it = intervals_.upper_bound(code);
    if (it == intervals_.begin()) return nullptr;
    --it;
    return it->second.hi >= code ? &*it : nullptr;
  }

  // Gives every code of lo..hi (lo <= hi; nothing happens otherwise) the value,
  // replacing what earlier assignments gave those codes. Parts of earlier
  // intervals outside lo..hi keep their value.
  void assign(std::uint32_t lo, std::uint32_t hi, Value value) {
    if (hi < lo) return;
    auto it = intervals_.lower_bound(lo);
    if (it != intervals_.begin()) {
      auto before = std::prev(it);
      if (before->second.hi >= lo) {
        if (before->second.hi > hi) intervals_.emplace_hint(it, hi + 1, before->second);
        before->second.hi = lo - 1; // it starts below lo, so lo > 0
      }
    }
    it = intervals_.lower_bound(lo);
    while (it != intervals_.end() && it->first <= hi) {
      if (it->second.hi > hi) {
        Interval rest = std::move(it->second);
        it = intervals_.erase(it);
        intervals_.emplace_hint(it, hi + 1, std::move(rest));
        break;
      }
      it = intervals_.erase(it);
    }
    intervals_.emplace(lo, Interval{hi, std::move(value)});
  }

  bool empty() const { return intervals_.empty(); }
  // The number of codes that have a value.
  std::uint64_t code_count() const {
    std::uint64_t count = 0;
    for (const auto& [lo, interval] : intervals_)
      count += std::uint64_t{interval.hi} - lo + 1;
    return count;
  }
  // Intervals in code order, keyed by their first code.
  const std::map<std::uint32_t, Interval>& intervals() const { return intervals_; }

  friend bool operator==(const IntervalMap&, const IntervalMap&) = default;

private:
  std::map<std::uint32_t, Interval> intervals_;
};

} // namespace tolvex
