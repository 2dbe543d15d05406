// Shrinking large pages and evening out page sizes.
#include "layout/page_scale.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "run_builders.h"

namespace tolvex {
namespace {

// Every field of a page written out, geometry and the rest alike, so that two
// pages compare field by field.
class Describer {
public:
  // Appends to out_ in a fixed order and returns the whole text, so a Describer serves for one
  // page only; a second call would put its page after the first. The labels and separators let a
  // failed comparison show which field differs.
  std::string page(const PageLayout& p) {
    num("width", p.width).num("height", p.height).num("failed", double(p.failed_images));
    out_ += p.rotation_normalised ? "upright;" : "as-is;";
    for (const EmbeddedFont& font : p.fonts)
      out_ += "font " + font.base_font + ";";
    for (const TextLine& line : p.lines) {
      out_ += "line " + line.text + ":";
      num("x0", line.x0).num("y0", line.y0).num("x1", line.x1).num("y1", line.y1);
      num("size", line.size).num("angle", line.angle);
      for (const TextRun& r : line.runs) {
        out_ += "run " + r.text + " " + r.font_name + ":";
        num("x", r.x).num("y", r.y).num("w", r.width).num("size", r.size);
        num("cs", r.char_spacing).num("angle", r.angle).num("hs", r.horizontal_scale);
        flags({r.explicit_spacing, r.bold, r.italic, r.underline});
        rgb(r.color);
      }
    }
    for (const PlacedImage& i : p.images) {
      // Only the number of bytes is written, which is enough to notice image data being lost or
      // replaced by data of another length.
      out_ += "image " + std::to_string(i.image.bytes.size()) + ":";
      num("x0", i.x0).num("y0", i.y0).num("x1", i.x1).num("y1", i.y1);
      num("cl", i.crop_left).num("ct", i.crop_top).num("cr", i.crop_right);
      num("cb", i.crop_bottom).num("seq", double(i.seq)).num("pr", i.page_rotation);
      num("rot", i.rotation);
      flags({i.flip_x, i.flip_y});
    }
    for (const PaintedPath& path : p.paths) {
      out_ += "path:";
      num("lw", path.line_width).num("seq", double(path.seq));
      flags({path.fill, path.stroke, path.even_odd, path.dashed});
      rgb(path.fill_color);
      rgb(path.stroke_color);
      for (const Subpath& sub : path.subpaths) {
        // The closed flag is written before the segments, so even a subpath without segments
        // leaves a mark.
        flags({sub.closed});
        for (const PathSegment& s : sub.segments) {
          num("k", double(s.kind)).num("x", s.x).num("y", s.y).num("c1x", s.c1x);
          num("c1y", s.c1y).num("c2x", s.c2x).num("c2y", s.c2y);
        }
      }
    }
    for (const Table& t : p.tables) {
      out_ += "table:";
      num("x0", t.x0).num("y0", t.y0).num("x1", t.x1).num("y1", t.y1);
      num("rows", double(t.rows)).num("cols", double(t.columns)).num("ts", t.text_size);
      for (double v : t.column_widths)
        num("cw", v);
      for (double v : t.row_heights)
        num("rh", v);
      for (const auto& pieces : t.row_rule_pieces)
        for (double v : pieces)
          num("rp", v);
      for (const auto& pieces : t.column_rule_pieces)
        for (double v : pieces)
          num("cp", v);
      for (bool rule : t.row_rules)
        flags({rule});
      for (bool rule : t.column_rules)
        flags({rule});
      flags({t.underlined_fields, t.from_ocr});
      for (const TableCell& c : t.cells) {
        out_ += "cell " + c.text + ":";
        num("row", double(c.row)).num("col", double(c.column));
        num("rs", double(c.row_span)).num("cs", double(c.column_span));
        num("il", c.inset_left).num("ir", c.inset_right).num("al", c.alignment);
        // The optional image and shading are written as present or absent. The image's size
        // follows only when there is one, since reading an empty optional is undefined.
        flags({c.vertically_centred, c.image.has_value(), c.shading.has_value()});
        if (c.image) num("iw", c.image->width).num("ih", c.image->height);
        for (const auto& line : c.lines) {
          for (const CellRun& r : line) {
            out_ += "crun " + r.text + " " + r.font + ":";
            num("x", r.x).num("y", r.y).num("w", r.width).num("size", r.size);
            flags({r.bold, r.italic, r.underline});
            rgb(r.colour);
          }
        }
      }
    }
    return out_;
  }

private:
  // Returns the object itself so that calls chain. std::to_string writes six decimals, so tiny
  // rounding differences from scaling do not make two pages unequal.
  Describer& num(const char* name, double value) {
    out_ += std::string(name) + "=" + std::to_string(value) + ";";
    return *this;
  }
  void flags(std::initializer_list<bool> values) {
    for (bool v : values)
      out_ += v ? '1' : '0';
    out_ += ';';
  }
  // Packs the colour into one number, for example {10, 20, 30} into 10 * 65536 + 20 * 256 + 30 =
  // 660510. Different colours give different numbers as long as each part is below 256.
  void rgb(Rgb c) { out_ += std::to_string(c.red * 65536 + c.green * 256 + c.blue) + ";"; }

  std::string out_;
};

// Starts from a fresh Describer each time, so no text from an earlier page is carried over.
std::string describe(const PageLayout& page) { return Describer().page(page); }

// Fills in only the text, the horizontal extent and the size. A caller that needs runs, vertical
// bounds or an angle sets them afterwards, as sample_page does.
TextLine short_line(std::string text, double x0, double x1, double size) {
  TextLine line;
  line.text = std::move(text);
  line.x0 = x0;
  line.x1 = x1;
  line.size = size;
  return line;
}

// A page with every kind of record, every geometric field a multiple of `k`
// and every other field fixed.
PageLayout sample_page(double k) {
  // Scaling sample_page(1) by 0.5 has to give the same description as sample_page(0.5). A new
  // geometric field must be multiplied by k here and written by Describer, or the comparison will
  // not cover it.
  PageLayout page;
  page.width = 612 * k;
  // At k = 1 the height lies above the 1580 limit, so the same page also serves the shrinking
  // test.
  page.height = 1700 * k;
  page.failed_images = 2;
  page.rotation_normalised = true;
  page.fonts.emplace_back().base_font = "ABCDEF+Serif";

  TextRun run = test::text_run("Total", 70 * k, 700 * k, 40 * k, 17 * k, 0.5);
  run.char_spacing = 0.75 * k;
  run.horizontal_scale = 0.9;
  run.bold = run.underline = run.explicit_spacing = true;
  run.color = {10, 20, 30};
  TextLine line = short_line("Total", 70 * k, 110 * k, 17 * k);
  line.runs = {run};
  line.y0 = 695 * k;
  line.y1 = 715 * k;
  line.angle = 0.5;
  // Two lines, so that scaling only the first one would be noticed.
  page.lines = {line, line};
  page.lines[1].text = "Again";

  PlacedImage image;
  image.image.bytes = Bytes(5, 7);
  image.x0 = 10 * k, image.y0 = 20 * k, image.x1 = 300 * k, image.y1 = 400 * k;
  // Crops are fractions of the image and not lengths on the page, so they are not multiplied by k.
  image.crop_left = 0.1, image.crop_top = 0.2, image.crop_right = 0.3, image.crop_bottom = 0.4;
  image.seq = 4, image.page_rotation = 90, image.rotation = 270, image.flip_x = true;
  page.images = {image};

  PaintedPath path =
      test::painted_path({test::move_segment(1 * k, 2 * k), test::line_segment(3 * k, 4 * k),
                          test::curve_segment(5 * k, 6 * k, 7 * k, 8 * k, 9 * k, 10 * k)},
                         true);
  // Control points of a move and a line are carried too.
  path.subpaths[0].segments[0].c1x = 11 * k;
  path.subpaths[0].segments[1].c2y = 12 * k;
  path.line_width = 1.5 * k;
  path.seq = 3, path.stroke = path.dashed = path.even_odd = true;
  path.fill_color = {1, 2, 3}, path.stroke_color = {4, 5, 6};
  page.paths = {path};

  Table table;
  // The box agrees with the sizes below: the widths 120 + 80 and the heights 150 + 50 both add up
  // to 200, the distance from 50 to 250 and from 100 to 300.
  table.x0 = 50 * k, table.y0 = 100 * k, table.x1 = 250 * k, table.y1 = 300 * k;
  table.rows = 2, table.columns = 2, table.text_size = 9 * k;
  table.column_widths = {120 * k, 80 * k};
  table.row_heights = {150 * k, 50 * k};
  // Two rows have three row lines, so the rules and their pieces hold one entry more than there
  // are rows; the same goes for columns.
  table.row_rules = {true, false, true};
  table.column_rules = {true, true, false};
  // The pieces are page coordinates and scale with the table. Lists of no, one and two values
  // check that the nested vectors are walked in full.
  table.row_rule_pieces = {{300 * k}, {}, {100 * k, 101 * k}};
  table.column_rule_pieces = {{50 * k}, {170 * k}, {}};
  table.from_ocr = true;
  TableCell cell;
  cell.text = "A";
  cell.lines = {{CellRun{.text = "A",
                         .font = "Arial",
                         .size = 9 * k,
                         .x = 55 * k,
                         .y = 280 * k,
                         .width = 6 * k,
                         .bold = true,
                         .colour = {7, 8, 9}}}};
  // The picture's own width and height stay fixed when the page is scaled, unlike the insets
  // below.
  cell.image = CellImage{.data = Bytes(3, 1), .width = 20, .height = 10};
  cell.row = 1, cell.column = 1, cell.row_span = 1, cell.column_span = 1;
  cell.inset_left = 2 * k, cell.inset_right = 3 * k;
  cell.shading = Rgb{200, 200, 200};
  cell.alignment = 2;
  table.cells = {cell};
  page.tables = {table};
  return page;
}

TEST(PageScale, EveryGeometricFieldScalesAndNothingElse) {
  PageLayout page = sample_page(1);
  // A factor of 0.5 is exact in binary, so halving a value and building it from k = 0.5 agree.
  scale_page_layout(page, 0.5);
  EXPECT_EQ(describe(page), describe(sample_page(0.5)));
}

TEST(PageScale, TallPageShrinksToTheLimit) {
  std::vector<PageLayout> pages = {sample_page(1)};
  downscale_large_pages(pages);
  const PageLayout& page = pages[0];
  // The factor is 1580 / 1700, taken from the height as the longer side: 612 becomes 568.8 and the
  // text size 17 becomes 15.8.
  EXPECT_DOUBLE_EQ(page.width, 568.8);
  EXPECT_DOUBLE_EQ(page.height, 1580.0);
  EXPECT_DOUBLE_EQ(page.lines[0].size, 15.8);
  EXPECT_DOUBLE_EQ(page.lines[0].runs[0].size, 15.8);
  EXPECT_DOUBLE_EQ(page.tables[0].text_size, 9 * 1580.0 / 1700);
}

TEST(PageScale, OnlyPagesAboveTheLimitShrink) {
  struct Case {
    double width, height, want_width, want_height;
  } cases[] = {
      {2000, 1000, 1580, 790},  // landscape: the width is the longer side
      {1580, 1580, 1580, 1580}, // exactly at the limit: untouched
      {612, 792, 612, 792},     //
      {1580.5, 100, 1580, 100 * 1580 / 1580.5},
  };
  // One factor applies to both sides and to the text. For 2000 by 1000 it is 1580 / 2000 = 0.79,
  // which gives a height of 790 and a text size of 7.9.
  for (const Case& c : cases) {
    std::vector<PageLayout> pages(1);
    pages[0].width = c.width;
    pages[0].height = c.height;
    pages[0].lines.push_back(short_line("x", 0, 0, 10));
    downscale_large_pages(pages);
    EXPECT_DOUBLE_EQ(pages[0].width, c.want_width) << c.width << "x" << c.height;
    EXPECT_DOUBLE_EQ(pages[0].height, c.want_height) << c.width << "x" << c.height;
    EXPECT_DOUBLE_EQ(pages[0].lines[0].size, 10 * c.want_width / c.width);
  }
}

// Each page gets a line from x 10 to 20, by which a test can tell whether the content moved along
// with the page size.
std::vector<PageLayout> pages_of(std::initializer_list<std::pair<double, double>> sizes) {
  std::vector<PageLayout> pages;
  for (auto [width, height] : sizes) {
    PageLayout page;
    page.width = width;
    page.height = height;
    page.lines.push_back(short_line("x", 10, 20, 10));
    pages.push_back(std::move(page));
  }
  return pages;
}

std::vector<std::pair<double, double>> sizes_of(const std::vector<PageLayout>& pages) {
  std::vector<std::pair<double, double>> sizes;
  for (const PageLayout& page : pages)
    sizes.emplace_back(page.width, page.height);
  return sizes;
}

TEST(PageSizes, NearlyEqualSizesTakeTheMostCommonOne) {
  using Sizes = std::vector<std::pair<double, double>>;
  // The second page differs from the first by 1.5 and 1, so the two form a cluster of two against
  // one for 612 by 792. The winning size is that of the page which opened the cluster, not an
  // average.
  std::vector<PageLayout> pages = pages_of({{595.0, 842.0}, {596.5, 841.0}, {612, 792}});
  unify_page_sizes(pages);
  EXPECT_EQ(sizes_of(pages), (Sizes{{595.0, 842.0}, {595.0, 842.0}, {612, 792}}));
  // The content stays where it was.
  EXPECT_EQ(pages[1].lines[0].x1, 20);

  // A tie goes to the cluster opened later, and a page counted in the first
  // still takes the later size when it lies within reach of it.
  pages = pages_of({{600, 800}, {603, 800}, {601.5, 800}, {604, 800}});
  // 600 opens one cluster and 603 another. 601.5 is within 2 of both and counts for the first, 604
  // counts for the second, so it is two against two and 603 wins. 601.5 then moves to 603, being
  // 1.5 away, while 600 is 3 away and stays.
  unify_page_sizes(pages);
  EXPECT_EQ(sizes_of(pages), (Sizes{{600, 800}, {603, 800}, {603, 800}, {603, 800}}));

  // Both bounds are inclusive.
  pages = pages_of({{600, 800}, {602, 802}, {700, 900}});
  // The second page is exactly 2 larger in both width and height and still joins the first.
  unify_page_sizes(pages);
  EXPECT_EQ(sizes_of(pages), (Sizes{{600, 800}, {600, 800}, {700, 900}}));

  // One page is never touched; sizes that are not numbers never join.
  pages = pages_of({{596.5, 841.0}});
  unify_page_sizes(pages);
  EXPECT_EQ(sizes_of(pages), (Sizes{{596.5, 841.0}}));
  const double nan = std::numeric_limits<double>::quiet_NaN();
  pages = pages_of({{nan, 800}, {nan, 800}, {600, 800}});
  // Comparisons with NaN are false, so even the two identical NaN pages do not join. All three
  // clusters hold one page, and the last, 600 by 800, wins without matching the others.
  unify_page_sizes(pages);
  // NaN is not equal to itself, so an equality check could not confirm that the width was kept.
  EXPECT_TRUE(std::isnan(pages[0].width));
  EXPECT_EQ(pages[2].width, 600);
}

TEST(PageSizes, ManyDistinctSizesStayDistinct) {
  // Every page its own size: each opens a cluster, the last one wins the tie
  // and only its own page matches it.
  std::vector<PageLayout> pages;
  for (int i = 0; i < 20000; ++i) {
    PageLayout page;
    // Steps of 3 keep neighbouring widths beyond the reach of 2, so no two pages can share a
    // cluster.
    page.width = 100 + 3.0 * i;
    page.height = 500;
    pages.push_back(std::move(page));
  }
  unify_page_sizes(pages);
  for (int i = 0; i < 20000; ++i)
    ASSERT_EQ(pages[static_cast<std::size_t>(i)].width, 100 + 3.0 * i);
}

} // namespace
} // namespace tolvex
