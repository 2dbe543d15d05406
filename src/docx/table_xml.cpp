/*
 * Writes a table in stages: properties and column grid, then an in-memory grid recording which
 * cell covers each position, then the rows, walked from left to right through that grid. A cell
 * spanning several rows is visited once in each of them; the first visit writes its content, the
 * later ones a merge continuation. Spans of 0 count as 1 throughout, and sums of positions
 * saturate instead of wrapping. Pictures are found by the cell's address, so the cells must not be
 * copied or moved between building the picture map and writing the table.
 */
#include "docx/table_xml.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string_view>

#include "base/numeric.h"
#include "docx/picture_xml.h"
#include "docx/run_xml.h"
#include "ooxml/xml.h"

namespace tolvex {

namespace {

// The occupancy grid is held whole, so its size is bounded: rows (and, failing
// that, columns) past this many grid positions are not written. A table the
// conversion builds stays far below it.
constexpr std::uint64_t kMaxGridEntries = std::uint64_t{1} << 18;
// No cell can have this index, so it marks a position that nothing covers.
constexpr std::size_t kNoCell = std::numeric_limits<std::size_t>::max();

std::uint64_t at_least_one(std::uint64_t value) { return value == 0 ? 1 : value; }

// a + b without wrapping around.
std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
  return b > std::numeric_limits<std::uint64_t>::max() - a
             ? std::numeric_limits<std::uint64_t>::max()
             : a + b;
}

// A rule flag; lines beyond the list are not drawn.
bool rule_at(const std::vector<bool>& rules, std::uint64_t index) {
  // Line i runs before row or column i, so n columns have n + 1 lines, numbered 0 to n.
  return index < rules.size() && rules[static_cast<std::size_t>(index)];
}

std::string_view alignment_value(ParagraphAlignment alignment, bool rtl) {
  switch (alignment) {
  case ParagraphAlignment::Left: break;
  case ParagraphAlignment::Center: return "center";
  // In a right-to-left paragraph Word takes "left" as the leading edge, which is the right-hand
  // side.
  case ParagraphAlignment::Right: return rtl ? "left" : "right";
  case ParagraphAlignment::Justify: return "both";
  case ParagraphAlignment::Distribute: return "distribute";
  }
  return "left";
}

void write_jc(std::string& out, ParagraphAlignment alignment, bool rtl) {
  if (alignment == ParagraphAlignment::Left) return;
  out += "<w:jc";
  xml_write_attribute(out, "w:val", alignment_value(alignment, rtl)) += " />";
}

void write_dxa_width(std::string& out, std::string_view element, double points) {
  out += '<';
  out += element;
  xml_write_integer_attribute(out, "w:w", twips_clamped(points));
  xml_write_attribute(out, "w:type", "dxa") += " />";
}

void write_table_border(std::string& out, std::string_view side, bool drawn) {
  out += '<';
  out += side;
  xml_write_attribute(out, "w:val", drawn ? "single" : "nil");
  // Border sizes count eighths of a point, so 4 is half a point.
  xml_write_attribute(out, "w:sz", drawn ? "4" : "0");
  xml_write_attribute(out, "w:space", "0");
  xml_write_attribute(out, "w:color", "000000") += " />";
}

void write_cell_border(std::string& out, std::string_view side, bool drawn) {
  out += '<';
  out += side;
  if (drawn) {
    xml_write_attribute(out, "w:val", "single");
    xml_write_attribute(out, "w:sz", "4");
    xml_write_attribute(out, "w:space", "0");
    xml_write_attribute(out, "w:color", "000000");
  } else {
    xml_write_attribute(out, "w:val", "nil");
    xml_write_attribute(out, "w:sz", "0");
  }
  out += " />";
}

// The children follow the schema's order, from the floating position to the cell margins; keep to
// it when adding one.
void write_table_properties(std::string& out, const WordTable& table, double total_width) {
  out += "<w:tblPr>";
  if (table.floating) {
    // Both anchors are the page, so x and y count from its top left corner.
    out += "<w:tblpPr";
    xml_write_attribute(out, "w:leftFromText", "0");
    xml_write_attribute(out, "w:rightFromText", "0");
    xml_write_attribute(out, "w:topFromText", "0");
    xml_write_attribute(out, "w:bottomFromText", "0");
    xml_write_attribute(out, "w:vertAnchor", "page");
    xml_write_attribute(out, "w:horzAnchor", "page");
    xml_write_integer_attribute(out, "w:tblpX", twips_clamped(table.x));
    xml_write_integer_attribute(out, "w:tblpY", twips_clamped(table.y)) += " />";
    out += "<w:tblOverlap w:val=\"never\" />";
  }
  write_dxa_width(out, "w:tblW", total_width);
  // A table has no right-to-left swap of its alignment.
  write_jc(out, table.alignment, /*rtl=*/false);
  if (!(table.indent == 0)) write_dxa_width(out, "w:tblInd", table.indent);

  // With rule flags the cells draw exactly the flagged lines themselves.
  const bool grid = !table.rules.has_value();
  out += "<w:tblBorders>";
  for (std::string_view side :
       {"w:top", "w:left", "w:bottom", "w:right", "w:insideH", "w:insideV"}) {
    write_table_border(out, side, grid);
  }
  out += "</w:tblBorders>";
  out += "<w:tblLayout w:type=\"fixed\" />";
  // Word's default side margins would shift the text, so they are set to 0; a cell's own insets
  // become paragraph indents instead.
  out += "<w:tblCellMar>";
  for (std::string_view side : {"w:top", "w:left", "w:bottom", "w:right"}) {
    out += '<';
    out += side;
    out += " w:w=\"0\" w:type=\"dxa\" />";
  }
  out += "</w:tblCellMar>";
  out += "</w:tblPr>";
}

// The mark size of an empty cell paragraph and the size of plain cell text, in
// half-points.
std::int64_t plain_text_half_points(const WordTable& table) {
  // The size is held to 1 to 72 points, so the result lies between 2 and 144; 10.5 gives 21.
  return std::max<std::int64_t>(
      2, round_ties_even_to<std::int64_t>(clamp_or_low(table.font_size, 1, 72) * 2));
}

void write_size_elements(std::string& out, std::int64_t half_points) {
  out += "<w:sz";
  xml_write_integer_attribute(out, "w:val", half_points) += " />";
  out += "<w:szCs";
  xml_write_integer_attribute(out, "w:val", half_points) += " />";
}

void write_line_break_run(std::string& out) { out += "<w:r><w:br /></w:r>"; }

// The text should hold no line feed; the caller splits at each one and writes a break run in its
// place.
void write_plain_text_run(std::string& out, std::string_view text, std::int64_t half_points) {
  out += "<w:r><w:rPr><w:rFonts";
  xml_write_attribute(out, "w:ascii", "Calibri");
  xml_write_attribute(out, "w:hAnsi", "Calibri");
  xml_write_attribute(out, "w:eastAsia", "宋体");
  xml_write_attribute(out, "w:cs", "Arial") += " />";
  write_size_elements(out, half_points);
  out += "</w:rPr><w:t";
  xml_write_attribute(out, "xml:space", "preserve") += '>';
  xml_write_escaped_text(out, text);
  out += "</w:t></w:r>";
}

// The picture floats behind the text, centred in the cell's column and paragraph.
void write_anchored_cell_picture(std::string& out, const WordCellImage& picture,
                                 const RunPicture& run, const MediaItem& item) {
  const std::int64_t cx = points_to_emu(picture.width);
  const std::int64_t cy = points_to_emu(picture.height);
  out += "<w:r><w:drawing><wp:anchor";
  xml_write_attribute(out, "distT", "0");
  xml_write_attribute(out, "distB", "0");
  xml_write_attribute(out, "distL", "0");
  xml_write_attribute(out, "distR", "0");
  xml_write_attribute(out, "simplePos", "0");
  xml_write_attribute(out, "relativeHeight", "0");
  xml_write_attribute(out, "behindDoc", "1");
  xml_write_attribute(out, "locked", "0");
  // Laid out in the cell, so the column and paragraph named in the two positions below are the
  // cell's own.
  xml_write_attribute(out, "layoutInCell", "1");
  xml_write_attribute(out, "allowOverlap", "1") += '>';
  out += "<wp:simplePos x=\"0\" y=\"0\" />";
  out += "<wp:positionH relativeFrom=\"column\"><wp:align>center</wp:align></wp:positionH>";
  out += "<wp:positionV relativeFrom=\"paragraph\"><wp:align>center</wp:align></wp:positionV>";
  write_extent(out, cx, cy);
  out += "<wp:effectExtent l=\"0\" t=\"0\" r=\"0\" b=\"0\" /><wp:wrapNone />";
  write_doc_properties(out, item);
  write_picture_graphic(out, run, item, cx, cy);
  out += "</wp:anchor></w:drawing></w:r>";
}

} // namespace

// 1.5 points gives 30; the tie at 0.125 points, 2.5 twentieths, goes to the even 2.
std::int64_t twips_signed(double points) { return round_ties_even_to<std::int64_t>(points * 20); }

std::int64_t twips_clamped(double points) {
  return std::max<std::int64_t>(0, twips_signed(points));
}

// Called once for each row a cell spans. For a cell at row 2 with a row span of 3, row 2 writes
// the content and the merge "restart", while rows 3 and 4 write a continuation with an empty
// paragraph.
void write_table_cell(std::string& out, const WordTable& table, std::uint64_t row,
                      std::uint64_t column, const WordTableCell* cell,
                      const CellPictureMap& cell_pictures, const std::vector<MediaItem>& media) {
  const std::uint64_t r0 = cell ? cell->row : row;
  const std::uint64_t c0 = cell ? cell->col : column;
  const std::uint64_t rs = cell ? at_least_one(cell->row_span) : 1;
  const std::uint64_t cs = cell ? at_least_one(cell->col_span) : 1;
  const bool first_row = row <= r0;
  const bool starting = cell != nullptr && first_row;

  const std::vector<double>& widths = table.column_widths;
  // One inch, kept when the cell starts past the listed column widths.
  double width = 72;
  if (c0 < widths.size()) {
    const auto begin = static_cast<std::size_t>(c0);
    const std::size_t end =
        static_cast<std::size_t>(std::min<std::uint64_t>(widths.size(), saturating_add(c0, cs)));
    // Adds up the spanned columns that have a listed width: with widths {50, 60}, a cell at column
    // 1 spanning 3 gets 60.
    width = 0;
    for (std::size_t i = begin; i < end; ++i)
      width += widths[i];
    // A zero, negative or NaN sum falls back to the first column's own width; the negated test is
    // what catches NaN.
    if (!(width > 0)) width = widths[begin];
  }

  out += "<w:tc><w:tcPr>";
  write_dxa_width(out, "w:tcW", width);
  if (cs > 1) {
    out += "<w:gridSpan";
    xml_write_attribute(out, "w:val", format_unsigned(cs)) += " />";
  }
  if (rs > 1) out += first_row ? "<w:vMerge w:val=\"restart\" />" : "<w:vMerge />";

  if (table.rules) {
    const TableRules& rules = *table.rules;
    const std::uint64_t below = saturating_add(r0, rs);
    out += "<w:tcBorders>";
    write_cell_border(out, "w:top", row == r0 && rule_at(rules.row_rules, r0));
    write_cell_border(out, "w:left", rule_at(rules.column_rules, c0));
    write_cell_border(out, "w:bottom",
                      saturating_add(row, 1) >= below && rule_at(rules.row_rules, below));
    write_cell_border(out, "w:right", rule_at(rules.column_rules, saturating_add(c0, cs)));
    out += "</w:tcBorders>";
  }

  if (cell) {
    if (cell->shading && first_row) write_shading(out, *cell->shading);
    if (cell->vertical_center) out += "<w:vAlign w:val=\"center\" />";
  }
  out += "</w:tcPr>";

  const MediaItem* picture_item = nullptr;
  if (starting && cell->picture && !cell_pictures.empty()) {
    // A picture without an entry in the map is not written, and its cell is laid out as text. An
    // entry pointing past the media list makes at() throw.
    if (auto found = cell_pictures.find(cell); found != cell_pictures.end()) {
      picture_item = &media.at(found->second);
    }
  }
  ParagraphAlignment alignment = cell ? cell->alignment : ParagraphAlignment::Left;
  if (picture_item) alignment = ParagraphAlignment::Center;

  const std::int64_t plain_size = plain_text_half_points(table);
  out += "<w:p><w:pPr><w:autoSpaceDE w:val=\"0\" /><w:autoSpaceDN w:val=\"0\" />";
  if (starting && cell->rtl) out += "<w:bidi />";
  if (picture_item) {
    // No exact line height here, since it would clip an inline picture to the height of a text
    // line.
    out += "<w:spacing w:before=\"0\" w:after=\"0\" />";
  } else {
    double largest = 0;
    if (starting) {
      for (const auto& line : cell->lines) {
        for (const WordRun& run : line) {
          if (run.size > largest) largest = run.size; // NaN sizes are skipped
        }
      }
    }
    // A largest run size of 10 gives 11.5 points, written as 230. Without a positive run size the
    // table's font size is used, and fmax turns a NaN result into 1 point.
    const double height = std::fmax((largest > 0 ? largest : table.font_size) * 1.15, 1.0);
    out += "<w:spacing w:before=\"0\" w:after=\"0\"";
    xml_write_integer_attribute(out, "w:line", twips_clamped(height));
    xml_write_attribute(out, "w:lineRule", "exact") += " />";
  }
  write_jc(out, alignment, cell != nullptr && cell->rtl);
  // One positive inset is enough to write both. The right one may be negative, which extends the
  // text past the edge: 5 and -2 give 100 and -40.
  if (starting && (cell->inset_left > 0 || cell->inset_right > 0)) {
    out += "<w:ind";
    xml_write_integer_attribute(out, "w:left", twips_clamped(cell->inset_left));
    xml_write_integer_attribute(out, "w:right", twips_signed(cell->inset_right)) += " />";
  }
  const bool has_text = starting && (!cell->lines.empty() || !cell->text.empty());
  // Without text the paragraph mark alone sets the text size, so it gets the plain size instead of
  // the document's default.
  if (!has_text) {
    out += "<w:rPr>";
    write_size_elements(out, plain_size);
    out += "</w:rPr>";
  }
  out += "</w:pPr>";

  if (starting) {
    if (picture_item) {
      RunPicture run;
      run.width = cell->picture->width;
      run.height = cell->picture->height;
      if (cell->picture->anchored) {
        write_anchored_cell_picture(out, *cell->picture, run, *picture_item);
      } else {
        write_picture_run(out, run, *picture_item);
      }
    }
    // Styled lines take precedence; the plain text is used only when there are none.
    if (!cell->lines.empty()) {
      bool first_line = true;
      for (const auto& line : cell->lines) {
        if (!first_line) write_line_break_run(out);
        first_line = false;
        for (const WordRun& run : line)
          write_text_run(out, run); // empty texts write nothing
      }
    } else if (!cell->text.empty()) {
      std::string_view rest = cell->text;
      while (true) {
        // Two feeds between "a" and "b" give a, two breaks and b: the empty piece writes no run,
        // but its break stays. When no feed is left, substr takes the whole rest and the loop
        // ends.
        const std::size_t feed = rest.find('\n');
        const std::string_view piece = rest.substr(0, feed);
        if (!piece.empty()) write_plain_text_run(out, piece, plain_size);
        if (feed == std::string_view::npos) break;
        write_line_break_run(out);
        rest.remove_prefix(feed + 1);
      }
    }
  }
  out += "</w:p></w:tc>";
}

void write_table(std::string& out, const WordTable& table, const CellPictureMap& cell_pictures,
                 const std::vector<MediaItem>& media) {
  // Columns are capped first and are at least 1, so the division is defined and leaves at least
  // one row. With 10 columns up to 26214 rows fit, and rows * columns stays within the limit.
  const std::uint64_t columns = std::min(at_least_one(table.columns), kMaxGridEntries);
  const std::uint64_t rows = std::min(at_least_one(table.rows), kMaxGridEntries / columns);
  double total_width = 0;
  for (double width : table.column_widths)
    total_width += width;

  out += "<w:tbl>";
  write_table_properties(out, table, total_width);

  out += "<w:tblGrid>";
  for (double width : table.column_widths) {
    out += "<w:gridCol";
    xml_write_integer_attribute(out, "w:w", twips_clamped(width)) += " />";
  }
  // Counts the columns that have no listed width. Widths {100, 100} with 4 columns add two of 200
  // / 4 = 50 points, written as 1000. With no columns and no widths, one zero-width column keeps
  // the grid from being empty.
  std::uint64_t extra = 0;
  if (table.columns > table.column_widths.size()) {
    extra = std::min<std::uint64_t>(table.columns - table.column_widths.size(), kMaxGridEntries);
  } else if (table.columns == 0 && table.column_widths.empty()) {
    extra = 1;
  }
  if (extra > 0) {
    const std::int64_t share =
        twips_clamped(total_width / static_cast<double>(at_least_one(table.columns)));
    for (std::uint64_t i = 0; i < extra; ++i) {
      out += "<w:gridCol";
      xml_write_integer_attribute(out, "w:w", share) += " />";
    }
  }
  out += "</w:tblGrid>";

  // Which cell occupies each grid position; a later cell wins where cells overlap.
  std::vector<std::size_t> grid(static_cast<std::size_t>(rows * columns), kNoCell);
  for (std::size_t index = 0; index < table.cells.size(); ++index) {
    const WordTableCell& cell = table.cells[index];
    // A cell that starts outside the grid is dropped and one that only reaches beyond it is
    // clipped, so each index written below lies inside the vector.
    if (cell.row >= rows || cell.col >= columns) continue;
    const std::uint64_t row_end =
        std::min(rows, saturating_add(cell.row, at_least_one(cell.row_span)));
    const std::uint64_t col_end =
        std::min(columns, saturating_add(cell.col, at_least_one(cell.col_span)));
    for (std::uint64_t r = cell.row; r < row_end; ++r) {
      for (std::uint64_t c = cell.col; c < col_end; ++c) {
        grid[static_cast<std::size_t>(r * columns + c)] = index;
      }
    }
  }

  for (std::uint64_t r = 0; r < rows; ++r) {
    out += "<w:tr>";
    if (r < table.row_heights.size()) {
      double height = table.row_heights[static_cast<std::size_t>(r)];
      if (!table.rules || rule_at(table.rules->row_rules, r + 1)) {
        // Takes off the half point of the line drawn below the row: 20 points becomes 19.5,
        // written as 390. Without rule flags every row has such a line.
        height = std::fmax(height - 0.5, 0.0);
      }
      out += "<w:trPr><w:trHeight";
      xml_write_integer_attribute(out, "w:val", twips_clamped(height));
      xml_write_attribute(out, "w:hRule", "atLeast") += " /></w:trPr>";
    }
    std::uint64_t c = 0;
    while (c < columns) {
      const std::size_t index = grid[static_cast<std::size_t>(r * columns + c)];
      if (index == kNoCell) {
        // An uncovered position still needs a cell, or the cells after it would slide to the left.
        write_table_cell(out, table, r, c, nullptr, cell_pictures, media);
        ++c;
        continue;
      }
      const WordTableCell& cell = table.cells[index];
      write_table_cell(out, table, r, c, &cell, cell_pictures, media);
      // One w:tc with its gridSpan stands for all the spanned columns, so they are stepped over
      // together; the step is at least 1, so the loop ends.
      c = saturating_add(c, at_least_one(cell.col_span));
    }
    out += "</w:tr>";
  }
  out += "</w:tbl>";
}

} // namespace tolvex
