// Pages made by real producers (tests/fixtures/content/make_fixtures.sh).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "content/page.h"
#include "core/document.h"
#include "core/filters.h"
#include "support/fixture_files.h"

namespace tolvex {
namespace {

Document open_fixture(const std::string& name) {
  auto document = Document::open(std::string(TOLVEX_FIXTURES_DIR) + "/" +
                                 (name.find('/') == std::string::npos ? "content/" : "") + name);
  if (!document) throw std::runtime_error(document.error().display());
  return std::move(*document);
}

// The RGB pixels of a PNG the library wrote (8-bit RGB, no row filters).
Bytes png_rgb_pixels(const EncodedImage& image) {
  const Bytes& png = image.bytes;
  Bytes compressed;
  for (std::size_t at = 8; at + 12 <= png.size();) {
    const std::size_t length = std::size_t{png[at]} << 24 | std::size_t{png[at + 1]} << 16 |
                               std::size_t{png[at + 2]} << 8 | png[at + 3];
    const std::string type(png.begin() + static_cast<std::ptrdiff_t>(at + 4),
                           png.begin() + static_cast<std::ptrdiff_t>(at + 8));
    if (type == "IDAT") {
      compressed.insert(compressed.end(), png.begin() + static_cast<std::ptrdiff_t>(at + 8),
                        png.begin() + static_cast<std::ptrdiff_t>(at + 8 + length));
    }
    at += 12 + length;
  }
  auto inflated = flate_decode(compressed);
  if (!inflated) return {};
  Bytes pixels;
  const std::size_t row = 1 + 3 * std::size_t{image.width};
  for (std::size_t start = 0; start + row <= inflated->bytes.size(); start += row) {
    pixels.insert(pixels.end(), inflated->bytes.begin() + static_cast<std::ptrdiff_t>(start + 1),
                  inflated->bytes.begin() + static_cast<std::ptrdiff_t>(start + row));
  }
  return pixels;
}

TEST(Producers, GhostscriptCmykSeparationAndIndexedColours) {
  const Document document = open_fixture("colours.pdf");
  ASSERT_EQ(document.pages.size(), 1u);
  const PageContent content = interpret_page(document.pages[0], document.file);
  struct Expected {
    double x, y; // the box's lower-left corner
    Rgb fill;
  } expected[] = {
      {50, 700, {0, 255, 255}},    // 1 0 0 0 setcmykcolor
      {150, 700, {0, 0, 0}},       // 0 0 0 1
      {250, 700, {184, 138, 92}},  // 0.2 0.4 0.6 0.1
      {50, 600, {255, 51, 77}},    // a full tint of a spot colour over CMYK
      {150, 600, {255, 153, 166}}, // half of it
      {250, 600, {255, 255, 0}},   // a full tint of a spot colour over RGB
      {50, 500, {0, 255, 0}},      // Indexed entry 1
      {150, 500, {0, 0, 255}},     // Indexed entry 2
  };
  ASSERT_EQ(content.paths.size(), std::size(expected));
  for (std::size_t i = 0; i < content.paths.size(); ++i) {
    SCOPED_TRACE(i);
    const PathSegment& corner = content.paths[i].subpaths.at(0).segments.at(0);
    EXPECT_NEAR(corner.x, expected[i].x, 1e-9);
    EXPECT_NEAR(corner.y, expected[i].y, 1e-9);
    EXPECT_EQ(content.paths[i].fill_color, expected[i].fill);
  }
  // The inline image names the spot colour's resource: tints 0 and 1.
  ASSERT_EQ(content.images.size(), 1u);
  EXPECT_EQ(content.images[0].x0, 50);
  EXPECT_EQ(content.images[0].y1, 450);
  EXPECT_EQ(png_rgb_pixels(content.images[0].image), (Bytes{255, 255, 255, 255, 51, 76}));
}

TEST(Producers, FormFieldAppearancesStayInTheirWidgets) {
  const Document document = open_fixture("form-appearances.pdf");
  ASSERT_EQ(document.pages.size(), 1u);
  const PageContent content = interpret_page(document.pages[0], document.file);
  // The visible widgets' rectangles; the hidden field (y 500) gives nothing.
  struct Widget {
    double x0, y0, x1, y1;
  } widgets[] = {
      {130, 710, 330, 734}, {130, 650, 330, 674}, {130, 600, 148, 618}, {130, 550, 250, 572}};
  ASSERT_FALSE(content.paths.empty());
  for (const PaintedPath& path : content.paths) {
    for (const Subpath& subpath : path.subpaths) {
      for (const PathSegment& segment : subpath.segments) {
        bool inside = false;
        for (const Widget& w : widgets) {
          inside |= segment.x >= w.x0 - 1e-6 && segment.x <= w.x1 + 1e-6 &&
                    segment.y >= w.y0 - 1e-6 && segment.y <= w.y1 + 1e-6;
        }
        EXPECT_TRUE(inside) << segment.x << " " << segment.y;
      }
    }
  }
  // The page's two labels, then the field values inside their widgets.
  struct Expected {
    const char* text;
    const Widget* widget;
  } runs[] = {{"Name:", nullptr},
              {"City:", nullptr},
              {"Ada Lovelace", &widgets[0]},
              {"London", &widgets[1]},
              {"Green", &widgets[3]}};
  ASSERT_EQ(content.runs.size(), std::size(runs));
  for (std::size_t i = 0; i < content.runs.size(); ++i) {
    const TextRun& run = content.runs[i];
    EXPECT_EQ(run.text, runs[i].text);
    if (const Widget* w = runs[i].widget) {
      EXPECT_TRUE(run.x >= w->x0 && run.x <= w->x1 && run.y >= w->y0 && run.y <= w->y1)
          << run.text << " at " << run.x << " " << run.y;
    }
  }
}

// Pictures in a CIE L*a*b* space written by ghostscript (an image, a palette
// over the space and an inline picture, both naming it as a resource) show the
// colours poppler renders for them (tests/fixtures/images/lab/make_fixtures.sh),
// not their samples read as RGB.
TEST(Producers, GhostscriptLabPicturesShowTheirColours) {
  const Document document = open_fixture("images/lab/lab.pdf");
  ASSERT_EQ(document.pages.size(), 1u);
  const PageContent content = interpret_page(document.pages[0], document.file);
  ASSERT_EQ(content.images.size(), 3u);
  EXPECT_EQ(content.failed_images, 0u);
  const std::vector<std::vector<std::string>> rows =
      testing::fixture_rows("images/lab/lab.expected");
  ASSERT_EQ(rows.size(), 15u);
  for (const std::vector<std::string>& row : rows) {
    ASSERT_EQ(row.size(), 6u);
    SCOPED_TRACE(row[0] + " " + row[2]);
    const PlacedImage& picture = content.images.at(std::stoul(row[0]));
    const Bytes pixels = png_rgb_pixels(picture.image);
    const std::size_t at = 3 * std::stoul(row[2]);
    ASSERT_LT(at + 2, pixels.size());
    for (std::size_t c = 0; c < 3; ++c)
      EXPECT_NEAR(pixels[at + c], std::stoi(row[3 + c]), 3) << "channel " << c;
  }
}

} // namespace
} // namespace tolvex
