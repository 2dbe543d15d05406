// Text runs of files written by real producers (tests/fixtures/text, made by
// make_fixtures.py there), against the values the producers' own tools give.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "content/interpreter.h"
#include "core/document.h"
#include "core/file.h"
#include "support/fixture_files.h"

namespace tolvex {
namespace {

const std::string kDir = std::string(TOLVEX_FIXTURES_DIR) + "/text/";

double number(const std::string& text) {
  double value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

// The runs and paths of each page of a fixture.
struct Interpreted {
  std::vector<std::vector<TextRun>> runs;
  std::vector<std::vector<PaintedPath>> paths;
};

Interpreted interpret(const std::string& name) {
  Interpreted out;
  auto file = PdfFile::load(kDir + name);
  EXPECT_TRUE(file.has_value()) << name;
  if (!file) return out;
  for (const Page& page : collect_pages(*file)) {
    ContentInterpreter in(&*file, page.resources);
    run_content(in, page_content(page, *file), 0);
    out.runs.push_back(in.output.runs.take_vector());
    out.paths.push_back(std::move(in.output.paths));
  }
  return out;
}

std::vector<TextRun> page_runs(const std::string& name, std::size_t page = 1) {
  Interpreted done = interpret(name);
  EXPECT_GE(done.runs.size(), page) << name;
  return done.runs.size() >= page ? done.runs[page - 1] : std::vector<TextRun>{};
}

std::vector<std::string> texts(const std::vector<TextRun>& runs) {
  std::vector<std::string> out;
  for (const TextRun& run : runs)
    out.push_back(run.text);
  return out;
}

std::vector<std::vector<std::string>> expected_rows() {
  return testing::fixture_rows("text/expected.txt");
}

TEST(TextFixtures, ShownStringsMatchTheProducersMetrics) {
  int checked = 0;
  for (const auto& row : expected_rows()) {
    if (row.size() != 7 || row[0] != "run") continue;
    SCOPED_TRACE(row[1] + " at " + row[3] + " " + row[4]);
    const std::vector<TextRun> runs = page_runs(row[1], std::stoul(row[2]));
    const double x = number(row[3]), y = number(row[4]);
    const TextRun* found = nullptr;
    for (const TextRun& run : runs) {
      if (std::fabs(run.x - x) < 1e-6 && std::fabs(run.y - y) < 1e-6) found = &run;
    }
    ASSERT_NE(found, nullptr);
    // The files round widths to a few decimals.
    EXPECT_NEAR(found->width, number(row[5]), 2e-3);
    EXPECT_NEAR(found->size, number(row[6]), 1e-5); // cos 30 is written with six digits
    ++checked;
  }
  EXPECT_GT(checked, 0);
}

TEST(TextFixtures, NonEmbeddedHelveticaUsesStandardWidths) {
  const std::vector<TextRun> runs = page_runs("gs_helvetica.pdf");
  ASSERT_EQ(texts(runs), (std::vector<std::string>{"Hello, World! AVA fi", "Bold text 123"}));
  EXPECT_EQ(runs[0].font_name, "Helvetica");
  EXPECT_FALSE(runs[0].bold);
  EXPECT_TRUE(runs[1].bold);
  EXPECT_EQ(runs[1].y, 680); // moved down by the leading of '
}

TEST(TextFixtures, TrueTypeWithToUnicode) {
  const std::vector<TextRun> runs = page_runs("reportlab_truetype.pdf");
  ASSERT_EQ(texts(runs), (std::vector<std::string>{"Καλημέρα κόσμε", "Ελληνικά and Latin"}));
  EXPECT_EQ(runs[0].font_name, "AAAAAA+DejaVuSans");
}

TEST(TextFixtures, LibreOfficeGreekAndLigatures) {
  const std::vector<TextRun> runs = page_runs("libreoffice_greek.pdf");
  // Each string of a TJ array is a run of its own; together they give the lines.
  std::map<double, std::string> lines;
  std::map<double, std::pair<double, double>> extent;
  for (const TextRun& run : runs) {
    EXPECT_DOUBLE_EQ(run.size, 12);
    lines[run.y] += run.text;
    auto [it, fresh] = extent.try_emplace(run.y, run.x, run.x + run.width);
    if (!fresh) it->second.second = run.x + run.width;
  }
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines.rbegin()->second, "Γειά σου Κόσμε");
  EXPECT_EQ(lines.begin()->second, "office affluent fjord"); // ff and ffl glyphs

  // The lines span what pdftotext finds for their words.
  std::vector<std::pair<double, double>> spans;
  for (const auto& row : expected_rows()) {
    if (row.size() == 5 && row[0] == "line") spans.emplace_back(number(row[3]), number(row[4]));
  }
  ASSERT_EQ(spans.size(), 2u);
  const auto top = extent.rbegin()->second, bottom = extent.begin()->second;
  EXPECT_NEAR(top.first, spans[0].first, 1e-3);
  EXPECT_NEAR(top.second, spans[0].second, 1e-3);
  EXPECT_NEAR(bottom.first, spans[1].first, 1e-3);
  EXPECT_NEAR(bottom.second, spans[1].second, 1e-3);
}

TEST(TextFixtures, CidFontsWithoutToUnicode) {
  const Interpreted done = interpret("reportlab_cid.pdf");
  ASSERT_EQ(done.runs.size(), 2u);
  // UniGB-UCS2-H: the codes are UTF-16 units; the CIDs they would select are not
  // known, so each unit takes the width W gives the same number (here DW 1000).
  ASSERT_EQ(done.runs[0].size(), 1u);
  const TextRun& ucs2 = done.runs[0][0];
  EXPECT_EQ(ucs2.text, "你好世界");
  EXPECT_EQ(ucs2.font_name, "STSong-Light");
  EXPECT_DOUBLE_EQ(ucs2.x, 72);
  EXPECT_DOUBLE_EQ(ucs2.width, 4 * 12.0);

  // GBK-EUC-H: decoded through GBK; 1000 for the two ideographs, 500 for the
  // space and the three letters.
  ASSERT_EQ(done.runs[1].size(), 1u);
  const TextRun& gbk = done.runs[1][0];
  EXPECT_EQ(gbk.text, "你好 GBK");
  EXPECT_DOUBLE_EQ(gbk.width, (2 * 1000 + 4 * 500) / 1000.0 * 12);
  EXPECT_DOUBLE_EQ(gbk.size, 12);
}

TEST(TextFixtures, Type3WidthsUseTheFontMatrix) {
  const std::vector<TextRun> runs = page_runs("gs_type3.pdf");
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].text, "abba");
  EXPECT_DOUBLE_EQ(runs[0].x, 100);
  EXPECT_DOUBLE_EQ(runs[0].y, 500);
  EXPECT_DOUBLE_EQ(runs[0].size, 20);
  // a and b are 50 and 80 units of 0.01 text space.
  EXPECT_NEAR(runs[0].width, (0.5 + 0.8 + 0.8 + 0.5) * 20, 1e-9);
}

TEST(TextFixtures, InvisibleClippedRotatedAndSpacedText) {
  const std::vector<TextRun> runs = page_runs("reportlab_state.pdf");
  ASSERT_EQ(texts(runs), (std::vector<std::string>{"Shown", "BCDEFG", "Rotated", "a b"}));
  EXPECT_EQ(runs[2].angle, 30);
  EXPECT_NEAR(runs[2].size, 10, 1e-5); // the file's cos 30 has six digits

  const TextRun& spaced = runs[3];
  EXPECT_DOUBLE_EQ(spaced.horizontal_scale, 0.5);
  EXPECT_DOUBLE_EQ(spaced.char_spacing, 0.5);
  // a and b are 556 wide, the space 278: ((5.56 + 1) + (2.78 + 1 + 3) + (5.56 + 1)) x 0.5.
  EXPECT_NEAR(spaced.width, (6.56 + 6.78 + 6.56) * 0.5, 1e-9);
}

} // namespace
} // namespace tolvex
