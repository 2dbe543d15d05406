#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "content/interpreter.h"

namespace tolvex {
namespace {

// Reads an inline image from content that starts right after BI, and reports
// where the lexer stopped.
struct Read {
  std::optional<Stream> image;
  std::uint64_t position = 0;
};

Read read(std::string_view content) {
  Lexer lexer(as_bytes(content));
  Read out;
  out.image = read_inline_image(lexer);
  out.position = lexer.position;
  return out;
}

std::string data_of(const Stream& image) { return std::string(as_chars(image.bytes())); }

TEST(InlineImage, AbbreviatedKeysAreStoredUnderTheirFullNames) {
  const std::string data = "0123456789abcdef";
  Read r = read(" /W 4 /H 4 /BPC 8 /CS /G /I true /L 16 ID " + data + " EI Q");
  ASSERT_TRUE(r.image);
  Dictionary expected{{"Width", Object::number(4)},
                      {"Height", Object::number(4)},
                      {"BitsPerComponent", Object::number(8)},
                      {"ColorSpace", Object::name("G")},
                      {"Subtype", Object::name("Image")}};
  EXPECT_EQ(r.image->dictionary, expected);
  EXPECT_EQ(data_of(*r.image), data);
}

TEST(InlineImage, FullKeyNamesAndDecodeParametersAreUnderstood) {
  Read r = read("/Width 4 /Height 2 /ColorSpace /DeviceGray /BitsPerComponent 1 /ImageMask true "
                "/Filter [/AHx /CCF] /DecodeParms [null << /K -1 /Columns 4 >>] /D [1 0] /W 8 "
                "ID\n00ff>\nEI");
  ASSERT_TRUE(r.image);
  const Dictionary& d = r.image->dictionary;
  // The later of two spellings of a key wins.
  EXPECT_EQ(d.get("Width")->as_number(), 8);
  EXPECT_EQ(d.get("Height")->as_number(), 2);
  EXPECT_TRUE(d.get("ColorSpace")->is_name("DeviceGray"));
  EXPECT_EQ(d.get("ImageMask")->as_bool(), true);
  EXPECT_EQ(*d.get("Filter"), Object(Array{Object::name("AHx"), Object::name("CCF")}));
  Dictionary parms{{"K", Object::number(-1)}, {"Columns", Object::number(4)}};
  EXPECT_EQ(*d.get("DecodeParms"), Object(Array{Object::null(), Object(parms)}));
  EXPECT_EQ(*d.get("Decode"), Object(Array{Object::number(1), Object::number(0)}));
  // Hexadecimal data keeps its closing ">".
  EXPECT_EQ(data_of(*r.image), "00ff>");
}

TEST(InlineImage, DataKeepsItsOwnLastBytes) {
  struct Case {
    std::string content;
    std::string data;
  };
  using namespace std::string_literals;
  const Case cases[] = {
      // Only the one end of line or white-space byte before EI is cut off.
      {"ID \x01\x00\nEI"s, "\x01\x00"s},
      {"ID \x01 \x20 EI"s, "\x01 \x20"s},
      {"ID \x01\t\r\nEI"s, "\x01\t"s},
      {"ID \x01\r\rEI"s, "\x01\r"s},
      // One byte separates ID from the data, even a CR before an LF.
      {"ID\r\n\x02 EI"s, "\n\x02"s},
      {"ID\n\n\x02 EI"s, "\n\x02"s},
      {"ID/\x02 EI"s, "\x02"s},
      // EI inside the data does not end it unless delimited on both sides.
      {"ID xEIy aEI EIb \x03 EI"s, "xEIy aEI EIb \x03"s},
      {"ID ~>EI"s, "~>"s},
      {"ID EI"s, ""s},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.content);
    Read r = read(c.content);
    ASSERT_TRUE(r.image);
    EXPECT_EQ(data_of(*r.image), c.data);
    EXPECT_EQ(r.position, c.content.size());
  }
}

TEST(InlineImage, BrokenImagesGiveNothing) {
  // No EI after the data: the rest of the content is consumed.
  Read missing = read("/W 4 ID abc 2 w");
  EXPECT_FALSE(missing.image);
  EXPECT_EQ(missing.position, 15u);
  // Entries ending at EI or at the end.
  EXPECT_FALSE(read("/W 4 EI 2 w").image);
  EXPECT_EQ(read("/W 4 EI 2 w").position, 7u);
  EXPECT_FALSE(read("/W 4 /H").image);
  // A key whose value is missing before ID still ends the entries at ID.
  Read keyless = read("/W 4 /H ID ab EI");
  ASSERT_TRUE(keyless.image);
  EXPECT_EQ(data_of(*keyless.image), "ab");
  EXPECT_FALSE(keyless.image->dictionary.contains("Height"));
}

TEST(InlineImage, ContentContinuesAfterTheImage) {
  struct Case {
    const char* content;
    double line_width;
  };
  const Case cases[] = {
      {"BI /W 1 /H 1 ID x EI 5 w", 5},
      {"BI /W 1 EI 5 w", 5},
      {"BI /W 1 ID x EIx 5 w", 1},  // never closed: nothing after it runs
      {"2 3 BI /W 1 ID x EI w", 1}, // the operands before BI are gone
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.content);
    ContentInterpreter in;
    run_content(in, as_bytes(c.content), 0);
    EXPECT_EQ(in.state.line_width, c.line_width);
  }
}

} // namespace
} // namespace tolvex
