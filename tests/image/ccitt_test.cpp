#include "image/ccitt.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "image/limits.h"
#include "image_test_util.h"

namespace tolvex {
namespace {

// "0011 0101 …" → bytes, most significant bit first, zero-padded to a byte.
Bytes bits(std::string_view text) {
  Bytes out;
  int count = 0;
  for (char c : text) {
    if (c != '0' && c != '1') continue;
    if (count % 8 == 0) out.push_back(0);
    if (c == '1') out.back() |= static_cast<std::uint8_t>(0x80 >> (count % 8));
    ++count;
  }
  return out;
}

// Decodes with BlackIs1 so that a 1 bit is a black pixel.
CcittRows decode(std::string_view code, std::uint32_t columns, std::uint32_t rows, std::int32_t k,
                 bool byte_align = false, bool eol = false) {
  return decode_ccitt(bits(code), columns, rows, k, true, byte_align, eol);
}

struct FaxFixture {
  const char* file;
  std::int32_t k;
  bool black_is_1;
  bool byte_align;
  bool end_of_line;
};

// Files coded by libtiff from picture.pbm (see make_fixtures.sh).
const FaxFixture kFixtures[] = {
    {"g4_white.fax", -1, false, false, false},   {"g4_black.fax", -1, true, false, false},
    {"g4_no_eofb.fax", -1, false, false, false}, {"g3_1d.fax", 0, false, false, true},
    {"g3_2d.fax", 4, false, false, true},        {"g3_1d_fill.fax", 0, false, true, true},
    {"g3_2d_fill.fax", 4, false, true, true},
};

TEST(Ccitt, LibtiffCodedPicturesDecodeToTheirPixels) {
  const Pbm picture = read_pbm(fixture_path("images/ccitt/picture.pbm"));
  ASSERT_EQ(picture.width, 203u);
  for (const FaxFixture& f : kFixtures) {
    SCOPED_TRACE(f.file);
    const Bytes data = read_fixture(std::string("images/ccitt/") + f.file);
    const CcittRows out = decode_ccitt(data, picture.width, picture.height, f.k, f.black_is_1,
                                       f.byte_align, f.end_of_line);
    ASSERT_EQ(out.decoded_rows, picture.height);
    ASSERT_EQ(out.row_bytes, 26u);
    // Every fixture describes the same picture, so its samples are the same:
    // a 1 bit is white (with /BlackIs1 the file codes white as black runs).
    const Bytes got = out.to_bytes();
    ASSERT_EQ(got.size(), picture.bits.size());
    const std::uint8_t last_mask = static_cast<std::uint8_t>(0xFF << (26 * 8 - 203));
    for (std::size_t i = 0; i < got.size(); ++i) {
      const std::uint8_t mask = i % 26 == 25 ? last_mask : 0xFF;
      ASSERT_EQ(got[i] & mask, ~picture.bits[i] & mask) << "byte " << i;
    }
  }
}

TEST(Ccitt, GroupFourPicturePaddedWithWhiteRowsUpToRows) {
  const Bytes data = read_fixture("images/ccitt/g4_white.fax");
  const CcittRows out = decode_ccitt(data, 203, 150, -1, false, false, false);
  EXPECT_EQ(out.decoded_rows, 97u);
  EXPECT_EQ(out.rows, 150u);
  EXPECT_EQ(out.data.size(), 97u * 26);
  const Bytes all = out.to_bytes();
  ASSERT_EQ(all.size(), 150u * 26);
  for (std::size_t i = 97 * 26; i < all.size(); ++i)
    ASSERT_EQ(all[i], 0xFF);

  // Rows 0 means the largest picture: 200,000 rows, nearly all of them padding.
  const CcittRows unbounded = decode_ccitt(data, 203, 0, -1, false, false, false);
  EXPECT_EQ(unbounded.rows, 200'000u);
  EXPECT_EQ(unbounded.decoded_rows, 97u);
}

TEST(Ccitt, OneDimensionalRuns) {
  struct Case {
    const char* name;
    const char* code;
    std::uint32_t columns;
    Bytes row;
  };
  const Case cases[] = {
      // White run 0 (00110101), black run 8 (000101): the row starts black.
      {"white run 0 first", "00110101 000101", 8, {0xFF}},
      // White 7 (1111), black 1 (010): only the last pixel is black.
      {"last pixel black", "1111 010", 8, {0x01}},
      // White make-up 64 (11011) cut off by the end of the data still counts as a
      // run: 64 white pixels, then the row runs black to its end.
      {"make-up only", "11011", 72, {0, 0, 0, 0, 0, 0, 0, 0, 0xFF}},
      // White 1792 (an extended make-up code) + white 8 (10011) fill the row.
      {"extended make-up", "00000001000 10011", 1800, Bytes(225, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const CcittRows out = decode(c.code, c.columns, 1, 0);
    ASSERT_EQ(out.decoded_rows, 1u);
    EXPECT_EQ(out.data, c.row);
  }
}

TEST(Ccitt, TwoDimensionalModes) {
  // Under the all-white first reference line b1 = columns: VL2 (000010) puts a1
  // two pixels before the end, V0 (1) then ends the row.
  CcittRows out = decode("000010 1", 8, 1, -1);
  ASSERT_EQ(out.decoded_rows, 1u);
  EXPECT_EQ(out.data, Bytes{0x03});

  // Horizontal (001) white 2 (0111) black 3 (10), then V0 under b1 = columns:
  // the next row copies it with V0 V0 V0.
  out = decode("001 0111 10 1  1 1 1", 8, 2, -1);
  ASSERT_EQ(out.decoded_rows, 2u);
  EXPECT_EQ(out.data, (Bytes{0x38, 0x38}));

  // Pass (0001) over the reference run, then V0 twice.
  out = decode("001 0111 10 1  0001 1", 8, 2, -1);
  ASSERT_EQ(out.decoded_rows, 2u);
  EXPECT_EQ(out.data, (Bytes{0x38, 0x00}));
}

TEST(Ccitt, TagBitChoosesTheCodingOfEachRow) {
  // k > 0: a tag bit 0 selects 2-D (VL2 V0), 1 selects 1-D (white 7, black 1).
  const CcittRows out = decode("0 000010 1  1 1111 010", 8, 2, 2);
  ASSERT_EQ(out.decoded_rows, 2u);
  EXPECT_EQ(out.data, (Bytes{0x03, 0x01}));
}

TEST(Ccitt, EncodedByteAlignStartsEveryRowOnAByte) {
  // Row 1: V0 (all white), padded to the byte; row 2: horizontal white 2 black
  // 3, then V0.
  const Bytes data = {0x80, 0x2F, 0x40};
  CcittRows out = decode_ccitt(data, 8, 2, -1, true, true, false);
  ASSERT_EQ(out.decoded_rows, 2u);
  EXPECT_EQ(out.data, (Bytes{0x00, 0x38}));
  // Without alignment the padding zeros are no mode code: one row only.
  out = decode_ccitt(data, 8, 2, -1, true, false, false);
  EXPECT_EQ(out.decoded_rows, 1u);
}

TEST(Ccitt, EolBeforeARowIsSkipped) {
  const CcittRows out = decode("000000000001 1111 010 000000000001 1111 010", 8, 2, 0, false, true);
  ASSERT_EQ(out.decoded_rows, 2u);
  EXPECT_EQ(out.data, (Bytes{0x01, 0x01}));
}

TEST(Ccitt, UndecodableDataGivesNothing) {
  EXPECT_TRUE(decode("0000000 0000000", 8, 1, -1).empty()); // no mode code
  EXPECT_TRUE(decode("0000001 111", 8, 1, -1).empty());     // extension
  EXPECT_TRUE(decode("000000000000 0", 8, 1, 0).empty());   // no run code
  EXPECT_TRUE(decode_ccitt({}, 8, 1, -1, false, false, false).empty());
  // A good row followed by garbage keeps the good row; the rest is white.
  const CcittRows out = decode("000010 1 0000000", 8, 3, -1);
  EXPECT_EQ(out.decoded_rows, 1u);
  EXPECT_EQ(out.to_bytes(), (Bytes{0x03, 0x00, 0x00}));
}

TEST(Ccitt, PolarityOfWhiteRows) {
  // One all-white row (V0 under the white reference).
  EXPECT_EQ(decode_ccitt(Bytes{0x80}, 16, 1, -1, false, false, false).data, (Bytes{0xFF, 0xFF}));
  EXPECT_EQ(decode_ccitt(Bytes{0x80}, 16, 1, -1, true, false, false).data, (Bytes{0x00, 0x00}));
  // Bits after the last pixel of a row are 1 bits when black is 0.
  EXPECT_EQ(decode_ccitt(Bytes{0x80}, 3, 1, -1, false, false, false).data, Bytes{0xFF});
}

TEST(Ccitt, ColumnLimits) {
  CcittRows out = decode("1", 0, 1, -1);
  EXPECT_EQ(out.row_bytes, 1u);
  out = decode("1", 1'000'001, 1, -1);
  EXPECT_EQ(out.row_bytes, 125'000u);
}

TEST(Ccitt, HugeDimensionsCostOnlyWhatIsDecoded) {
  // Ten bytes of V0 codes: 80 all-white rows of a million pixels. Nothing of
  // rows × row bytes is reserved, and the padding is never stored.
  const Bytes data(10, 0xFF);
  const CcittRows out = decode_ccitt(data, 1'000'000, 200'000, -1, false, false, false);
  EXPECT_EQ(out.decoded_rows, 80u);
  EXPECT_EQ(out.rows, 200'000u);
  EXPECT_LE(out.data.capacity(), 4 * 80u * 125'000);

  // Endless V0 rows stop at the pixel cap.
  const Bytes many(100'000, 0xFF);
  const CcittRows capped = decode_ccitt(many, 1'000'000, 200'000, -1, false, false, false);
  EXPECT_EQ(capped.decoded_rows, kMaxImagePixels / 1'000'000);
}

} // namespace
} // namespace tolvex
