#include "core/filters.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <map>
#include <string>
#include <vector>

#include "support/hex.h"
#include "support/pdf_builder.h"

namespace tolvex {
namespace {

using test::deflate;

Bytes fixture(const std::string& name) {
  auto data = read_whole_file(std::string(TOLVEX_FIXTURES_DIR) + "/filters/" + name);
  if (!data) throw std::runtime_error("missing fixture " + name);
  return *data;
}

Bytes bytes_of(std::initializer_list<int> values) {
  Bytes out;
  for (int v : values)
    out.push_back(static_cast<std::uint8_t>(v));
  return out;
}

Bytes concat(Bytes a, ByteView b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

Stream stream_of(Dictionary dict, Bytes data) { return Stream(std::move(dict), std::move(data)); }

Array names(std::initializer_list<const char*> list) {
  Array array;
  for (const char* name : list)
    array.push_back(Object::name(name));
  return array;
}

std::string display(const Result<Bytes>& result) {
  return result ? std::string("ok") : result.error().display();
}

// zlib data for `data` whose second half sits after a full flush, so the first
// half inflates on its own; returns the data and where the second half's blocks
// start.
std::pair<Bytes, std::size_t> two_part_zlib(ByteView data) {
  z_stream zs{};
  deflateInit(&zs, 6);
  Bytes out(compressBound(static_cast<uLong>(data.size())) + 64);
  std::size_t half = data.size() / 2;
  zs.next_in = const_cast<Bytef*>(data.data());
  zs.avail_in = static_cast<uInt>(half);
  zs.next_out = out.data();
  zs.avail_out = static_cast<uInt>(out.size());
  deflate(&zs, Z_FULL_FLUSH);
  std::size_t split = zs.total_out;
  zs.avail_in = static_cast<uInt>(data.size() - half);
  deflate(&zs, Z_FINISH);
  out.resize(zs.total_out);
  deflateEnd(&zs);
  return {out, split};
}

// ---- FlateDecode ----

TEST(FlateDecode, InflatesZlibDataAtEveryLevel) {
  Bytes raw = fixture("sample.raw");
  for (int level : {0, 1, 6, 9}) {
    auto result = flate_decode(deflate(raw, level));
    ASSERT_TRUE(result) << level;
    EXPECT_TRUE(result->complete);
    EXPECT_EQ(result->bytes, raw) << level;
  }
  auto empty = flate_decode(deflate(std::string_view()));
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->bytes.empty());
}

TEST(FlateDecode, IgnoresBytesAfterTheStream) {
  Bytes raw = fixture("sample.raw");
  auto result = flate_decode(concat(deflate(raw), as_bytes("\r\nendstream garbage \x01\x02")));
  ASSERT_TRUE(result);
  EXPECT_TRUE(result->complete);
  EXPECT_EQ(result->bytes, raw);
}

TEST(FlateDecode, FailsOnlyWhenNothingInflates) {
  Bytes valid_empty = deflate(std::string_view());
  Bytes bad_checksum = valid_empty;
  bad_checksum.back() ^= 1;
  const std::vector<std::pair<Bytes, std::string>> cases = {
      {{}, "incomplete deflate stream"},
      {bytes_of({0x78}), "incomplete deflate stream"},
      {bytes_of({0x78, 0x9C}), "incomplete deflate stream"},
      {Bytes(valid_empty.begin(), valid_empty.end() - 4), "incomplete deflate stream"},
      {to_bytes("plain text, not zlib"), "corrupt deflate stream"},
      {bytes_of({0x78, 0x9C, 0x07, 0x00}), "corrupt deflate stream"}, // invalid block type
      {bad_checksum, "corrupt deflate stream"},
  };
  for (const auto& [data, message] : cases) {
    auto result = flate_decode(data);
    ASSERT_FALSE(result) << message;
    EXPECT_EQ(result.error().display(), "filter error: FlateDecode failed: " + message);
  }
}

TEST(FlateDecode, DamagedStreamKeepsWhatCameBefore) {
  Bytes raw = fixture("sample.raw");
  auto [zlib_data, split] = two_part_zlib(raw);
  const std::size_t half = raw.size() / 2;

  // Cut off after the first half's blocks: exactly that half comes out.
  auto cut = flate_decode(ByteView(zlib_data).first(split));
  ASSERT_TRUE(cut);
  EXPECT_FALSE(cut->complete);
  EXPECT_EQ(cut->bytes, Bytes(raw.begin(), raw.begin() + static_cast<std::ptrdiff_t>(half)));

  // An invalid block where the second half starts.
  Bytes corrupt = zlib_data;
  corrupt[split] = 0x07;
  auto bad = flate_decode(corrupt);
  ASSERT_TRUE(bad);
  EXPECT_FALSE(bad->complete);
  EXPECT_EQ(bad->bytes, cut->bytes);

  // Only the checksum missing or wrong: every byte is there.
  Bytes no_checksum(zlib_data.begin(), zlib_data.end() - 4);
  Bytes wrong_checksum = zlib_data;
  wrong_checksum[wrong_checksum.size() - 2] ^= 0x40;
  for (const Bytes& damaged : {no_checksum, wrong_checksum}) {
    auto result = flate_decode(damaged);
    ASSERT_TRUE(result);
    EXPECT_FALSE(result->complete);
    EXPECT_EQ(result->bytes, raw);
  }

  // Anywhere in the middle: some prefix of the data, never anything else.
  auto middle = flate_decode(ByteView(zlib_data).first(split / 2));
  ASSERT_TRUE(middle);
  ASSERT_FALSE(middle->bytes.empty());
  ASSERT_LE(middle->bytes.size(), raw.size());
  EXPECT_TRUE(std::equal(middle->bytes.begin(), middle->bytes.end(), raw.begin()));
}

TEST(FlateDecode, DamagedStreamEndsTheChainAfterItsPredictor) {
  // Rows of 4 bytes under PNG Up; the stream is cut inside the third row.
  Bytes rows = bytes_of({2, 1, 2, 3, 4, 2, 1, 1, 1, 1, 2, 1, 1, 1, 1});
  auto [zlib_data, split] = two_part_zlib(rows); // first part: 7 bytes
  Dictionary dict{{"Filter", names({"FlateDecode", "ASCIIHexDecode"})},
                  {"DecodeParms",
                   Dictionary{{"Predictor", Object::number(12)}, {"Columns", Object::number(4)}}}};
  auto result = decode_stream_data(stream_of(
      dict, Bytes(zlib_data.begin(), zlib_data.begin() + static_cast<std::ptrdiff_t>(split))));
  ASSERT_TRUE(result);
  // Seven bytes inflate: one whole row; the hex filter never runs.
  EXPECT_EQ(*result, bytes_of({1, 2, 3, 4}));
}

// zlib data of `mebibytes` MiB of zeros built from one repeated block, so the
// test does not have to compress all of it.
Bytes zero_bomb(std::size_t mebibytes) {
  Bytes zeros(1 << 20);
  z_stream zs{};
  deflateInit(&zs, 9);
  Bytes first(4096), block(4096);
  auto run = [&](Bytes& out) {
    zs.next_in = zeros.data();
    zs.avail_in = static_cast<uInt>(zeros.size());
    zs.next_out = out.data();
    zs.avail_out = static_cast<uInt>(out.size());
    deflate(&zs, Z_FULL_FLUSH);
    out.erase(out.begin() + (zs.next_out - out.data()), out.end()); // keep what was written
  };
  run(first); // with the zlib header
  run(block); // after a full flush: the same bytes for every further MiB
  deflateEnd(&zs);
  Bytes out = first;
  for (std::size_t k = 1; k < mebibytes; ++k)
    out.insert(out.end(), block.begin(), block.end());
  return out;
}

TEST(FlateDecode, SmallStreamCannotDecodeBeyondTheCap) {
  Bytes bomb = zero_bomb(300); // about 300 KB that would inflate to 300 MiB
  ASSERT_LT(bomb.size(), 1u << 20);
  auto result = decode_stream_data(
      stream_of(Dictionary{{"Filter", Object::name("FlateDecode")}}, std::move(bomb)));
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().kind(), ErrorKind::Filter);
  EXPECT_EQ(result.error().display(), "filter error: FlateDecode failed: output exceeds " +
                                          std::to_string(kMaxDecodedStreamSize) + " bytes");
}

TEST(FlateDecode, OutputUpToTheLimitPasses) {
  Bytes data(1000, 'x');
  auto exact = flate_decode(deflate(data), 1000);
  ASSERT_TRUE(exact);
  EXPECT_EQ(exact->bytes.size(), 1000u);
  auto over = flate_decode(deflate(data), 999);
  ASSERT_FALSE(over);
  EXPECT_EQ(over.error().message(), "FlateDecode failed: output exceeds 999 bytes");
}

// ---- LZWDecode ----

// Packs codes MSB first at the widths given.
Bytes pack_codes(std::initializer_list<std::pair<int, int>> codes) {
  Bytes out;
  std::uint32_t acc = 0;
  int bits = 0;
  for (auto [code, width] : codes) {
    acc = (acc << width) | static_cast<std::uint32_t>(code);
    bits += width;
    while (bits >= 8) {
      out.push_back(static_cast<std::uint8_t>(acc >> (bits - 8)));
      bits -= 8;
    }
  }
  if (bits > 0) out.push_back(static_cast<std::uint8_t>(acc << (8 - bits)));
  return out;
}

TEST(LzwDecode, MatchesRealEncoders) {
  Bytes raw = fixture("sample.raw");
  struct Case {
    const char* file;
    std::int32_t early_change;
  };
  for (Case c :
       {Case{"sample.lzw", 1}, Case{"sample-early0.lzw", 0}, Case{"sample-noclear.lzw", 1}}) {
    auto result = lzw_decode(fixture(c.file), c.early_change);
    ASSERT_TRUE(result);
    EXPECT_EQ(*result, raw) << c.file;
  }
  // The code width really depends on EarlyChange.
  auto wrong = lzw_decode(fixture("sample-early0.lzw"), 1);
  ASSERT_TRUE(wrong);
  EXPECT_NE(*wrong, raw);
}

TEST(LzwDecode, EndsAtEndCodeBadCodeOrEndOfData) {
  const std::vector<std::pair<Bytes, std::string>> cases = {
      // A, B, then 258 = "AB": slot 259 = "BA".
      {pack_codes({{256, 9}, {65, 9}, {66, 9}, {258, 9}, {257, 9}, {67, 9}}), "ABAB"},
      // No end code: every complete code counts.
      {pack_codes({{65, 9}, {66, 9}}), "AB"},
      // The code being defined (previous string + its first byte).
      {pack_codes({{65, 9}, {258, 9}, {259, 9}}), "AAAAAA"},
      // A code beyond the next one ends the data.
      {pack_codes({{65, 9}, {66, 9}, {300, 9}, {67, 9}}), "AB"},
      // First code after a clear may not be the next code.
      {pack_codes({{65, 9}, {256, 9}, {258, 9}, {66, 9}}), "A"},
      // Slots from before a clear cannot be reached until filled again.
      {pack_codes({{65, 9}, {66, 9}, {256, 9}, {67, 9}, {259, 9}}), "ABC"},
  };
  for (const auto& [data, expected] : cases) {
    auto result = lzw_decode(data, 1);
    ASSERT_TRUE(result);
    EXPECT_EQ(as_chars(*result), expected);
  }
}

TEST(LzwDecode, TiffPredictorThroughTheChain) {
  Dictionary dict{{"Filter", Object::name("LZWDecode")},
                  {"DecodeParms", Dictionary{{"Predictor", Object::number(2)},
                                             {"Colors", Object::number(3)},
                                             {"Columns", Object::number(80)}}}};
  auto result = decode_stream_data(stream_of(dict, fixture("sample-predictor2.lzw")));
  ASSERT_TRUE(result);
  EXPECT_EQ(*result, fixture("sample.raw"));
}

// ---- ASCII85Decode, ASCIIHexDecode, RunLengthDecode ----

TEST(Ascii85Decode, DecodesPythonEncoderOutput) {
  auto result = ascii85_decode(fixture("sample.a85"));
  ASSERT_TRUE(result);
  EXPECT_EQ(*result, fixture("sample.raw"));
}

TEST(Ascii85Decode, GroupsZerosAndEnds) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"9jqo^", "Man "},
      {"<~9jqo^~>", "Man "},
      {" 9j\nq\to\r^\f", "Man "},
      {std::string("9j\0qo^", 6), "Man "},
      {"9jzqo^", "Man "}, // z inside a group is ignored
      {"z9jqo^", std::string("\0\0\0\0Man ", 8)},
      {"9jqo^9j", "Man M"}, // two final digits give one byte
      {"9jqo^9", "Man "},   // a single final digit gives nothing
      {"9jqo^~>9jqo^", "Man "},
      {"9jqvwxyo^", "Man "}, // bytes outside ! .. u are skipped
      {" <~9jqo^", ""},      // "<~" is a frame only at the very start: here '<' and then the end
      {"s8W-!", "\xFF\xFF\xFF\xFF"},
      {"uuuuu", std::string("\x08\x78\x0E\xC4", 4)}, // 85^5 - 1 modulo 2^32
  };
  for (const auto& [text, expected] : cases) {
    auto result = ascii85_decode(as_bytes(text));
    ASSERT_TRUE(result);
    EXPECT_EQ(as_chars(*result), expected) << text;
  }
}

TEST(AsciiHexDecode, RoundTripsAndSkipsNonDigits) {
  Bytes raw = fixture("sample.raw");
  std::string hex;
  const char* digits[] = {"0123456789abcdef", "0123456789ABCDEF"};
  for (std::size_t k = 0; k < raw.size(); ++k) {
    const char* set = digits[k % 2];
    hex += set[raw[k] >> 4];
    hex += set[raw[k] & 15];
    if (k % 30 == 29) hex += "\r\n";
  }
  EXPECT_EQ(ascii_hex_decode(as_bytes(hex + ">")), raw);

  const std::vector<std::pair<std::string, std::string>> cases = {
      {"414", "\x41\x40"}, {"41 >42", "\x41"}, {"4g1z", "\x41"}, {"", ""}, {"6", "\x60"}};
  for (const auto& [text, expected] : cases) {
    EXPECT_EQ(as_chars(ascii_hex_decode(as_bytes(text))), expected) << text;
  }
}

TEST(RunLengthDecode, DecodesPackBitsAndStopsCleanly) {
  auto real = run_length_decode(fixture("sample.packbits"));
  ASSERT_TRUE(real);
  EXPECT_EQ(*real, fixture("sample.raw"));

  const std::vector<std::pair<Bytes, std::string>> cases = {
      {bytes_of({0x02, 'a', 'b', 'c', 0xFE, 'x', 0x80, 0x00, 'y'}), "abcxxx"},
      {bytes_of({0x00, 'a', 0xFD}), "a"}, // a repeat with no byte after it
      {bytes_of({0x05, 'a', 'b'}), "ab"}, // a literal run longer than the data
      {bytes_of({0x81, 'q'}), std::string(128, 'q')},
  };
  for (const auto& [data, expected] : cases) {
    auto result = run_length_decode(data);
    ASSERT_TRUE(result);
    EXPECT_EQ(as_chars(*result), expected);
  }
}

TEST(Decoders, StopAtTheOutputLimit) {
  auto lzw = lzw_decode(fixture("sample.lzw"), 1, 1000);
  ASSERT_FALSE(lzw);
  EXPECT_EQ(lzw.error().message(), "LZWDecode failed: output exceeds 1000 bytes");
  auto rle = run_length_decode(bytes_of({0x81, 'q', 0x81, 'q'}), 200);
  ASSERT_FALSE(rle);
  EXPECT_EQ(rle.error().message(), "RunLengthDecode failed: output exceeds 200 bytes");
  auto a85 = ascii85_decode(as_bytes("zzz"), 11);
  ASSERT_FALSE(a85);
  EXPECT_EQ(a85.error().message(), "ASCII85Decode failed: output exceeds 11 bytes");
  EXPECT_TRUE(ascii85_decode(as_bytes("zzz"), 12));

  // The limit holds for the whole chain, not only its first filter.
  Dictionary dict{{"Filter", names({"AHx", "RL"})}};
  auto chain = decode_stream_data(stream_of(dict, to_bytes("8171")), {}, 100);
  EXPECT_EQ(display(chain), "filter error: RunLengthDecode failed: output exceeds 100 bytes");
}

// ---- Predictors ----

TEST(Predictor, PngRowsFromRealEncoders) {
  Bytes raw = fixture("sample.raw");
  // PIL's own choice of row filters, and every row type in turn; the type byte of
  // each row decides, whatever PNG predictor number the parameters give.
  for (const char* file : {"sample.idat", "sample-rowtypes.zlib"}) {
    for (int predictor : {10, 11, 12, 13, 14, 15}) {
      Dictionary dict{{"Filter", Object::name("FlateDecode")},
                      {"DecodeParms", Dictionary{{"Predictor", Object::number(predictor)},
                                                 {"Colors", Object::number(3)},
                                                 {"BitsPerComponent", Object::number(8)},
                                                 {"Columns", Object::number(80)}}}};
      auto result = decode_stream_data(stream_of(dict, fixture(file)));
      ASSERT_TRUE(result);
      EXPECT_EQ(*result, raw) << file << " " << predictor;
    }
  }
}

TEST(Predictor, PngRowEdges) {
  struct Case {
    const char* what;
    Bytes data;
    std::int32_t colors, bits, columns;
    Bytes expected;
  };
  const std::vector<Case> cases = {
      {"shorter than a row", bytes_of({1, 5, 5}), 1, 8, 3, {}},
      {"trailing part dropped", bytes_of({0, 1, 2, 0, 9}), 1, 8, 2, bytes_of({1, 2})},
      {"unknown type copies", bytes_of({7, 1, 2, 1, 1, 1}), 1, 8, 2, bytes_of({1, 2, 1, 2})},
      {"sub wraps", bytes_of({1, 200, 100}), 1, 8, 2, bytes_of({200, 44})},
      {"two-byte pixels", bytes_of({1, 1, 2, 3, 4, 2, 0, 0, 1, 1}), 1, 16, 2,
       bytes_of({1, 2, 4, 6, 1, 2, 5, 7})},
      {"average without overflow", bytes_of({0, 255, 255, 3, 0, 2}), 1, 8, 2,
       bytes_of({255, 255, 127, 193})},
      {"paeth", bytes_of({0, 10, 20, 4, 1, 1}), 1, 8, 2, bytes_of({10, 20, 11, 21})},
      {"sub-byte pixels use one byte", bytes_of({1, 3, 4}), 1, 1, 16, bytes_of({3, 7})},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(predictor_decode(c.data, 15, c.colors, c.bits, c.columns), c.expected) << c.what;
  }
}

TEST(Predictor, TiffOnlyForEightBitComponents) {
  Bytes rgb = bytes_of({10, 20, 30, 1, 2, 3, 1, 1, 1, 5, 6}); // one row of 3 pixels + 2
  EXPECT_EQ(predictor_decode(rgb, 2, 3, 8, 3),
            bytes_of({10, 20, 30, 11, 22, 33, 12, 23, 34, 5, 6}));
  EXPECT_EQ(predictor_decode(bytes_of({250, 10}), 2, 1, 8, 2), bytes_of({250, 4}));
  for (int bits : {16, 4, 2, 1}) {
    EXPECT_EQ(predictor_decode(rgb, 2, 1, bits, 2), rgb) << bits;
  }
  EXPECT_EQ(predictor_decode(rgb, 2, 3, 8, 5), rgb); // data shorter than a row
}

TEST(Predictor, ParametersThatLeaveDataAlone) {
  Bytes data = bytes_of({2, 1, 2, 3});
  auto with = [&](Dictionary params) { return apply_predictor(data, &params); };
  EXPECT_EQ(apply_predictor(data, nullptr), data);
  EXPECT_EQ(with({}), data);
  EXPECT_EQ(with({{"Predictor", Object::number(1)}}), data);
  EXPECT_EQ(with({{"Predictor", Object::name("PNG")}}), data);
  EXPECT_EQ(with({{"Predictor", Object::number(12)}, {"Columns", Object::number(0)}}), data);
  EXPECT_EQ(with({{"Predictor", Object::number(12)}, {"Colors", Object::number(-3)}}), data);
  EXPECT_EQ(with({{"Predictor", Object::number(12)}, {"Columns", Object::name("x")}}),
            bytes_of({1, 4})); // Columns takes its default 1
  EXPECT_EQ(with({{"Predictor", Object::number(12.9)}, {"Columns", Object::number(3)}}),
            bytes_of({1, 2, 3})); // Up on the first row
}

TEST(Predictor, HugeRowsGiveNoRowsWithoutOverflow) {
  Bytes data(64, 1);
  const std::int32_t big = 2147483647;
  for (auto [colors, bits, columns] :
       {std::tuple{big, big, big}, std::tuple{65536, 16, 65536}, std::tuple{1 << 20, 8, 1 << 12}}) {
    EXPECT_TRUE(predictor_decode(data, 12, colors, bits, columns).empty());
    EXPECT_EQ(predictor_decode(data, 2, colors, 8, columns), data);
  }
}

// ---- The filter chain ----

TEST(DecodeStreamData, FilterEntriesThatDecodeNothing) {
  Bytes stored = to_bytes("41 42>");
  const std::vector<Object> values = {
      Object::string("ASCIIHexDecode"), Object::number(3),         Object(Dictionary{}),
      Object::name("asciihexdecode"),   Object::name("DCTDecode"), Object(names({"DCT", "AHx"})),
      Object::reference(7, 0), // no resolver: counts as absent
  };
  EXPECT_EQ(*decode_stream_data(stream_of({}, stored)), stored);
  for (const Object& value : values) {
    auto result = decode_stream_data(stream_of(Dictionary{{"Filter", value}}, stored));
    ASSERT_TRUE(result);
    EXPECT_EQ(*result, stored);
  }
}

TEST(DecodeStreamData, NamesAndAbbreviations) {
  Bytes raw = fixture("sample.raw");
  const std::vector<std::pair<Object, Bytes>> cases = {
      {Object::name("Fl"), deflate(raw)},
      {Object::name("LZW"), fixture("sample.lzw")},
      {Object::name("A85"), fixture("sample.a85")},
      {Object::name("RL"), fixture("sample.packbits")},
      {Object(names({"AHx", "FlateDecode"})), to_bytes(test::to_hex(deflate(raw)) + ">")},
      // The image filter ends the chain: the caller gets the JPEG bytes.
      {Object(names({"ASCII85Decode", "DCTDecode", "FlateDecode"})), fixture("sample.a85")},
  };
  for (const auto& [filter, stored] : cases) {
    auto result = decode_stream_data(stream_of(Dictionary{{"Filter", filter}}, stored));
    ASSERT_TRUE(result);
    EXPECT_EQ(*result, raw);
  }
}

TEST(DecodeStreamData, ParametersFollowFilterPositions) {
  Bytes raw = fixture("sample.raw");
  Dictionary early0{{"EarlyChange", Object::number(0)}};
  // A dropped non-name moves LZW to position 1, whose parameters it takes.
  Dictionary dict{
      {"Filter", Array{Object::name("FlateDecode"), Object::number(5), Object::name("LZWDecode")}},
      {"DecodeParms", Array{Object::null(), Object(early0), Object::null()}}};
  auto result = decode_stream_data(stream_of(dict, deflate(fixture("sample-early0.lzw"))));
  ASSERT_TRUE(result);
  EXPECT_EQ(*result, raw);

  // DP counts only without any DecodeParms entry, even a null one.
  Dictionary with_dp{{"Filter", Object::name("LZW")}, {"DP", early0}};
  EXPECT_EQ(*decode_stream_data(stream_of(with_dp, fixture("sample-early0.lzw"))), raw);
  with_dp.set("DecodeParms", Object::null());
  EXPECT_NE(*decode_stream_data(stream_of(with_dp, fixture("sample-early0.lzw"))), raw);
}

TEST(DecodeStreamData, SingleParameterDictionaryAppliesToTheFirstFilter) {
  // The first filter's output carries a type-0 byte before every 4 bytes of the
  // inner zlib data; undone by its predictor, the second filter inflates the rest.
  Bytes raw = to_bytes("a single DecodeParms dictionary");
  Bytes inner = deflate(raw);
  while (inner.size() % 4 != 0)
    inner.push_back(' '); // after the zlib end: ignored
  Bytes rows;
  for (std::size_t k = 0; k < inner.size(); ++k) {
    if (k % 4 == 0) rows.push_back(0);
    rows.push_back(inner[k]);
  }
  Dictionary dict{{"Filter", names({"FlateDecode", "FlateDecode"})},
                  {"DecodeParms",
                   Dictionary{{"Predictor", Object::number(10)}, {"Columns", Object::number(4)}}}};
  auto result = decode_stream_data(stream_of(dict, deflate(rows)));
  ASSERT_TRUE(result);
  EXPECT_EQ(*result, raw);
}

TEST(DecodeStreamData, PredictorsOnlyAfterFlateAndLzw) {
  Dictionary params{{"Predictor", Object::number(12)}, {"Columns", Object::number(2)}};
  for (const char* name : {"ASCIIHexDecode", "ASCII85Decode", "RunLengthDecode"}) {
    Bytes stored = std::string_view(name) == "ASCIIHexDecode"  ? to_bytes("020101>")
                   : std::string_view(name) == "ASCII85Decode" ? to_bytes("!W`<")
                                                               : bytes_of({2, 2, 1, 1});
    Dictionary dict{{"Filter", Object::name(name)}, {"DecodeParms", params}};
    auto result = decode_stream_data(stream_of(dict, stored));
    ASSERT_TRUE(result);
    EXPECT_EQ(*result, bytes_of({2, 1, 1})) << name;
  }
}

TEST(DecodeStreamData, FlateFailureDiscardsEarlierOutput) {
  Dictionary dict{{"Filter", names({"ASCIIHexDecode", "FlateDecode"})}};
  auto result = decode_stream_data(stream_of(dict, to_bytes("414243>")));
  EXPECT_EQ(display(result), "filter error: FlateDecode failed: corrupt deflate stream");
  auto empty = decode_stream_data(stream_of(Dictionary{{"Filter", Object::name("Fl")}}, {}));
  EXPECT_EQ(display(empty), "filter error: FlateDecode failed: incomplete deflate stream");
}

// Each step of a chain is capped, so their number is too: a stream listing
// more than kMaxStreamFilters filters fails to decode, whatever they are.
TEST(DecodeStreamData, ChainsLongerThanTheLimitFail) {
  auto chain = [](std::size_t length) {
    Array filters;
    for (std::size_t i = 0; i < length; ++i)
      filters.push_back(Object::name("ASCIIHexDecode"));
    return Dictionary{{"Filter", Object(std::move(filters))}};
  };
  // Hex of hex of ... "A": each step halves nothing away, as "41" decodes to "A".
  Bytes data = to_bytes("A");
  for (std::size_t i = 0; i < kMaxStreamFilters; ++i) {
    std::string hex;
    for (std::uint8_t byte : data) {
      hex += "0123456789ABCDEF"[byte >> 4];
      hex += "0123456789ABCDEF"[byte & 15];
    }
    data = to_bytes(hex);
  }
  Result<Bytes> longest = decode_stream_data(stream_of(chain(kMaxStreamFilters), data));
  ASSERT_TRUE(longest.has_value());
  EXPECT_EQ(*longest, to_bytes("A"));
  EXPECT_EQ(display(decode_stream_data(stream_of(chain(kMaxStreamFilters + 1), data))),
            "filter error: Filter chain of 17 filters is longer than 16.");
}

TEST(DecodeStreamData, ResolvesReferencesThroughTheResolver) {
  std::map<std::uint32_t, Object> objects = {
      {2, Object::name("LZWDecode")},
      {3, Object(Dictionary{{"EarlyChange", Object::reference(4, 0)}})},
      {4, Object::number(0)},
      {5, Object::reference(2, 0)}, // a chain: the resolver follows it
  };
  ObjectResolver resolve = [&](const Object& value) {
    Object current = value;
    for (int loads = 0; loads < 64 && current.as_ref(); ++loads) {
      auto it = objects.find(current.as_ref()->number);
      current = it == objects.end() ? Object::null() : it->second;
    }
    return current;
  };
  Bytes lzw = fixture("sample-early0.lzw");
  Dictionary dict{{"Filter", Array{Object::reference(5, 0)}},
                  {"DecodeParms", Array{Object::reference(3, 0)}}};
  auto result = decode_stream_data(stream_of(dict, lzw), resolve);
  ASSERT_TRUE(result);
  EXPECT_EQ(*result, fixture("sample.raw"));

  // A parameter element that resolves to a stream is no dictionary.
  objects[3] = Object(Stream(Dictionary{{"EarlyChange", Object::number(0)}}, {}));
  EXPECT_NE(*decode_stream_data(stream_of(dict, lzw), resolve), fixture("sample.raw"));
}

} // namespace
} // namespace tolvex
