// Precise conversions of PDFs made by reportlab and LibreOffice
// (tests/fixtures/word, remade by make_reportlab.py and make_lo.sh there):
// every frame, picture, shape and table where the page had it, on the model
// and in the package's document part.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/document.h"
#include "docx/package.h"
#include "docx/picture_xml.h"
#include "docx/table_xml.h"
#include "support/pdf_builder.h"
#include "support/zip_reader.h"
#include "word/convert_word.h"

namespace tolvex {
namespace {

constexpr double kA4Height = 841.8898; // reportlab's A4
constexpr double kNear = 1e-3;

WordDocument precise(const std::string& name) {
  Result<Document> document = Document::open(std::string(TOLVEX_FIXTURES_DIR) + "/word/" + name);
  if (!document) throw std::runtime_error(document.error().display());
  Result<WordConversion> conversion = build_word_document(*document, WordOptions{}, {});
  if (!conversion) throw std::runtime_error(conversion.error().display());
  EXPECT_EQ(conversion->document.sections.size(), 1u) << name;
  return std::move(conversion->document);
}

const WordParagraph* paragraph_of(const WordBlock& block) {
  const auto* paragraph = std::get_if<ParagraphBlock>(&block);
  return paragraph ? &paragraph->paragraph : nullptr;
}

std::string text_of(const WordParagraph& paragraph) {
  std::string text;
  for (const WordRun& run : paragraph.runs)
    text += run.is_tab() ? "\t" : std::string(run.text());
  return text;
}

// The framed paragraphs holding text, in block order.
std::vector<const WordParagraph*> text_frames(const WordSection& section) {
  std::vector<const WordParagraph*> frames;
  for (const WordBlock& block : section.blocks)
    if (const WordParagraph* p = paragraph_of(block); p && p->frame && !p->bottom_border)
      frames.push_back(p);
  return frames;
}

std::vector<const WordParagraph*> blank_frames(const WordSection& section) {
  std::vector<const WordParagraph*> frames;
  for (const WordBlock& block : section.blocks)
    if (const WordParagraph* p = paragraph_of(block); p && p->bottom_border) frames.push_back(p);
  return frames;
}

std::vector<const DrawingShape*> shapes(const WordSection& section, bool text_boxes) {
  std::vector<const DrawingShape*> found;
  for (const WordBlock& block : section.blocks)
    if (const WordParagraph* p = paragraph_of(block))
      for (const WordRun& run : p->runs)
        if (const DrawingShape* shape = run.shape();
            shape && shape->text_box.has_value() == text_boxes)
          found.push_back(shape);
  return found;
}

const WordParagraph* frame_with_text(const WordSection& section, std::string_view text) {
  for (const WordParagraph* frame : text_frames(section))
    if (text_of(*frame) == text) return frame;
  return nullptr;
}

// The document part of the package written for the model.
std::string document_xml(const WordDocument& document) {
  test::TempDir dir;
  const std::string path = dir.file("out.docx");
  EXPECT_TRUE(write_docx_package(path, document));
  const Bytes package = read_whole_file(path).value();
  const auto members = test::read_zip(package);
  EXPECT_TRUE(members) << members.error();
  for (const test::ZipMember& member : members.value_or(std::vector<test::ZipMember>{}))
    if (member.name == "word/document.xml") return std::string(as_chars(member.data));
  ADD_FAILURE() << "no document part";
  return {};
}

// Every frame, anchored picture and shape of the model at its place in the
// document part, in block order: frames by their framePr, pictures and shapes
// by their page offsets.
void expect_positions_in_package(const WordDocument& document) {
  std::vector<std::string> expected;
  for (const WordSection& section : document.sections) {
    for (const WordBlock& block : section.blocks) {
      const WordParagraph* p = paragraph_of(block);
      if (!p) continue;
      if (p->frame) {
        expected.push_back("<w:framePr w:w=\"" + std::to_string(twips_clamped(p->frame->width)) +
                           "\" w:h=\"" + std::to_string(twips_clamped(p->frame->height)) +
                           "\" w:hRule=\"exact\" w:wrap=\"none\" w:vAnchor=\"page\" "
                           "w:hAnchor=\"page\" w:x=\"" +
                           std::to_string(twips_signed(p->frame->x)) + "\" w:y=\"" +
                           std::to_string(twips_signed(p->frame->y)) + "\" />");
      }
      for (const WordRun& run : p->runs) {
        double x = 0, y = 0;
        std::string from = "page";
        if (const RunPicture* picture = run.picture()) {
          x = picture->x;
          y = picture->y;
        } else if (const DrawingShape* shape = run.shape()) {
          x = shape->x;
          y = shape->y;
          if (shape->text_box && shape->text_box->relative_to_margin) from = "margin";
        } else {
          continue;
        }
        expected.push_back("<wp:positionH relativeFrom=\"" + from + "\"><wp:posOffset>" +
                           std::to_string(points_to_emu(x)) +
                           "</wp:posOffset></wp:positionH><wp:positionV relativeFrom=\"" + from +
                           "\"><wp:posOffset>" + std::to_string(points_to_emu(y)) +
                           "</wp:posOffset></wp:positionV>");
      }
    }
  }
  const std::string xml = document_xml(document);
  std::size_t at = 0;
  for (const std::string& piece : expected) {
    const std::size_t found = xml.find(piece, at);
    ASSERT_NE(found, std::string::npos) << piece;
    at = found + piece.size();
  }
}

TEST(PreciseFixtures, FormBlanksAfterLabelsAndRulesUnderTextAreNoShapes) {
  const WordDocument document = precise("form.pdf");
  const WordSection& page = document.sections[0];
  EXPECT_TRUE(shapes(page, false).empty());
  const std::vector<const WordParagraph*> blanks = blank_frames(page);
  ASSERT_EQ(blanks.size(), 6u);
  // "Name:" in Helvetica 11 is 32.395 wide; its blank runs from 6 points after
  // it to 450 at y = 698, for text of the label's size: 0.85 × 11 + 2 high.
  const WordParagraph& name = *blanks[0];
  EXPECT_NEAR(name.frame->x, 110.395, kNear);
  EXPECT_NEAR(name.frame->width, 450 - 110.395 + 1, kNear);
  EXPECT_NEAR(name.frame->height, 9.35 + 2, kNear);
  EXPECT_NEAR(name.frame->y, kA4Height - 698 - 9.35, kNear);
  EXPECT_NEAR(*name.line_spacing, 9.35, kNear);
  EXPECT_EQ(name.bottom_border, (ParagraphBorder{"000000", 0.75}));
  EXPECT_TRUE(name.runs.empty());
  EXPECT_NEAR(blanks[5]->frame->x, 395, kNear); // the date

  // The labels and sentences are frames from the top down; the drawn rule under
  // "not refundable" underlines that run and nothing else.
  const std::vector<const WordParagraph*> frames = text_frames(page);
  ASSERT_EQ(frames.size(), 10u);
  for (std::size_t i = 1; i < frames.size(); ++i)
    EXPECT_LE(frames[i - 1]->frame->y, frames[i]->frame->y);
  const WordParagraph* fees = frame_with_text(page, "Fees are not refundable");
  ASSERT_NE(fees, nullptr);
  for (const WordRun& run : fees->runs)
    EXPECT_EQ(run.underline, run.text() == "not refundable") << run.text();
  const WordParagraph* label = frame_with_text(page, "Name:");
  ASSERT_NE(label, nullptr);
  EXPECT_NEAR(label->frame->x, 72, kNear);
  EXPECT_NEAR(label->frame->width, 32.395 + 12, kNear);
  EXPECT_NEAR(label->frame->y, kA4Height - (700 + 0.85 * 11), kNear);
  EXPECT_NEAR(label->frame->height, 11 * 1.1 + 3, kNear);
  EXPECT_NEAR(*label->line_spacing, 1.15 * 11, kNear);
  expect_positions_in_package(document);
}

TEST(PreciseFixtures, RotatedTextBecomesTextBoxes) {
  const WordDocument document = precise("margin_note.pdf");
  const WordSection& page = document.sections[0];
  const std::vector<const DrawingShape*> boxes = shapes(page, true);
  ASSERT_EQ(boxes.size(), 2u);
  // The light stamp at 30 degrees comes first and goes behind the text.
  const DrawingShape& stamp = *boxes[0];
  EXPECT_EQ(stamp.text_box->rotation, -30);
  EXPECT_TRUE(stamp.text_box->behind_text);
  EXPECT_EQ(stamp.text_box->runs.at(0).text(), "DRAFT");
  EXPECT_EQ(stamp.text_box->runs.at(0).color, "DDDDDD");
  EXPECT_NEAR(stamp.height, 72, kNear);
  EXPECT_EQ(paragraph_of(page.blocks.front())->runs.at(0).shape(), &stamp);
  // The note turned a quarter in the margin comes after the text frames,
  // centred on the box of its line: x 41.5 .. 52.5, y from 420 up along the
  // text.
  const DrawingShape& note = *boxes[1];
  EXPECT_EQ(note.text_box->rotation, -90);
  EXPECT_FALSE(note.text_box->behind_text);
  EXPECT_EQ(note.text_box->runs.at(0).text(), "Approved by the board");
  EXPECT_EQ(note.text_box->runs.at(0).font, "Arial");
  EXPECT_TRUE(note.text_box->runs.at(0).italic);
  EXPECT_NEAR(note.height, 12, kNear);
  const double extent = note.width - 3;
  EXPECT_NEAR(extent, 101.17, 0.01);
  EXPECT_NEAR(note.x + note.width / 2, 47, kNear);
  EXPECT_NEAR(note.y + note.height / 2, kA4Height - (420 + extent / 2), 0.01);
  EXPECT_EQ(paragraph_of(page.blocks.back())->runs.at(0).shape(), &note);
  EXPECT_EQ(text_frames(page).size(), 5u);
  expect_positions_in_package(document);
}

TEST(PreciseFixtures, ChartPathsBecomeShapesInPaintOrder) {
  const WordDocument document = precise("chart.pdf");
  const WordSection& page = document.sections[0];
  // All drawing lies between no pictures: one paragraph, first on the page.
  const WordParagraph& drawing = *paragraph_of(page.blocks.front());
  EXPECT_FALSE(drawing.frame);
  const std::vector<const DrawingShape*> drawn = shapes(page, false);
  ASSERT_EQ(drawn.size(), 25u); // 6 grid lines and 6 ticks, the axes, 8 bars, 4 wedges
  ASSERT_EQ(drawing.runs.size(), 25u);
  for (std::size_t i = 0; i < 12; ++i)
    EXPECT_EQ(drawn[i]->stroke_color, i % 2 == 0 ? "BBBBBB" : "000000") << i;
  EXPECT_EQ(drawn[12]->path_sizes, (std::vector<std::uint64_t>{1, 1})); // both axes, merged
  // The first bar: filled, 24 wide and 104 high at (120, 520), grown by 0.5.
  const DrawingShape& bar = *drawn[13];
  EXPECT_TRUE(bar.filled);
  EXPECT_FALSE(bar.stroked);
  EXPECT_EQ(bar.fill_color, "4472C4");
  EXPECT_NEAR(bar.x, 119.5, kNear);
  EXPECT_NEAR(bar.y, kA4Height - 624.5, kNear);
  EXPECT_NEAR(bar.width, 25, kNear);
  EXPECT_NEAR(bar.height, 105, kNear);
  EXPECT_EQ(drawn[14]->fill_color, "ED7D31");
  EXPECT_EQ(drawn[21]->fill_color, "5B9BD5"); // the wedges come last
  EXPECT_EQ(drawn[24]->fill_color, "70AD47");
  EXPECT_TRUE(blank_frames(page).empty());
  expect_positions_in_package(document);
}

struct CellShape {
  std::uint64_t row, col, row_span, col_span;
  std::string text;
  friend bool operator==(const CellShape&, const CellShape&) = default;
};

std::vector<CellShape> cells_of(const WordTable& table) {
  std::vector<CellShape> cells;
  for (const WordTableCell& cell : table.cells)
    cells.push_back({cell.row, cell.col, std::max<std::uint64_t>(cell.row_span, 1),
                     std::max<std::uint64_t>(cell.col_span, 1), cell.text});
  std::stable_sort(cells.begin(), cells.end(), [](const CellShape& a, const CellShape& b) {
    return a.row != b.row ? a.row < b.row : a.col < b.col;
  });
  return cells;
}

TEST(PreciseFixtures, BorderedTablesWithMergedCellsFloatAtTheirBox) {
  // reportlab: a 4 × 3 grid at x 137.6 whose top lies at 711.9; LibreOffice: a
  // 5 × 4 timetable.
  const WordDocument ours = precise("merged_table.pdf");
  const WordSection& page = ours.sections[0];
  ASSERT_TRUE(std::holds_alternative<TableBlock>(page.blocks.back()));
  const WordTable& table = std::get<TableBlock>(page.blocks.back()).table;
  EXPECT_TRUE(table.floating);
  EXPECT_NEAR(table.x, 137.638, kNear);
  EXPECT_NEAR(table.y, kA4Height - 711.8898, kNear);
  EXPECT_EQ(table.rows, 4u);
  EXPECT_EQ(table.columns, 3u);
  ASSERT_TRUE(table.rules);
  EXPECT_EQ(table.rules->row_rules, (std::vector<bool>{true, false, true, true, true}));
  EXPECT_EQ(cells_of(table), (std::vector<CellShape>{{0, 0, 2, 1, "Region"},
                                                     {0, 1, 1, 2, "Sales"},
                                                     {1, 1, 1, 1, "2022"},
                                                     {1, 2, 1, 1, "2023"},
                                                     {2, 0, 1, 1, "North"},
                                                     {2, 1, 1, 1, "120"},
                                                     {2, 2, 1, 1, "135"},
                                                     {3, 0, 1, 1, "South"},
                                                     {3, 1, 1, 1, "98"},
                                                     {3, 2, 1, 1, "110"}}));
  // Cell text stays in the table, and the rules the table draws are no shapes:
  // only the two rules drawn across part of a grid line remain.
  EXPECT_EQ(frame_with_text(page, "Region"), nullptr);
  EXPECT_EQ(text_frames(page).size(), 2u);
  const std::vector<const DrawingShape*> drawn = shapes(page, false);
  ASSERT_EQ(drawn.size(), 1u);
  EXPECT_EQ(drawn[0]->path_sizes.size(), 2u);

  const WordDocument theirs = precise("table.pdf");
  const WordTable& timetable = std::get<TableBlock>(theirs.sections[0].blocks.back()).table;
  EXPECT_EQ(timetable.rows, 5u);
  EXPECT_EQ(timetable.columns, 4u);
  const std::vector<CellShape> cells = cells_of(timetable);
  ASSERT_EQ(cells.size(), 17u);
  EXPECT_EQ(cells[0], (CellShape{0, 0, 2, 1, "Course"}));
  EXPECT_EQ(cells[1], (CellShape{0, 1, 1, 2, "Monday"}));
  EXPECT_EQ(cells[11], (CellShape{3, 1, 1, 2, "Laboratory"}));
  expect_positions_in_package(ours);
  expect_positions_in_package(theirs);
}

TEST(PreciseFixtures, PicturesAreAnchoredOnTheirBoxes) {
  for (const char* name : {"picture.pdf", "photo.pdf"}) {
    const WordDocument document = precise(name);
    const WordSection& page = document.sections[0];
    const RunPicture* picture = nullptr;
    for (const WordBlock& block : page.blocks)
      if (const WordParagraph* p = paragraph_of(block))
        for (const WordRun& run : p->runs)
          if (run.picture()) picture = run.picture();
    ASSERT_NE(picture, nullptr) << name;
    EXPECT_TRUE(picture->anchored);
    EXPECT_EQ(picture->rotation, 0);
    if (std::string_view(name) == "picture.pdf") {
      EXPECT_NEAR(picture->x, 100, kNear);
      EXPECT_NEAR(picture->y, kA4Height - 660, kNear);
      EXPECT_NEAR(picture->width, 240, kNear);
      EXPECT_NEAR(picture->height, 160, kNear);
      EXPECT_FALSE(picture->is_jpeg);
    } else {
      // LibreOffice shows the 200 × 120 pixel picture at 150 × 90 points.
      EXPECT_NEAR(picture->width, 150, 0.2);
      EXPECT_NEAR(picture->height, 90, 0.2);
    }
    expect_positions_in_package(document);
  }
}

TEST(PreciseFixtures, LettersAndReportsFrameEveryLineFromTheTopDown) {
  const WordDocument letter = precise("letter.pdf");
  const std::vector<const WordParagraph*> lines = text_frames(letter.sections[0]);
  ASSERT_EQ(lines.size(), 17u);
  EXPECT_EQ(text_of(*lines.front()), "Northwind Supplies");
  EXPECT_EQ(text_of(*lines[3]), "3 March 2024");
  EXPECT_GT(lines[3]->frame->x, 450); // set to the right as on the page
  EXPECT_EQ(text_of(*lines.back()), "Sales Manager");
  for (std::size_t i = 1; i < lines.size(); ++i)
    EXPECT_LT(lines[i - 1]->frame->y, lines[i]->frame->y);
  EXPECT_EQ(lines.front()->runs.front().font, "LiberationSerif");

  const WordDocument report = precise("report.pdf");
  const WordParagraph* heading = frame_with_text(report.sections[0], "Annual Report 2023");
  ASSERT_NE(heading, nullptr);
  const WordRun& run = heading->runs.front();
  EXPECT_TRUE(run.bold);
  EXPECT_EQ(run.font, "LiberationSerif");
  EXPECT_NEAR(*heading->line_spacing, 1.15 * run.size, kNear);
  // A bullet and its item stand apart on the page and get a frame each.
  EXPECT_NE(frame_with_text(report.sections[0], "•"), nullptr);
  expect_positions_in_package(letter);
  expect_positions_in_package(report);
}

} // namespace
} // namespace tolvex
