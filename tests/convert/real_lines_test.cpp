// Text lines of pages made by real producers (tests/fixtures/layout, made by
// make_fixtures.sh there): order, text with inserted spaces, boxes, sizes,
// rotated lines after horizontal ones, runs painted twice shown once.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "convert/extract.h"

namespace tolvex {
namespace {

// ADD_FAILURE records the problem and lets the function go on, since an ASSERT macro cannot be
// used in a function that returns a value. A file that does not open therefore comes back as an
// empty vector, and each caller must assert the page count before it indexes a page.
std::vector<PageLayout> extract_fixture(const std::string& name) {
  auto document = Document::open(std::string(TOLVEX_FIXTURES_DIR) + "/layout/" + name);
  if (!document) {
    ADD_FAILURE() << name << ": " << document.error().display();
    return {};
  }
  return extract_all_pages(*document);
}

// The tables below fill this by position: text, size, angle in degrees, then left, bottom, right
// and top of the box.
struct ExpectedLine {
  std::string text;
  double size;
  double angle;
  // The box; NaN where a producer's glyph widths are not known exactly.
  double x0, y0, x1, y1;
};

// NaN compares unequal to everything, itself included, so a side marked this way has to be found
// with std::isnan and not with ==.
constexpr double kUnknown = std::numeric_limits<double>::quiet_NaN();

// Compares by index, so the order of the lines is tested along with their content. The ASSERT on
// the count leaves only this helper and not the calling test, so a test that indexes lines
// afterwards has to check the count again.
void expect_lines(const PageLayout& page, const std::vector<ExpectedLine>& expected,
                  const std::string& name) {
  ASSERT_EQ(page.lines.size(), expected.size()) << name;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const TextLine& line = page.lines[i];
    const ExpectedLine& want = expected[i];
    EXPECT_EQ(line.text, want.text) << name << " line " << i;
    EXPECT_NEAR(line.size, want.size, 1e-4) << want.text;
    EXPECT_NEAR(line.angle, want.angle, 1e-6) << want.text;
    // Both arrays keep the order x0, y0, x1, y1, so "box 2" in a failure message means the right
    // side.
    const double got[] = {line.x0, line.y0, line.x1, line.y1};
    const double box[] = {want.x0, want.y0, want.x1, want.y1};
    for (int k = 0; k < 4; ++k) {
      // Each side is skipped on its own: a line with an unknown right side still has its other
      // three sides checked.
      if (!std::isnan(box[k])) {
        EXPECT_NEAR(got[k], box[k], 0.01) << want.text << " box " << k;
      }
    }
  }
}

TEST(RealLines, ReportlabPage) {
  const std::vector<PageLayout> pages = extract_fixture("reportlab-lines.pdf");
  ASSERT_EQ(pages.size(), 3u);
  // In each upright row the box is 1.1 times the size high: size 12 gives 657 to 670.2, size 18
  // gives 715.5 to 735.3. At 90 degrees that extent lies along x, as in 29.8 to 43. The box stays
  // parallel to the page axes, so the 45 degree line gets two equal sides of 58.8539.
  expect_lines(pages[0],
               {
                   {"Quarterly report", 18, 0, 72, 715.5, 209.034, 735.3},
                   {"Fake bold heading", 14, 0, 72, 686.5, 187.178, 701.9},
                   {"alpha beta tightly", 12, 0, 72, 657, 231.844, 670.2},
                   {"Left column row 1 Right column row 1", 10, 0, 72, 617.5, 415.58, 628.5},
                   {"Left column row 2 Right column row 2", 10, 0, 72, 603.5, 415.58, 614.5},
                   {"Left column row 3 Right column row 3", 10, 0, 72, 589.5, 415.58, 600.5},
                   {"E = mc2", 12, 0, 72, 557, 113.572, 570.2},
                   {"small print", 8, 0, 72, 98, 108.448, 106.8},
                   // Rotated lines after the horizontal ones, in content order of
                   // their groups; the two 90 degree groups stay apart.
                   {"Sideways label", 12, 90, 29.8, 300, 43, 380.028},
                   {"Diagonal text", 12, 45, 392.7875, 297.8787, 451.6414, 356.7326},
                   {"Column A", 12, 90, 549.8, 200, 563, 252.68},
                   {"Column B", 12, 90, 549.8, 272.68, 563, 325.36},
               },
               "reportlab page 1");
  // Guards the indexing below, because a wrong count inside expect_lines does not stop this test.
  ASSERT_EQ(pages[0].lines.size(), 12u);
  EXPECT_EQ(pages[0].lines[1].runs.size(), 1u); // the copy painted 0.3 to the right is gone
  // Three words come from four runs, so a run must not be taken for a word.
  EXPECT_EQ(pages[0].lines[2].runs.size(), 4u);
  // Four of the twelve lines are turned, and the page still keeps its orientation.
  EXPECT_FALSE(pages[0].rotation_normalised);
}

TEST(RealLines, ReportlabQuarterTurnedScan) {
  const std::vector<PageLayout> pages = extract_fixture("reportlab-lines.pdf");
  ASSERT_EQ(pages.size(), 3u);
  // Only a picture: turned upright.
  const PageLayout& scan = pages[1];
  EXPECT_TRUE(scan.lines.empty());
  EXPECT_TRUE(scan.rotation_normalised);
  // Width and height are those after the turn, and the picture's box below fills the page exactly
  // from 0, 0 to 800, 600.
  EXPECT_EQ(scan.width, 800);
  EXPECT_EQ(scan.height, 600);
  ASSERT_EQ(scan.images.size(), 1u);
  EXPECT_NEAR(scan.images[0].x0, 0, 1e-6);
  EXPECT_NEAR(scan.images[0].y0, 0, 1e-6);
  EXPECT_NEAR(scan.images[0].x1, 800, 1e-6);
  EXPECT_NEAR(scan.images[0].y1, 600, 1e-6);
  // The image carries the quarter turn of its page, 90 here against 0 on the captioned page.
  EXPECT_EQ(scan.images[0].page_rotation, 90);
  // With a caption the page stays as it is.
  const PageLayout& captioned = pages[2];
  EXPECT_FALSE(captioned.rotation_normalised);
  EXPECT_EQ(captioned.width, 600);
  EXPECT_EQ(captioned.height, 800);
  ASSERT_EQ(captioned.images.size(), 1u);
  EXPECT_NEAR(captioned.images[0].x1, 600, 1e-6);
  EXPECT_NEAR(captioned.images[0].y1, 800, 1e-6);
  EXPECT_EQ(captioned.images[0].page_rotation, 0);
  expect_lines(captioned, {{"Scanned page caption", 12, 0, 50, 47, kUnknown, 60.2}},
               "captioned scan");
}

TEST(RealLines, GhostscriptPage) {
  const std::vector<PageLayout> pages = extract_fixture("gs-lines.pdf");
  ASSERT_EQ(pages.size(), 1u);
  // The unknown side is the one where the text ends: the right side for upright lines, but the top
  // for the line that runs upwards, whose x range of 41.5 to 52.5 is still checked.
  expect_lines(pages[0],
               {
                   {"Ghostscript first line", 12, 0, 72, 717, kUnknown, 730.2},
                   {"Left side Right side", 12, 0, 72, 697, kUnknown, 710.2},
                   {"Heavy words", 14, 0, 72, 666.5, kUnknown, 681.9},
                   {"smaller text below", 10, 0, 72, 637.5, kUnknown, 648.5},
                   {"Upwards in ghostscript", 10, 90, 41.5, 200, 52.5, kUnknown},
               },
               "ghostscript");
  ASSERT_EQ(pages[0].lines.size(), 5u);
  // Shown twice a quarter point apart: one run left.
  EXPECT_EQ(pages[0].lines[2].runs.size(), 1u);
}

TEST(RealLines, LibreOfficePage) {
  const std::vector<PageLayout> pages = extract_fixture("libreoffice-lines.pdf");
  ASSERT_EQ(pages.size(), 1u);
  // With all four sides unknown, these rows check only the order, text, size and angle of the
  // lines.
  expect_lines(pages[0],
               {
                   {"LibreOffice heading", 14, 0, kUnknown, kUnknown, kUnknown, kUnknown},
                   {"First paragraph of body text.", 11, 0, kUnknown, kUnknown, kUnknown, kUnknown},
                   // Table cells on one baseline share a line.
                   {"Name Value", 11, 0, kUnknown, kUnknown, kUnknown, kUnknown},
                   {"apples 12", 11, 0, kUnknown, kUnknown, kUnknown, kUnknown},
                   {"pears 7", 11, 0, kUnknown, kUnknown, kUnknown, kUnknown},
                   {"Closing line.", 11, 0, kUnknown, kUnknown, kUnknown, kUnknown},
               },
               "libreoffice");
}

} // namespace
} // namespace tolvex
