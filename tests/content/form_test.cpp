#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "content/interpreter.h"
#include "content/page.h"
#include "core/document.h"
#include "core/file.h"
#include "support/pdf_builder.h"

namespace tolvex {
namespace {

using test::PdfBuilder;

// A file holding the given objects (numbers from 10 up) besides a one-page
// skeleton, opened from memory.
struct FormFile {
  PdfFile file;

  // `streams`: number -> (dictionary entries, content); `objects`: number -> body.
  FormFile(const std::map<std::uint32_t, std::pair<std::string, std::string>>& streams,
           const std::map<std::uint32_t, std::string>& objects = {}) {
    PdfBuilder pdf;
    pdf.one_page("");
    for (const auto& [number, stream] : streams) {
      pdf.stream(number, stream.first, stream.second);
    }
    for (const auto& [number, body] : objects)
      pdf.object(number, body);
    pdf.finish("/Root 1 0 R");
    Result<PdfFile> opened = PdfFile::from_bytes("forms.pdf", pdf.bytes());
    if (!opened) throw std::logic_error(opened.error().display());
    file = std::move(*opened);
  }

  // Runs page content whose XObject resources name Fm1 = 10 0 R, Fm2 = 11 0 R
  // and so on.
  ContentInterpreter run(std::string_view content) const {
    Dictionary xobjects;
    for (std::uint32_t n = 10; n < 20; ++n) {
      xobjects.set("Fm" + std::to_string(n - 9), Object::reference(n, 0));
    }
    ContentInterpreter in(&file, Dictionary{{"XObject", Object(xobjects)}});
    run_content(in, as_bytes(content), 0);
    return in;
  }
};

constexpr const char* kForm = "/Type /XObject /Subtype /Form /BBox [0 0 10 10]";

std::string form(std::string_view extra = "") {
  return std::string(kForm) + " " + std::string(extra);
}

TEST(ContentForms, RunWithTheirMatrixAndRestoreTheState) {
  FormFile f({{10, {form("/Matrix [2 0 0 2 10 10]"), "5 w 1 0 0 rg 0 0 m 1 1 l S"}}});
  ContentInterpreter in = f.run("1 0 0 1 100 0 cm /Fm1 Do 0 0 m 1 1 l S");
  ASSERT_EQ(in.output.paths.size(), 2u);
  // Form space: matrix, then the invoking ctm.
  EXPECT_EQ(in.output.paths[0].subpaths.at(0).segments.at(0).x, 110);
  EXPECT_EQ(in.output.paths[0].subpaths.at(0).segments.at(1).x, 112);
  EXPECT_EQ(in.output.paths[0].line_width, 10);
  // Everything the form set is undone, its missing q notwithstanding.
  EXPECT_EQ(in.output.paths[1].line_width, 1);
  EXPECT_EQ(in.output.paths[1].stroke_color, (Rgb{0, 0, 0}));
  EXPECT_EQ(in.state.ctm, (Matrix{1, 0, 0, 1, 100, 0}));
}

TEST(ContentForms, MatrixAndResourcesFallBack) {
  FormFile f({{10, {form("/Matrix [2 0 0 2 10]"), "0 0 m 3 3 l S /Fm2 Do"}},
              {11, {form("/Matrix [1 0 0 1 20 0] /Resources << >>"), "0 0 m 1 1 l S /Fm1 Do"}},
              {12, {form("/Matrix [1 0 0 1 0 13 0 R]"), "0 0 m 1 1 l S"}}},
             {{13, "7"}});
  // Fm1 has a short Matrix (identity) and no Resources, so it finds Fm2 in the
  // page's; Fm2's own empty Resources do not know Fm1.
  ContentInterpreter in = f.run("/Fm1 Do /Fm3 Do");
  ASSERT_EQ(in.output.paths.size(), 3u);
  EXPECT_EQ(in.output.paths[0].subpaths.at(0).segments.at(1).x, 3);
  EXPECT_EQ(in.output.paths[1].subpaths.at(0).segments.at(0).x, 20);
  // A reference inside the matrix is resolved.
  EXPECT_EQ(in.output.paths[2].subpaths.at(0).segments.at(0).y, 7);
}

TEST(ContentForms, AFormAlreadyRunningIsNotEnteredAgain) {
  // Fm1 draws itself; Fm2 and Fm3 draw each other. Each runs once per Do of
  // the page, and a form drawn side by side runs each time.
  FormFile f(
      {{10,
        {form("/Resources << /XObject << /Fm1 10 0 R >> >>"),
         "1 0 0 1 1 0 cm 0 0 m 1 1 l S /Fm1 Do"}},
       {11, {form("/Resources << /XObject << /Fm3 12 0 R >> >>"), "0 0 m 2 2 l S /Fm3 Do"}},
       {12, {form("/Resources << /XObject << /Fm2 11 0 R >> >>"), "0 0 m 3 3 l S /Fm2 Do"}}});
  ContentInterpreter in = f.run("/Fm1 Do");
  ASSERT_EQ(in.output.paths.size(), 1u);
  EXPECT_EQ(in.output.paths.back().subpaths.at(0).segments.at(0).x, 1);
  EXPECT_EQ(in.state, GraphicsState{});
  EXPECT_TRUE(in.nested_chain.empty());

  ContentInterpreter pair = f.run("/Fm2 Do /Fm3 Do /Fm2 Do");
  std::vector<double> ends;
  for (const PaintedPath& path : pair.output.paths)
    ends.push_back(path.subpaths.at(0).segments.at(1).x);
  EXPECT_EQ(ends, (std::vector<double>{2, 3, 3, 2, 2, 3}));
}

TEST(ContentForms, RealFormsDrawingEachOtherShowTheirTextOnce) {
  // tests/fixtures/content/make_form_cycle.sh: Outer draws Inner, and Inner
  // (drawn alone beside it) draws Outer at half size.
  Result<Document> document =
      Document::open(std::string(TOLVEX_FIXTURES_DIR) + "/content/form-cycle.pdf");
  ASSERT_TRUE(document) << document.error().display();
  const PageContent page = interpret_page(document->pages.at(0), document->file);
  std::vector<std::pair<std::string, double>> runs;
  for (const TextRun& run : page.runs)
    runs.emplace_back(run.text, run.size);
  EXPECT_EQ(
      runs,
      (std::vector<std::pair<std::string, double>>{
          {"outer words", 12}, {"inner words", 12}, {"inner words", 12}, {"outer words", 6}}));
}

TEST(ContentForms, FormsDrawingOthersManyTimesOverFinish) {
  // Ten forms, each drawing the next forty times: 40^9 runs without a bound on
  // the work of nested content.
  std::map<std::uint32_t, std::pair<std::string, std::string>> streams;
  for (std::uint32_t n = 10; n < 20; ++n) {
    std::string fan;
    for (int i = 0; n < 19 && i < 40; ++i)
      fan += "/Next Do ";
    streams[n] = {form("/Resources << /XObject << /Next " + std::to_string(n + 1) + " 0 R >> >>"),
                  "0 0 m 1 1 l S " + fan};
  }
  FormFile f(streams);
  ContentInterpreter in = f.run("/Fm1 Do");
  EXPECT_GT(in.output.paths.size(), 1000u);
  EXPECT_LE(in.output.paths.size(), 100'000u);
  EXPECT_EQ(in.nested_runs_left, 0u);
}

TEST(ContentForms, CannotPopTheStatesOfTheirCaller) {
  FormFile f({{10, {form(), "Q Q 0 0 m 1 1 l S q q 9 w"}}});
  ContentInterpreter in = f.run("5 w q 7 w /Fm1 Do 0 0 m 1 1 l S Q");
  ASSERT_EQ(in.output.paths.size(), 2u);
  EXPECT_EQ(in.output.paths[0].line_width, 7); // the form's Qs were ignored
  EXPECT_EQ(in.output.paths[1].line_width, 7);
  EXPECT_EQ(in.state.line_width, 5);   // the page's own Q still pops its own q
  EXPECT_TRUE(in.state_stack.empty()); // the form's q's went with it
}

TEST(ContentForms, ShareThePathAndTheTextMatrices) {
  FormFile f({{10, {form(), "5 5 l 3 3 Td"}}});
  ContentInterpreter in = f.run("BT 10 10 Td 0 0 m /Fm1 Do 9 9 l S");
  ASSERT_EQ(in.output.paths.size(), 1u);
  EXPECT_EQ(in.output.paths[0].subpaths.at(0).segments.size(), 3u);
  EXPECT_EQ(in.text_matrix, (Matrix{1, 0, 0, 1, 13, 13}));
}

TEST(ContentForms, UnusableXObjectsAreIgnored) {
  FormFile f({{10, {"/Subtype /PS", "0 0 m 1 1 l S"}},
              {11, {"", "0 0 m 1 1 l S"}},
              {12, {form("/Filter /FlateDecode"), "not deflate data"}}},
             {{13, "<< /Subtype /Form >>"}});
  ContentInterpreter in = f.run("/Fm1 Do /Fm2 Do /Fm3 Do /Fm4 Do /Fm9 Do /Nope Do 3 w");
  EXPECT_TRUE(in.output.paths.empty());
  EXPECT_EQ(in.state.line_width, 3);
  // Without a file nothing can be looked up.
  ContentInterpreter bare;
  run_content(bare, as_bytes("/Fm1 Do 3 w"), 0);
  EXPECT_EQ(bare.state.line_width, 3);
}

} // namespace
} // namespace tolvex
