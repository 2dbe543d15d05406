// The page driver: page content, annotation appearances, image placement and
// the document cache.
#include "content/page.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "content/interpreter.h"
#include "core/document.h"
#include "core/file.h"
#include "support/open_pdf.h"
#include "support/pdf_builder.h"

namespace tolvex {
namespace {

using test::PdfBuilder;
using namespace std::string_literals;

// A document whose page 1 has `content`, the page entries `page_entries` and
// the further objects `objects` (number, body; "dict entries|data" for a
// stream). Object 9 is a 1 x 1 grey image, named /Im on every page that says so.
struct Pages {
  PdfFile file;
  std::vector<Page> pages;

  Pages(std::string_view content, std::string_view page_entries,
        const std::vector<std::pair<std::uint32_t, std::string>>& objects = {}) {
    PdfBuilder pdf;
    pdf.one_page(content, page_entries);
    pdf.stream(9, "/Subtype /Image /Width 1 /Height 1 /BitsPerComponent 8 /ColorSpace /DeviceGray",
               "\x80");
    pdf.objects(objects);
    pdf.finish("/Root 1 0 R");
    file = test::open_ok(pdf, "page.pdf");
    pages = collect_pages(file);
  }

  PageContent interpret() const { return interpret_page(pages.at(0), file); }
};

// The end points of every segment of every painted path, in order.
std::vector<std::pair<double, double>> points(const PageContent& content) {
  std::vector<std::pair<double, double>> out;
  for (const PaintedPath& path : content.paths) {
    for (const Subpath& subpath : path.subpaths) {
      for (const PathSegment& segment : subpath.segments)
        out.emplace_back(segment.x, segment.y);
    }
  }
  return out;
}

using Points = std::vector<std::pair<double, double>>;

TEST(PageDriver, DeviceSpaceStartsAtTheMediaBoxCorner) {
  Pages doc("0 -792 m 612 0 l S", "/MediaBox [0 -792 612 0]");
  EXPECT_EQ(points(doc.interpret()), (Points{{0, 0}, {612, 792}}));
  Pages shifted("100 200 m S 100 200 m 110 210 l S", "/MediaBox [100 200 400 500]");
  EXPECT_EQ(points(shifted.interpret()), (Points{{0, 0}, {10, 10}}));
}

// One annotation with the given entries whose normal appearance is object 20.
std::string annotation(std::string_view entries) {
  return "<< /Type /Annot /Subtype /Widget " + std::string(entries) + " /AP << /N 20 0 R >> >>";
}

struct AnnotationCase {
  const char* annotation_entries;
  const char* appearance_entries;
  Points points;
};

TEST(PageDriver, AppearancesAreFittedOntoTheirRectangles) {
  const AnnotationCase cases[] = {
      {"/Rect [100 100 300 150]", "/BBox [0 0 100 25]", {{100, 100}, {300, 150}}},
      {"/Rect [300 150 100 100]", "/BBox [0 0 100 25]", {{100, 100}, {300, 150}}},
      {"/Rect [100 100 300 150]", "/BBox [100 25 0 0]", {{100, 100}, {300, 150}}},
      // The box's corner lands on the rectangle's: tx = 100 - 10 x 2 = 80.
      {"/Rect [100 100 300 150]", "/BBox [10 10 110 35]", {{80, 80}, {280, 130}}},
      // The appearance's own matrix applies before the fit, which still uses
      // the unrotated box: (100, 25) turns to (-25, 100), then lands at (50, 300).
      {"/Rect [100 100 300 150]",
       "/BBox [0 0 100 25] /Matrix [0 1 -1 0 0 0]",
       {{100, 100}, {50, 300}}},
      // Without a box the unit square fills the rectangle.
      {"/Rect [100 100 300 150]", "", {{100, 100}, {20100, 1350}}},
      {"/Rect [100 100 300 150] /F 4", "/BBox [0 0 100 25]", {{100, 100}, {300, 150}}},
      // Hidden, NoView, both; a rectangle under half a point; an empty box.
      {"/Rect [100 100 300 150] /F 2", "/BBox [0 0 100 25]", {}},
      {"/Rect [100 100 300 150] /F 32", "/BBox [0 0 100 25]", {}},
      {"/Rect [100 100 300 150] /F 34", "/BBox [0 0 100 25]", {}},
      {"/Rect [100 100 100.4 150]", "/BBox [0 0 100 25]", {}},
      {"/Rect [100 100 300 150]", "/BBox [0 0 0 25]", {}},
      {"/Rect [100 100 300]", "/BBox [0 0 100 25]", {}},
  };
  for (const AnnotationCase& c : cases) {
    SCOPED_TRACE(std::string(c.annotation_entries) + " | " + c.appearance_entries);
    Pages doc("", "/Annots [10 0 R]",
              {{10, annotation(c.annotation_entries)},
               {20, std::string(c.appearance_entries) + "|0 0 m 100 25 l S"}});
    EXPECT_EQ(points(doc.interpret()), c.points);
  }
}

TEST(PageDriver, AppearancesFollowThePageTransformation) {
  // The page content's matrix, left without q/Q, maps the annotations too.
  Pages doc(
      "1 0 0 -1 0 792 cm", "/Annots [10 0 R]",
      {{10, annotation("/Rect [100 100 300 150]")}, {20, "/BBox [0 0 100 25]|0 0 m 100 25 l S"}});
  EXPECT_EQ(points(doc.interpret()), (Points{{100, 692}, {300, 642}}));
}

TEST(PageDriver, AppearanceStates) {
  const std::string states = "<< /On 21 0 R /Off 22 0 R >>";
  struct Case {
    std::string annotation;
    Points points;
  } cases[] = {
      {"<< /Rect [0 0 1 1] /AS /Off /AP << /N " + states + " >> >>", {{2, 2}}},
      {"<< /Rect [0 0 1 1] /AS /On /AP << /N " + states + " >> >>", {{1, 1}}},
      {"<< /Rect [0 0 1 1] /AP << /N " + states + " >> >>", {}},
      {"<< /Rect [0 0 1 1] /AS /Other /AP << /N " + states + " >> >>", {}},
      {"<< /Rect [0 0 1 1] /AS /Other /AP << /N << /Only 21 0 R >> >> >>", {{1, 1}}},
      {"<< /Rect [0 0 1 1] /AP << /D 21 0 R >> >>", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.annotation);
    Pages doc("", "/Annots [10 0 R]",
              {{10, c.annotation}, {21, "|1 1 m 1 1 l S"}, {22, "|2 2 m 2 2 l S"}});
    Points got = points(doc.interpret());
    if (!got.empty()) got.resize(1);
    EXPECT_EQ(got, c.points);
  }
}

TEST(PageDriver, EachAnnotationStartsFromThePageState) {
  // The first appearance's line width and colour do not reach the second, and
  // both come after the page content's own paths.
  Pages doc("0 0 m 1 1 l S", "/Annots [10 0 R 11 0 R 12 0 R]",
            {{10, "<< /Rect [0 0 1 1] /AP << /N 20 0 R >> >>"},
             {11, "(not an annotation)"},
             {12, "<< /Rect [0 0 1 1] /AP << /N 21 0 R >> >>"},
             {20, "|5 w 1 0 0 RG 0 0 m 1 1 l S"},
             {21, "|0 0 m 1 1 l S"}});
  const PageContent content = doc.interpret();
  ASSERT_EQ(content.paths.size(), 3u);
  EXPECT_EQ(content.paths[1].line_width, 5);
  EXPECT_EQ(content.paths[1].stroke_color, (Rgb{255, 0, 0}));
  EXPECT_EQ(content.paths[2].line_width, 1);
  EXPECT_EQ(content.paths[2].stroke_color, (Rgb{0, 0, 0}));
  EXPECT_EQ(content.paths[2].seq, 3u);
}

struct Box {
  double x0, y0, x1, y1;
};

struct PlacementCase {
  const char* content;
  Box box;
  double crop_left, crop_top, crop_right, crop_bottom;
  std::int32_t rotation;
  bool flip_x, flip_y;
};

TEST(PlaceImage, BoxCropsTurnsAndFlips) {
  const PlacementCase cases[] = {
      {"200 0 0 100 50 50 cm /Im Do", {50, 50, 250, 150}, 0, 0, 0, 0, 0, false, false},
      {"100 0 512 792 re W n 200 0 0 100 50 50 cm /Im Do",
       {100, 50, 250, 150},
       0.25,
       0,
       0,
       0,
       0,
       false,
       false},
      // Mirrored: the cut on the device left is the picture's right edge.
      {"100 0 512 792 re W n -200 0 0 100 250 50 cm /Im Do",
       {100, 50, 250, 150},
       0,
       0,
       0.25,
       0,
       0,
       true,
       false},
      // Upside down: the cut at the device top is the picture's bottom.
      {"0 0 612 125 re W n 200 0 0 -100 50 150 cm /Im Do",
       {50, 50, 250, 125},
       0,
       0,
       0,
       0.25,
       0,
       false,
       true},
      {"0 100 -200 0 150 50 cm /Im Do", {-50, 50, 150, 150}, 0, 0, 0, 0, 270, false, false},
      {"0 -100 200 0 50 250 cm /Im Do", {50, 150, 250, 250}, 0, 0, 0, 0, 90, false, false},
  };
  for (const PlacementCase& c : cases) {
    SCOPED_TRACE(c.content);
    Pages doc(c.content, "/Resources << /XObject << /Im 9 0 R >> >>");
    const PageContent content = doc.interpret();
    ASSERT_EQ(content.images.size(), 1u);
    const PlacedImage& image = content.images[0];
    EXPECT_DOUBLE_EQ(image.x0, c.box.x0);
    EXPECT_DOUBLE_EQ(image.y0, c.box.y0);
    EXPECT_DOUBLE_EQ(image.x1, c.box.x1);
    EXPECT_DOUBLE_EQ(image.y1, c.box.y1);
    EXPECT_DOUBLE_EQ(image.crop_left, c.crop_left);
    EXPECT_DOUBLE_EQ(image.crop_top, c.crop_top);
    EXPECT_DOUBLE_EQ(image.crop_right, c.crop_right);
    EXPECT_DOUBLE_EQ(image.crop_bottom, c.crop_bottom);
    EXPECT_EQ(image.rotation, c.rotation);
    EXPECT_EQ(image.flip_x, c.flip_x);
    EXPECT_EQ(image.flip_y, c.flip_y);
    EXPECT_EQ(image.page_rotation, 0);
    EXPECT_EQ(image.seq, 1u);
    EXPECT_EQ(image.image.width, 1u);
  }
}

TEST(PlaceImage, DroppedAndFailedPictures) {
  // Too narrow, and clipped away: dropped without a count or a number; a
  // picture that does not decode is counted.
  Pages doc("q 0.3 0 0 100 0 0 cm /Im Do Q q 0 0 10 10 re W n 100 0 0 100 200 200 cm /Im Do Q "
            "/Bad Do 0 0 1 1 re f BI /W 1 /H 1 /BPC 8 /CS /G ID \x40 EI",
            "/Resources << /XObject << /Im 9 0 R /Bad 10 0 R >> >>",
            {{10, "/Subtype /Image /Width 0 /Height 1 /BitsPerComponent 8|x"}});
  const PageContent content = doc.interpret();
  EXPECT_EQ(content.failed_images, 1u);
  ASSERT_EQ(content.paths.size(), 1u);
  EXPECT_EQ(content.paths[0].seq, 1u);
  // The inline image (unit square at the origin) takes the next number.
  ASSERT_EQ(content.images.size(), 1u);
  EXPECT_EQ(content.images[0].seq, 2u);
}

TEST(PlaceImage, ImagesLeftOutWhenNotWanted) {
  // An image, a picture that would fail, an inline image, text and a path.
  Pages doc("100 0 0 100 0 0 cm /Im Do /Bad Do BI /W 1 /H 1 /BPC 8 /CS /G ID \x40 EI "
            "0 0 1 1 re f BT /F1 12 Tf 1 0 0 1 72 700 Tm (Kept) Tj ET",
            "/Resources << /XObject << /Im 9 0 R /Bad 10 0 R >> /Font << /F1 11 0 R >> >>",
            {{10, "/Subtype /Image /Width 0 /Height 1 /BitsPerComponent 8|x"},
             {11, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"}});
  ContentCache with_cache, without_cache;
  const PageContent full = interpret_page(doc.pages.at(0), doc.file, with_cache);
  InterpretOptions options;
  options.images = false;
  const PageContent text = interpret_page(doc.pages.at(0), doc.file, without_cache, options);
  // The cache keeps a picture met a second time: interpret both ways again.
  interpret_page(doc.pages.at(0), doc.file, with_cache);
  interpret_page(doc.pages.at(0), doc.file, without_cache, options);
  EXPECT_EQ(full.images.size(), 2u);
  EXPECT_EQ(full.failed_images, 1u);
  EXPECT_TRUE(text.images.empty());
  EXPECT_EQ(text.failed_images, 0u);
  // Nothing was decoded, so nothing was kept.
  EXPECT_NE(with_cache.image(9, std::nullopt), nullptr);
  EXPECT_EQ(without_cache.image(9, std::nullopt), nullptr);
  // Runs and path shapes are unchanged; only paths take paint numbers.
  ASSERT_EQ(text.runs.size(), 1u);
  ASSERT_EQ(full.runs.size(), 1u);
  EXPECT_EQ(text.runs[0].text, "Kept");
  EXPECT_EQ(text.runs[0].x, full.runs[0].x);
  EXPECT_EQ(text.runs[0].width, full.runs[0].width);
  EXPECT_EQ(points(text), points(full));
  ASSERT_EQ(text.paths.size(), 1u);
  EXPECT_EQ(text.paths[0].seq, 1u);
}

TEST(PlaceImage, PicturesWithoutBytesArePlacedAsDecodedOnes) {
  // The image twice (the second time from the cache), one clipped away, one
  // that fails, an inline image and one whose data is too short.
  Pages doc("q 100 0 0 100 0 0 cm /Im Do Q q 0 1 -50 0 300 300 cm /Im Do Q "
            "q 0 0 10 10 re W n 100 0 0 100 200 200 cm /Im Do Q /Bad Do "
            "BI /W 1 /H 1 /BPC 8 /CS /G ID \x40 EI /Short Do",
            "/Resources << /XObject << /Im 9 0 R /Bad 10 0 R /Short 11 0 R >> >>",
            {{10, "/Subtype /Image /Width 0 /Height 1 /BitsPerComponent 8|x"},
             {11, "/Subtype /Image /Width 2 /Height 1 /BitsPerComponent 8 /ColorSpace /DeviceRGB|"
                  "abc"}});
  ContentCache full_cache, bare_cache;
  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass);
    const PageContent full = interpret_page(doc.pages.at(0), doc.file, full_cache);
    const PageContent bare = interpret_page(doc.pages.at(0), doc.file, bare_cache,
                                            InterpretOptions{.image_bytes = false});
    EXPECT_EQ(bare.failed_images, 2u);
    EXPECT_EQ(bare.failed_images, full.failed_images);
    ASSERT_EQ(full.images.size(), 3u);
    ASSERT_EQ(bare.images.size(), full.images.size());
    for (std::size_t i = 0; i < full.images.size(); ++i) {
      const PlacedImage& a = full.images[i];
      const PlacedImage& b = bare.images[i];
      EXPECT_FALSE(a.image.bytes.empty());
      EXPECT_TRUE(b.image.bytes.empty());
      EXPECT_EQ(b.image.width, a.image.width);
      EXPECT_EQ(std::tie(b.x0, b.y0, b.x1, b.y1, b.seq, b.rotation, b.flip_x, b.flip_y),
                std::tie(a.x0, a.y0, a.x1, a.y1, a.seq, a.rotation, a.flip_x, a.flip_y));
    }
  }
  EXPECT_NE(bare_cache.image(9, std::nullopt), nullptr);
}

TEST(PlaceImage, PathsCountedButNotKeptWhenNotWanted) {
  // A path, a clip that hides the first string, an inline image after them.
  Pages doc("0 0 1 1 re f q 0 0 10 10 re W n BT /F1 12 Tf 1 0 0 1 72 700 Tm (Hidden) Tj ET Q "
            "BT /F1 12 Tf 1 0 0 1 72 600 Tm (Kept) Tj ET BI /W 1 /H 1 /BPC 8 /CS /G ID \x40 EI",
            "/Resources << /Font << /F1 11 0 R >> >>",
            {{11, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"}});
  ContentCache cache;
  const PageContent full = interpret_page(doc.pages.at(0), doc.file, cache);
  InterpretOptions options;
  options.paths = false;
  const PageContent text = interpret_page(doc.pages.at(0), doc.file, cache, options);
  EXPECT_EQ(full.paths.size(), 1u);
  EXPECT_TRUE(text.paths.empty());
  ASSERT_EQ(text.runs.size(), 1u);
  ASSERT_EQ(full.runs.size(), 1u);
  EXPECT_EQ(text.runs[0].text, "Kept");
  EXPECT_EQ(text.runs[0].y, full.runs[0].y);
  // The path still took its paint number.
  ASSERT_EQ(text.images.size(), 1u);
  ASSERT_EQ(full.images.size(), 1u);
  EXPECT_EQ(text.images[0].seq, full.images[0].seq);
  EXPECT_EQ(text.images[0].seq, 2u);
}

TEST(PageDriver, EmbeddableFontsOfThePageContentInSelectionOrder) {
  auto sans = read_whole_file(std::string(TOLVEX_FIXTURES_DIR) + "/sfnt/dejavu_sans.ttf");
  auto serif = read_whole_file(std::string(TOLVEX_FIXTURES_DIR) +
                               "/sfnt/dejavu_serif_condensed_bold_italic.ttf");
  ASSERT_TRUE(sans && serif);
  PdfBuilder pdf;
  pdf.object(1, "<< /Type /Catalog /Pages 2 0 R >>");
  pdf.object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  pdf.object(3, "<< /Type /Page /Parent 2 0 R /Contents 4 0 R /Annots [30 0 R] /Resources "
                "<< /Font << /F1 10 0 R /F2 11 0 R /F3 12 0 R >> /XObject << /Fm 20 0 R >> >> >>");
  pdf.stream(4, "",
             "BT /F3 10 Tf (a) Tj /F1 10 Tf (b) Tj /F2 10 Tf (c) Tj /F3 9 Tf (d) Tj ET "
             "/Fm Do");
  // Two font objects with the same BaseFont and program, one of another name.
  pdf.object(10,
             "<< /Type /Font /Subtype /TrueType /BaseFont /DejaVuSans /FontDescriptor 13 0 R >>");
  pdf.object(11,
             "<< /Type /Font /Subtype /TrueType /BaseFont /DejaVuSans /FontDescriptor 13 0 R >>");
  pdf.object(12, "<< /Type /Font /Subtype /TrueType /BaseFont /SerifBoldItalic "
                 "/FontDescriptor 15 0 R >>");
  pdf.object(13, "<< /Type /FontDescriptor /FontName /DejaVuSans /FontFile2 14 0 R >>");
  pdf.stream(14, "", *sans);
  pdf.object(15, "<< /Type /FontDescriptor /FontName /SerifBoldItalic /FontFile2 16 0 R >>");
  pdf.stream(16, "", *serif);
  // A font that only a form and an appearance select.
  pdf.object(17,
             "<< /Type /Font /Subtype /TrueType /BaseFont /Elsewhere /FontDescriptor 18 0 R >>");
  pdf.object(18, "<< /Type /FontDescriptor /FontName /Elsewhere /FontFile2 14 0 R >>");
  pdf.stream(20, "/Subtype /Form /BBox [0 0 10 10] /Resources << /Font << /F4 17 0 R >> >>",
             "BT /F4 10 Tf (x) Tj ET");
  pdf.object(30, "<< /Type /Annot /Rect [0 0 10 10] /AP << /N 31 0 R >> >>");
  pdf.stream(31, "/BBox [0 0 10 10] /Resources << /Font << /F4 17 0 R >> >>",
             "BT /F4 10 Tf (y) Tj ET");
  pdf.finish("/Root 1 0 R");
  auto file = PdfFile::from_bytes("fonts.pdf", pdf.bytes());
  ASSERT_TRUE(file);
  const PageContent content = interpret_page(collect_pages(*file).at(0), *file);
  ASSERT_EQ(content.fonts.size(), 2u);
  EXPECT_EQ(content.fonts[0].base_font, "SerifBoldItalic");
  EXPECT_EQ(content.fonts[1].base_font, "DejaVuSans");
  EXPECT_EQ(content.fonts[1].program.get(), *sans);
  // The form's and the appearance's text is shown all the same.
  EXPECT_EQ(content.runs.size(), 6u);
}

TEST(ContentCache, SharedResourcesGiveTheSameResults) {
  // Two pages drawing the same image and form, once with a cache.
  PdfBuilder pdf;
  pdf.object(1, "<< /Type /Catalog /Pages 2 0 R >>");
  pdf.object(2, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 "
                "/Resources << /XObject << /Im 9 0 R /Fm 8 0 R >> >> >>");
  pdf.object(3, "<< /Type /Page /Parent 2 0 R /Contents 5 0 R >>");
  pdf.object(4, "<< /Type /Page /Parent 2 0 R /Contents 6 0 R >>");
  pdf.stream(5, "", "/Fm Do 10 0 0 10 0 0 cm /Im Do");
  pdf.stream(6, "", "2 0 0 2 0 0 cm /Fm Do");
  pdf.stream(8, "/Subtype /Form /BBox [0 0 10 10] /Resources << /XObject << /Im 9 0 R >> >>",
             "0 0 1 1 re f 5 0 0 5 0 0 cm /Im Do");
  pdf.stream(9, "/Subtype /Image /Width 1 /Height 1 /BitsPerComponent 8 /ColorSpace /DeviceGray",
             "\x80");
  pdf.finish("/Root 1 0 R");
  auto file = PdfFile::from_bytes("shared.pdf", pdf.bytes());
  ASSERT_TRUE(file);
  const std::vector<Page> pages = collect_pages(*file);
  ASSERT_EQ(pages.size(), 2u);

  ContentCache cache;
  for (const Page& page : pages) {
    const PageContent plain = interpret_page(page, *file);
    const PageContent shared = interpret_page(page, *file, cache);
    ASSERT_EQ(plain.images.size(), shared.images.size());
    for (std::size_t i = 0; i < plain.images.size(); ++i) {
      EXPECT_EQ(plain.images[i].image.bytes, shared.images[i].image.bytes);
      EXPECT_EQ(plain.images[i].x1, shared.images[i].x1);
    }
    EXPECT_EQ(points(plain), points(shared));
  }
  EXPECT_NE(cache.image(9, std::nullopt), nullptr);
  EXPECT_NE(cache.form(8), nullptr);
}

} // namespace
} // namespace tolvex
