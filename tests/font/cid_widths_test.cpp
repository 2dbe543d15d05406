/*
 * Pins down how widths assigned to CIDs, singly or by range, are read back. Later assignments
 * override earlier ones where they overlap, and bounds wrap modulo 2^32. Lookups probe both sides
 * of each boundary, while the CID count shows that overlaps count once.
 */
#include "font/cid_widths.h"

#include <gtest/gtest.h>

#include <limits>

namespace tolvex {
namespace {

TEST(CidWidths, RangesAndSingleCids) {
  CidWidths widths;
  EXPECT_TRUE(widths.empty());
  widths.set_range(10, 20, 700);
  widths.set(15, 500);
  widths.set_range(18, 30, 600);
  widths.set_range(5, 3, 100); // reversed: nothing
  EXPECT_EQ(widths.lookup(9), std::nullopt);
  EXPECT_EQ(widths.lookup(10), 700);
  EXPECT_EQ(widths.lookup(14), 700);
  EXPECT_EQ(widths.lookup(15), 500);
  EXPECT_EQ(widths.lookup(16), 700);
  EXPECT_EQ(widths.lookup(17), 700);
  EXPECT_EQ(widths.lookup(18), 600);
  EXPECT_EQ(widths.lookup(30), 600);
  EXPECT_EQ(widths.lookup(31), std::nullopt);
  EXPECT_EQ(widths.lookup(4), std::nullopt);
  // CIDs 10 to 30 make 21; the overwritten 15 and 18 to 20 are not counted twice.
  EXPECT_EQ(widths.cid_count(), 21u);
}

TEST(CidWidths, RangesWrapModulo2To32) {
  CidWidths widths;
  widths.set_range(4294967290, 4294967300, 1); // ...95, then 0..4
  EXPECT_EQ(widths.lookup(4294967289), std::nullopt);
  EXPECT_EQ(widths.lookup(4294967295), 1);
  EXPECT_EQ(widths.lookup(4), 1);
  EXPECT_EQ(widths.lookup(5), std::nullopt);
  widths.set_range(-2, 1, 2); // 4294967294, 4294967295, 0, 1
  EXPECT_EQ(widths.lookup(4294967294), 2);
  EXPECT_EQ(widths.lookup(1), 2);
  EXPECT_EQ(widths.lookup(2), 1);
  // Six CIDs up to 4294967295 plus 0 to 4 make eleven; the second range only overwrites.
  EXPECT_EQ(widths.cid_count(), 11u);

  CidWidths all;
  all.set_range(std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max(),
                3);
  EXPECT_EQ(all.cid_count(), 1ull << 32);
}

TEST(CidWidths, WideRangesStayRanges) {
  CidWidths widths;
  for (std::int64_t block = 0; block < 60000; ++block) {
    widths.set_range(block * 65536, block * 65536 + 65535, static_cast<double>(block));
  }
  // About 3.9 billion CIDs, just under 2^32, so no block wraps onto another.
  EXPECT_EQ(widths.cid_count(), 60000ull * 65536ull);
  EXPECT_EQ(widths.lookup(59999u * 65536u + 7), 59999);
}

} // namespace
} // namespace tolvex
