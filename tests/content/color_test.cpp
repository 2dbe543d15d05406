// Colour operators, colour spaces, shadings and tiling patterns.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "content/interpreter.h"
#include "content/tiling.h"
#include "core/file.h"
#include "run_text.h"
#include "support/open_pdf.h"
#include "support/pdf_builder.h"

namespace tolvex {
namespace {

using test::PdfBuilder;
using test::run;
using namespace std::string_literals;

// A file whose page has the resources `resources` (the inside of a dictionary)
// and the further objects `objects` (number, body; "dict|data" for a stream
// whose dictionary entries come before the bar).
struct Fixture {
  PdfFile file;
  Dictionary resources;

  Fixture(std::string_view resources_entries,
          const std::vector<std::pair<std::uint32_t, std::string>>& objects) {
    PdfBuilder pdf;
    pdf.one_page("", "/Resources << " + std::string(resources_entries) + " >>");
    pdf.objects(objects);
    pdf.finish("/Root 1 0 R");
    file = test::open_ok(pdf, "color.pdf");
    const Object page = load_object(file, 3);
    resources = dict_get_dict(file, *page.as_dict(), "Resources").value_or(Dictionary());
  }

  ContentInterpreter run(std::string_view content, double fill_alpha = 1) const {
    ContentInterpreter in(&file, resources);
    in.state.fill_alpha = fill_alpha;
    run_content(in, as_bytes(content), 0);
    return in;
  }
};

struct ColorCase {
  const char* content;
  Rgb fill;
};

TEST(ContentColor, DeviceOperatorsAndOperandCounts) {
  const ColorCase cases[] = {
      {"0.5 g", {128, 128, 128}},
      {"1.2 g", {255, 255, 255}},
      {"-0.1 g", {0, 0, 0}},
      {"1 0 0 0 k", {0, 255, 255}},
      {"0 0 0 0.5 k", {128, 128, 128}},
      {"0.2 0.4 0.6 0.1 k", {184, 138, 92}},
      {"0.25 0.5 1 rg", {64, 128, 255}},
      {"0.5 sc", {128, 128, 128}},
      {"0 0 1 scn", {0, 0, 255}},
      {"1 0 0 0 sc", {0, 255, 255}},
      {"1 0 0 rg 0.5 0.5 sc", {255, 0, 0}}, // two numbers: unchanged
      {"1 0 0 rg /X 0.5 sc", {128, 128, 128}},
      {"1 0 0 rg 0.5 /X sc", {255, 0, 0}},    // a name last, no pattern resources
      {"1 0 0 rg /DeviceGray cs", {0, 0, 0}}, // selecting a space sets its first colour
      {"1 0 0 rg /Pattern cs", {255, 0, 0}},
      {"1 0 0 rg /Undefined cs 0.5 sc", {128, 128, 128}},
      {"0.5 G 1 0 0 RG 0 0 0 1 K 0.5 SC", {0, 0, 0}}, // stroke operators leave the fill
  };
  for (const ColorCase& c : cases) {
    SCOPED_TRACE(c.content);
    EXPECT_EQ(run(c.content).state.fill_color, c.fill);
  }
  EXPECT_EQ(run("0.5 G").state.stroke_color, (Rgb{128, 128, 128}));
  EXPECT_EQ(run("0 1 0 SCN").state.stroke_color, (Rgb{0, 255, 0}));
  EXPECT_EQ(run("0 0 1 0 K").state.stroke_color, (Rgb{255, 255, 0}));
}

// Spaces of the resources: tint transforms, palettes, Lab and ICC profiles.
const Fixture& spaces() {
  static const Fixture fixture(
      "/ColorSpace << /Spot 10 0 R /Rgbspot [/Separation /Orange /DeviceRGB 11 0 R] "
      "/NoTint [/Separation /Gold /DeviceCMYK 99 0 R] /Duo [/DeviceN [/A /B] /DeviceCMYK 12 0 R] "
      "/Pal [/Indexed /DeviceRGB 1 <ff0000 00ff00>] /PalCmyk [/Indexed /DeviceCMYK 0 13 0 R] "
      "/Lab65 [/Lab << /WhitePoint [0.9505 1 1.089] >>] "
      "/Lab50 [/Lab << /WhitePoint [0.9642 1 0.8249] /Range [-128 127 -128 127] >>] "
      "/Icc4 [/ICCBased 14 0 R] /Icc1 [/ICCBased 15 0 R] /Named /Pal /Loop /Loop "
      "/Pat [/Pattern /DeviceRGB] >> "
      "/Pattern << /Stencil 16 0 R >>",
      {
          {10, "[/Separation /PANTONE#20Blue /DeviceCMYK << /FunctionType 2 /Domain [0 1] "
               "/C0 [0 0 0 0] /C1 [1 0.5 0 0.2] /N 1 >>]"},
          {11, "/FunctionType 4 /Domain [0 1] /Range [0 1 0 1 0 1]|{ dup 0.5 mul 0 }"},
          {12, "/FunctionType 4 /Domain [0 1 0 1] /Range [0 1 0 1 0 1 0 1]|{ 0 0 }"},
          {13, "|\x00\x00\x00\xff"s},
          {14, "/N 4|"},
          {15, "/N 1|"},
          {16, "/PatternType 1 /PaintType 2 /TilingType 1 /BBox [0 0 1 1] /XStep 1 /YStep 1|"
               "0 0 1 1 re f"},
      });
  return fixture;
}

TEST(ContentColor, SpacesOfTheResources) {
  const ColorCase cases[] = {
      // A full tint of a spot colour is its alternate's colour, not white.
      {"/Spot cs 1 scn", {0, 102, 204}},
      {"/Spot cs", {0, 102, 204}}, // the first colour is the full tint
      {"/Spot cs 0 scn", {255, 255, 255}},
      {"/Spot cs 0.5 scn", {115, 172, 230}},
      {"/Spot cs 0 0 1 sc", {0, 0, 255}}, // a count that does not fit: by the count
      {"/Rgbspot cs 1 sc", {255, 128, 0}},
      {"/NoTint cs 0.25 sc", {191, 191, 191}}, // no transform: 1 - tint as grey
      {"/Duo cs 1 0 scn", {0, 255, 255}},
      {"/Duo cs 0.5 1 scn", {128, 0, 255}},
      {"/Pal cs", {255, 0, 0}},
      {"/Pal cs 1 sc", {0, 255, 0}},
      {"/Pal cs 7 sc", {0, 255, 0}}, // beyond hival: the last entry
      {"/PalCmyk cs 0 sc", {0, 0, 0}},
      {"/Named cs 1 sc", {0, 255, 0}},
      {"/Lab65 cs 100 0 0 sc", {255, 255, 255}},
      {"/Lab50 cs 100 0 0 sc", {255, 255, 255}}, // another white point is still white
      {"/Lab65 cs", {0, 0, 0}},
      {"/Icc4 cs 0 0 0 1 sc", {0, 0, 0}},
      {"/Icc4 cs 0 1 1 0 sc", {255, 0, 0}},
      {"/Icc1 cs 0.5 sc", {128, 128, 128}},
      {"1 0 0 rg /Loop cs 0.5 sc", {128, 128, 128}},
      // g, rg and k select their device space again; Q restores the space.
      {"/Spot cs 0.5 g 1 sc", {255, 255, 255}},
      {"q /Spot cs Q 1 sc", {255, 255, 255}},
      // An uncoloured pattern takes its colour from the underlying space.
      {"/Pat cs 1 0 0 /Stencil scn", {255, 0, 0}},
      {"0 0 1 rg 0.2 0.5 0.5 /Stencil scn", {0, 0, 255}}, // no Pattern space selected
  };
  for (const ColorCase& c : cases) {
    SCOPED_TRACE(c.content);
    EXPECT_EQ(spaces().run(c.content).state.fill_color, c.fill);
  }
  EXPECT_EQ(spaces().run("/Spot CS 1 SCN").state.stroke_color, (Rgb{0, 102, 204}));
  EXPECT_EQ(spaces().run("/Spot CS 1 SCN").state.fill_color, (Rgb{0, 0, 0}));
}

// Shading patterns and sh: one colour from the function at the middle.
const Fixture& shadings() {
  static const Fixture fixture(
      "/Pattern << /Red 20 0 R /Grey 21 0 R /Two 22 0 R /Five 23 0 R /Tile 30 0 R >> "
      "/Shading << /Grey 31 0 R /Two 32 0 R /Five 33 0 R /Spot 34 0 R /Split 35 0 R "
      "/Stored 36 0 R >>",
      {
          {20, "<< /PatternType 2 /Shading << /ShadingType 2 /ColorSpace /DeviceRGB "
               "/Coords [0 0 1 0] /Function << /FunctionType 2 /Domain [0 1] /C0 [0 0 0] "
               "/C1 [1 0 0] >> >> >>"},
          {21, "<< /PatternType 2 /Shading 31 0 R >>"},
          {22, "<< /PatternType 2 /Shading 32 0 R >>"},
          {23, "<< /PatternType 2 /Shading 33 0 R >>"},
          {30, "/PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 10 10] /XStep 10 "
               "/YStep 10|1 0 0 rg 0 0 10 10 re f 0 0 1 rg 0 0 10 30 re f"},
          {31, "<< /ShadingType 2 /ColorSpace /DeviceGray /Function << /FunctionType 2 "
               "/C0 [0] /C1 [1] /N 2 >> >>"},
          {32, "<< /ShadingType 2 /Function << /FunctionType 2 /C0 [0 0] /C1 [1 1] >> >>"},
          {33, "<< /ShadingType 2 /Function << /FunctionType 2 /C0 [0 0 0 0 0] "
               "/C1 [0 0 0 1 1] >> >>"},
          {34, "<< /ShadingType 2 /ColorSpace [/Separation /S /DeviceCMYK << /FunctionType 2 "
               "/C0 [0 0 0 0] /C1 [0 0 0 1] >>] /Function << /FunctionType 2 /C0 [1] /C1 [1] "
               ">> >>"},
          {35, "<< /ShadingType 2 /ColorSpace /DeviceRGB /Function [<< /FunctionType 2 "
               "/C0 [1] /C1 [1] >> << /FunctionType 2 /C0 [0] /C1 [0] >> << /FunctionType 2 "
               "/C0 [0] /C1 [1] >>] >>"},
          {36, "/ShadingType 4 /Function << /FunctionType 2 /C0 [0] /C1 [1] >>|"},
      });
  return fixture;
}

TEST(ContentColor, ShadingPatterns) {
  const ColorCase cases[] = {
      {"/Red scn", {128, 0, 0}},           {"/Grey scn", {64, 64, 64}},
      {"0 0 1 rg /Two scn", {0, 0, 255}},  // two values: no colour
      {"0 0 1 rg /Five scn", {0, 0, 255}}, // five values: no colour
      {"/Tile scn", {64, 0, 191}},         // red weighs 100, blue 300
  };
  for (const ColorCase& c : cases) {
    SCOPED_TRACE(c.content);
    EXPECT_EQ(shadings().run(c.content).state.fill_color, c.fill);
  }
  EXPECT_EQ(shadings().run("/Red SCN").state.stroke_color, (Rgb{128, 0, 0}));
}

TEST(ContentColor, ShFillsTheClipPath) {
  // No clip path: nothing, and no sequence number used.
  ContentInterpreter unclipped = shadings().run("/Grey sh 0 0 1 1 re f");
  ASSERT_EQ(unclipped.output.paths.size(), 1u);
  EXPECT_EQ(unclipped.output.paths[0].seq, 1u);

  ContentInterpreter in = shadings().run("10 10 20 20 re W n /Grey sh", 0.5);
  ASSERT_EQ(in.output.paths.size(), 1u);
  const PaintedPath& path = in.output.paths[0];
  EXPECT_EQ(path.subpaths, *in.state.clip_path);
  EXPECT_TRUE(path.fill);
  EXPECT_FALSE(path.stroke);
  EXPECT_EQ(path.line_width, 1.0);
  EXPECT_EQ(path.seq, 1u);
  EXPECT_EQ(path.fill_color, (Rgb{160, 160, 160})); // 64 blended halfway to white
  EXPECT_EQ(path.stroke_color, (Rgb{0, 0, 0}));

  const ColorCase cases[] = {
      {"0 0 1 1 re W n /Two sh", {0, 0, 0}},        // two values: black
      {"0 0 1 1 re W n /Five sh", {128, 128, 128}}, // the first four as CMYK
      {"0 0 1 1 re W n /Spot sh", {0, 0, 0}},       // a full tint through the spot's alternate
      {"0 0 1 1 re W n /Split sh", {255, 0, 128}},  // one function per component
  };
  for (const ColorCase& c : cases) {
    SCOPED_TRACE(c.content);
    ContentInterpreter shaded = shadings().run(c.content);
    ASSERT_EQ(shaded.output.paths.size(), 1u);
    EXPECT_EQ(shaded.output.paths[0].fill_color, c.fill);
  }
  EXPECT_TRUE(shadings().run("0 0 1 1 re W n /Stored sh").output.paths.empty()); // a stream
  EXPECT_TRUE(shadings().run("0 0 1 1 re W n /Missing sh").output.paths.empty());
}

// Colour operators, names and numbers mixed at random over resources full of
// colour spaces, patterns and shadings: nothing faults and nothing runs away.
TEST(ContentColor, RandomColourContentIsHarmless) {
  const char* words[] = {
      "cs",    "CS",    "sc",     "scn",      "SC",       "SCN",   "sh",     "g",      "rg",
      "k",     "K",     "q",      "Q",        "re",       "W",     "n",      "f",      "/Spot",
      "/Duo",  "/Pal",  "/Lab65", "/Pat",     "/Stencil", "/Loop", "/Named", "/Red",   "/Tile",
      "/Grey", "/Five", "/Split", "/Pattern", "/DeviceN", "0",     "1",      "0.5",    "-3",
      "1e30",  "7",     "[",      "]",        "<<",       ">>",    "(x)",    "0 0 1 1"};
  std::mt19937 random(2024);
  for (int round = 0; round < 200; ++round) {
    std::string content;
    for (int i = 0; i < 300; ++i) {
      content += words[random() % std::size(words)];
      content += ' ';
    }
    ContentInterpreter a = spaces().run(content);
    ContentInterpreter b = shadings().run(content);
    EXPECT_LE(a.output.paths.size() + b.output.paths.size(), 600u);
  }
}

struct TilingCase {
  const char* content;
  std::optional<Rgb> color;
};

std::optional<Rgb> tiling_color_of(std::string_view dict_entries, std::string_view content) {
  Fixture fixture("", {{10, std::string(dict_entries) + "|" + std::string(content)}});
  return tiling_pattern_color(fixture.file, Object::reference(10, 0));
}

TEST(TilingPattern, AreaWeightedFillColours) {
  std::string many;
  for (int i = 0; i < 2046; ++i)
    many += "n ";
  const TilingCase cases[] = {
      {"1 0 0 rg 0 0 10 10 re f 0 0 1 rg 0 0 10 30 re f", Rgb{64, 0, 191}},
      {"0 0 10 10 re S", std::nullopt}, // strokes add nothing
      {"2 0 0 2 0 0 cm 0.5 g 0 0 1 1 re f", Rgb{128, 128, 128}},
      // Q restores the matrix, so the second fill weighs 4 against the first's 1.
      {"q 2 0 0 2 0 0 cm Q 1 0 0 rg 0 0 1 1 re f 2 0 0 2 0 0 cm 0 0 1 rg 0 0 1 1 re f",
       Rgb{51, 0, 204}},
      // A Q without a saved matrix resets to the identity.
      {"2 0 0 2 0 0 cm Q 1 0 0 rg 0 0 1 1 re f 0 0 1 rg 0 0 1 1 re f", Rgb{128, 0, 128}},
      {"0 0 m 10 0 l f", std::nullopt}, // a box without area
      // One box gathers every point since the last fill: 11 x 11 against 11 x 11.
      {"1 0 0 rg 0 0 m 1 1 l 10 10 m 11 11 l f 0 0 1 rg 0 0 11 11 re f", Rgb{128, 0, 128}},
      {"0 0 1 0 k 0 0 5 5 re 1 2 3 4 5 6 c f", Rgb{255, 255, 0}},
      {"1 0 0 rg 0 0 1 1 /X re f", std::nullopt}, // a name among the last four
  };
  for (const TilingCase& c : cases) {
    SCOPED_TRACE(c.content);
    EXPECT_EQ(tiling_color_of("/PatternType 1", c.content), c.color);
  }
  // The operator budget counts every keyword.
  EXPECT_EQ(tiling_color_of("", "0 0 1 1 re f " + many), (Rgb{0, 0, 0}));
  EXPECT_EQ(tiling_color_of("", "0 0 1 1 re f n " + many), std::nullopt);
  // Only coloured patterns have a colour; an absent PaintType counts as coloured.
  EXPECT_EQ(tiling_color_of("/PaintType 2", "0 0 1 1 re f"), std::nullopt);
  EXPECT_EQ(tiling_color_of("/PaintType 1", "0.5 g 0 0 1 1 re f"), (Rgb{128, 128, 128}));
}

TEST(TilingPattern, ImagesCountByTheirAverageColour) {
  // A 2 x 2 image whose average is (10, 20, 30), and a form, which has none.
  Fixture fixture("", {
                          {10, "/PatternType 1 /Resources << /XObject << /I1 11 0 R /F1 12 0 R "
                               ">> >>|/I1 Do"},
                          {11, "/Subtype /Image /Width 2 /Height 2 /BitsPerComponent 8 "
                               "/ColorSpace /DeviceRGB|\x00\x00\x00\x14\x28\x3c\x0a\x14\x1e"
                               "\x0a\x14\x1e"s},
                          {12, "/Subtype /Form /BBox [0 0 1 1]|0 0 1 1 re f"},
                          {13, "/Resources << /XObject << /I1 11 0 R /F1 12 0 R >> >>|"
                               "0 0 1 rg 0 0 1 1 re f /I1 Do /F1 Do"},
                          {14, "/Resources << /XObject << /F1 12 0 R >> >>|/F1 Do"},
                      });
  EXPECT_EQ(tiling_pattern_color(fixture.file, Object::reference(10, 0)), (Rgb{10, 20, 30}));
  EXPECT_EQ(tiling_pattern_color(fixture.file, Object::reference(13, 0)), (Rgb{5, 10, 143}));
  EXPECT_EQ(tiling_pattern_color(fixture.file, Object::reference(14, 0)), std::nullopt);
}

TEST(TilingPattern, DictionaryContentsAreJoinedByNewlines) {
  Fixture fixture("", {
                          {10, "<< /PatternType 1 /Contents [11 0 R 12 0 R] >>"},
                          {11, "|0 0 1 rg 0 0 1 1 re"},
                          {12, "|f"},
                          {13, "<< /PatternType 1 /Contents [11 0 R 14 0 R] >>"},
                          {14, "(not a stream)"},
                      });
  EXPECT_EQ(tiling_pattern_color(fixture.file, Object::reference(10, 0)), (Rgb{0, 0, 255}));
  EXPECT_EQ(tiling_pattern_color(fixture.file, Object::reference(13, 0)), std::nullopt);
  EXPECT_EQ(tiling_pattern_color(fixture.file, Object::number(1)), std::nullopt);
}

} // namespace
} // namespace tolvex
