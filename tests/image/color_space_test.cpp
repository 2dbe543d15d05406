// The colour-space model that images and the colour operators share.
#include "image/color_space.h"

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "core/file.h"
#include "support/open_pdf.h"
#include "support/pdf_builder.h"

namespace tolvex {
namespace {

using namespace std::string_literals;

// A file whose page resources hold the colour spaces of these tests.
struct Spaces {
  PdfFile file;
  Dictionary resources;

  Spaces() {
    test::PdfBuilder pdf;
    pdf.one_page("",
                 "/Resources << /ColorSpace << "
                 "/Icc2 [/ICCBased 10 0 R] /Icc7 [/ICCBased 11 0 R] /Icc7Grey [/ICCBased 12 0 R] "
                 "/IccNone [/ICCBased] /Spot [/DeviceN /A /DeviceRGB] "
                 "/PalSpot [/Indexed [/Separation /S /DeviceGray 13 0 R] 1 <00FF>] "
                 "/PalShort [/Indexed /DeviceCMYK 1 <00000000>] /PalNoBase [/Indexed /Foo 1 <00>] "
                 "/PalNoTable [/Indexed /DeviceRGB 1] /Lab [/Lab] /Loop /Loop >> >>");
    pdf.objects({{10, "/N 2|"},
                 {11, "/N 7|"},
                 {12, "/N 7 /Alternate /DeviceGray|"},
                 {13, "<< /FunctionType 2 /Domain [0 1] /C0 [1] /C1 [0.2] /N 1 >>"}});
    pdf.finish("/Root 1 0 R");
    file = test::open_ok(pdf, "spaces.pdf");
    const Object page = load_object(file, 3);
    resources = dict_get_dict(file, *page.as_dict(), "Resources").value_or(Dictionary());
  }

  std::shared_ptr<const ColorSpace> load(std::string_view name) const {
    return load_color_space(file, resources, name);
  }
};

TEST(ColorSpaceModel, WhatNamesAndArraysDenote) {
  using Kind = ColorSpace::Kind;
  struct Case {
    const char* name;
    Kind kind;
    std::size_t components;
  };
  const Case cases[] = {
      {"Gray", Kind::Gray, 1},         {"CalGray", Kind::Gray, 1},    {"CalCMYK", Kind::Cmyk, 4},
      {"Icc2", Kind::Rgb, 2},          {"Icc7", Kind::Cmyk, 4},       {"Icc7Grey", Kind::Gray, 1},
      {"IccNone", Kind::Rgb, 3},       {"Spot", Kind::Separation, 1}, {"PalSpot", Kind::Indexed, 1},
      {"PalNoBase", Kind::Indexed, 1}, {"Lab", Kind::Lab, 3},
  };
  const Spaces spaces;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::shared_ptr<const ColorSpace> space = spaces.load(c.name);
    ASSERT_TRUE(space);
    EXPECT_EQ(space->kind, c.kind);
    EXPECT_EQ(space->components, c.components);
  }
  EXPECT_FALSE(spaces.load("Loop"));
  EXPECT_FALSE(spaces.load("Missing"));
  EXPECT_TRUE(spaces.load("Spot")->base);
}

TEST(ColorSpaceModel, ColoursOfPalettesAndUnusualCounts) {
  const Spaces spaces;
  auto colour = [&](std::string_view name, std::vector<double> values) {
    return spaces.load(name)->to_rgb(values);
  };
  // Two ICC components stand as red and green.
  EXPECT_EQ(colour("Icc2", {1, 0.5}), (Rgb{255, 128, 0}));
  // A palette over a tint space: entry 1 is the full tint, grey 0.2.
  EXPECT_EQ(colour("PalSpot", {1}), (Rgb{51, 51, 51}));
  EXPECT_EQ(colour("PalSpot", {0}), (Rgb{255, 255, 255}));
  // An entry the table does not hold is black, whatever the base.
  EXPECT_EQ(colour("PalShort", {0}), (Rgb{255, 255, 255}));
  EXPECT_EQ(colour("PalShort", {1}), (Rgb{0, 0, 0}));
  // Without a usable base or table a palette has no colours.
  EXPECT_EQ(colour("PalNoBase", {0}), std::nullopt);
  EXPECT_EQ(colour("PalNoTable", {0}), std::nullopt);
}

TEST(ColorSpaceModel, LabToSrgb) {
  const std::array<double, 3> d65{0.9505, 1.0, 1.089};
  const Rgb red = lab_to_rgb(53.24, 80.09, 67.20, d65);
  EXPECT_NEAR(red.red, 255, 2);
  EXPECT_NEAR(red.green, 0, 2);
  EXPECT_NEAR(red.blue, 0, 2);
  const Rgb mid = lab_to_rgb(53.39, 0, 0, d65);
  EXPECT_NEAR(mid.red, 128, 2);
  EXPECT_EQ(mid.red, mid.green);
}

} // namespace
} // namespace tolvex
