// Content built to exhaust the interpreter: each must finish within the caps and
// budgets of content/limits.h, and what follows the damage must still run where
// the damage allows.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "content/interpreter.h"
#include "core/file.h"
#include "run_text.h"
#include "support/open_pdf.h"
#include "support/pdf_builder.h"

namespace tolvex {
namespace {

using test::repeat;
using test::run;

TEST(HostileContent, MegabytesOfSavesAndRestores) {
  ContentInterpreter saves = run(repeat("q ", 2'000'000) + "3 w");
  EXPECT_EQ(saves.state_stack.size(), kMaxSavedStates);
  EXPECT_EQ(saves.state.line_width, 3);

  ContentInterpreter restores = run("2 w " + repeat("Q ", 2'000'000) + "0 0 m 1 1 l S");
  EXPECT_EQ(restores.state.line_width, 2);
  EXPECT_EQ(restores.output.paths.size(), 1u);
}

TEST(HostileContent, DeeplyNestedArraysAndDictionaries) {
  EXPECT_EQ(run(repeat("[", 100'000) + repeat("]", 100'000) + " 4 w").state.line_width, 4);
  EXPECT_EQ(run(repeat("<<", 100'000) + repeat(">>", 100'000) + " 4 w").state.line_width, 4);
  EXPECT_EQ(run("BI /D " + repeat("[<<", 100'000) + " ID x EI 4 w").state.line_width, 1);
  // Unclosed nests swallow the rest.
  EXPECT_EQ(run(repeat("[", 100'000) + " 4 w").state.line_width, 1);
}

TEST(HostileContent, FloodsOfOperandsKeepTheLastOnes) {
  EXPECT_EQ(run(repeat("1 ", 1'500'000) + "7 w").state.line_width, 7);
  ContentInterpreter arrays = run(repeat("[1 2 3 4 5 6 7] ", 200'000) + "9 w");
  EXPECT_EQ(arrays.state.line_width, 9);
  ContentInterpreter wide = run("[" + repeat("0 ", 1'500'000) + "] 8 w");
  EXPECT_EQ(wide.state.line_width, 8);
}

TEST(HostileContent, HugePathsAreCapped) {
  ContentInterpreter in = run("0 0 m " + repeat("1 1 l ", 1'200'000) + "S");
  ASSERT_EQ(in.output.paths.size(), 1u);
  EXPECT_LT(in.output.paths[0].subpaths.at(0).segments.size(), 1'200'001u);
}

TEST(HostileContent, PagesOfTinyPathsAreCapped) {
  ContentInterpreter in = run(repeat("0 0 m s ", 500'000));
  EXPECT_GT(in.output.paths.size(), 100'000u);
  EXPECT_LT(in.output.paths.size(), 500'000u);
  EXPECT_EQ(in.output.paths.back().seq, in.output.paths.size()); // refused paths take no number
}

// What every interpretation keeps to, whatever its content: the save stack and
// the current path within their caps, every painted path paid for from the
// page's paint budget (4 units, 1 more per subpath and per segment) and numbered
// in paint order, run texts within their cap, and the nested-content budgets
// never overdrawn.
void expect_within_budgets(const ContentInterpreter& in) {
  EXPECT_LE(in.state_stack.size(), kMaxSavedStates);
  EXPECT_LE(in.stack_floor, in.state_stack.size());
  std::size_t current_segments = 0;
  for (const Subpath& subpath : in.path)
    current_segments += subpath.segments.size();
  EXPECT_LE(current_segments, kMaxPathSegments);

  std::uint64_t units = 0;
  std::uint64_t last_seq = 0;
  for (const PaintedPath& path : in.output.paths) {
    units += 4;
    for (const Subpath& subpath : path.subpaths)
      units += subpath.segments.size() + 1;
    EXPECT_GT(path.seq, last_seq);
    last_seq = path.seq;
  }
  for (const PlacedImage& image : in.output.images)
    last_seq = std::max(last_seq, image.seq);
  EXPECT_EQ(units + in.paint_units_left, kPaintUnitsPerPage);
  EXPECT_EQ(last_seq, in.output.paint_seq);
  for (const TextRun& run : in.output.runs)
    EXPECT_LE(run.text.size(), kMaxRunTextBytes);
  EXPECT_LE(in.nested_runs_left, kNestedRunsPerPage);
  EXPECT_LE(in.nested_bytes_left, kNestedBytesPerPage);
}

// A page whose resources give the random content a font to show text in and a
// form that paints and invokes itself, so that text, forms and their budgets
// are reached too.
struct RandomPage {
  PdfFile file;
  Dictionary resources;

  RandomPage() {
    test::PdfBuilder pdf;
    pdf.one_page("", "/Resources << /Font << /F1 << /Type /Font /Subtype /Type1 "
                     "/BaseFont /Helvetica >> >> /XObject << /X1 10 0 R >> >>");
    pdf.stream(10,
               "/Type /XObject /Subtype /Form /BBox [0 0 10 10] "
               "/Resources << /XObject << /X1 10 0 R >> >>",
               "0 0 5 5 re f /X1 Do");
    pdf.finish("/Root 1 0 R");
    file = test::open_ok(pdf, "random.pdf");
    const Object page = load_object(file, 3);
    resources = dict_get_dict(file, *page.as_dict(), "Resources").value_or(Dictionary());
  }
};

TEST(HostileContent, RandomBytesAndRandomTokensStayWithinTheBudgets) {
  const RandomPage page;
  std::mt19937 random(12345);
  auto interpret = [&](const std::string& content, bool with_file) {
    ContentInterpreter in =
        with_file ? ContentInterpreter(&page.file, page.resources) : ContentInterpreter();
    EXPECT_NO_THROW(run_content(in, as_bytes(content), 0));
    expect_within_budgets(in);
    return in;
  };

  std::string bytes(1 << 20, '\0');
  for (char& c : bytes)
    c = static_cast<char>(random() & 0xFF);
  interpret(bytes, false);
  interpret(bytes, true);

  // Operators, operands and syntax mixed at random: lone brackets, string and
  // inline-image openers swallow much of what follows, so they come in one
  // round of their own, and the other rounds take only whole operands.
  const std::vector<std::string> operators = {"q",
                                              "Q",
                                              "cm",
                                              "re",
                                              "m",
                                              "l",
                                              "c",
                                              "v",
                                              "y",
                                              "h",
                                              "W",
                                              "W*",
                                              "n",
                                              "f",
                                              "S",
                                              "s",
                                              "B*",
                                              "b",
                                              "Tj",
                                              "TJ",
                                              "d",
                                              "w",
                                              "Td",
                                              "TD",
                                              "'",
                                              "\"",
                                              "BT",
                                              "ET",
                                              "Tm",
                                              "rg",
                                              "k",
                                              "g",
                                              "cs",
                                              "sc",
                                              "Tf",
                                              "Do",
                                              "Tr",
                                              "Tz",
                                              "TL",
                                              "T*",
                                              "Tc",
                                              "gs",
                                              "BT /F1 12 Tf (text) Tj",
                                              "0 0 10 10 re f",
                                              "/X1 Do"};
  const std::vector<std::string> operands = {"1",          "-2.5",
                                             "0",          "12",
                                             "1e30",       "-1e30",
                                             "0.001",      "/F1",
                                             "/X1",        "/N",
                                             "(abc)",      "<41>",
                                             "[1 2]",      "[(a) -50 (b)]",
                                             "<< /A 1 >>", "BI /W 1 /H 1 /BPC 8 /CS /G ID x EI",
                                             "(a(b)c)"};
  const std::vector<std::string> syntax = {"[",  "]",  "<<", ">>", "(", ")", "<", ">",
                                           "BI", "ID", "EI", "{",  "}", "%", "\\"};
  auto random_content = [&](bool with_syntax) {
    std::string content;
    for (int i = 0; i < 200'000; ++i) {
      const auto pick = static_cast<std::uint32_t>(random() % 100);
      const std::vector<std::string>& from = with_syntax && pick < 20 ? syntax
                                             : pick < 65              ? operands
                                                                      : operators;
      content += from[random() % from.size()];
      content += ' ';
    }
    return content;
  };
  std::uint64_t runs = 0, paths = 0, nested = 0;
  for (int round = 0; round < 4; ++round) {
    const std::string content = random_content(round == 0);
    interpret(content, false);
    const ContentInterpreter in = interpret(content, true);
    if (round == 0) continue;
    runs += in.output.runs.size();
    paths += in.output.paths.size();
    nested += kNestedRunsPerPage - in.nested_runs_left;
  }
  // The whole operands do show text, paint paths and run the form, so the
  // budgets above were met with.
  EXPECT_GT(runs, 0u);
  EXPECT_GT(paths, 0u);
  EXPECT_GT(nested, 0u);
}

} // namespace
} // namespace tolvex
