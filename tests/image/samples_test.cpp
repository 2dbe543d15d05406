#include "image/samples.h"

#include <gtest/gtest.h>

namespace tolvex {
namespace {

TEST(Samples, UnpackRowsOfEveryDepth) {
  struct Case {
    const char* name;
    Bytes data;
    std::uint32_t width, height;
    unsigned bits;
    bool palette;
    Bytes samples;
  };
  const Case cases[] = {
      // Rows start on a byte: the fourth pair of each 2-bit row is padding.
      {"2 bits", {0b00011011, 0b11100100}, 3, 2, 2, false, {0, 85, 170, 255, 170, 85}},
      // Palette indices are not scaled.
      {"4-bit indices", {0x1F, 0x20}, 3, 1, 4, true, {1, 15, 2}},
      // A row crossing a byte; the second row has one of its two bytes.
      {"1 bit, data ends in a row",
       {0xFF, 0x80, 0x55},
       9,
       2,
       1,
       false,
       {255, 255, 255, 255, 255, 255, 255, 255, 255, 0, 255, 0, 255, 0, 255, 0, 255, 0}},
      // The high byte of each pair; an odd last byte is no sample.
      {"16 bits", {0x12, 0x34, 0xAB}, 2, 1, 16, false, {0x12, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<Bytes> samples =
        unpack_samples(c.data, c.width, c.height, 1, c.bits, c.palette);
    ASSERT_TRUE(samples);
    EXPECT_EQ(*samples, c.samples);
  }
}

} // namespace
} // namespace tolvex
