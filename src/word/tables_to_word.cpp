/*
 * Turns table cells into Word table cells, with one shared loop for both roads and a settings
 * struct that decides where they part. The public entries fill the settings and call
 * cells_to_word, which reads a cell's width and height from prefix sums, settles its indent, and
 * then builds its runs. That order matters on the precise road, where the runs carry the character
 * spacing that the indent asks for. Page rules reach the runs through an index that a caller can
 * build once for many tables. Separately, a table's grid and flags become sorted line positions
 * that answer whether a drawn line lies near a given one.
 */
#include "word/tables_to_word.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

#include "base/numeric.h"
#include "base/unicode.h"
#include "layout/bidi.h"

namespace tolvex {
namespace {

// Sums of consecutive column widths or row heights. A span reaching past the
// last entry ends there.
class GridSums {
public:
  // Entry i of the prefix list is the sum of the first i sizes: 10, 20, 30 give 0, 10, 30, 60, so
  // two columns from index 1 measure 60 - 10 = 50. The sizes are viewed, not copied, so they must
  // outlive this object.
  explicit GridSums(std::span<const double> sizes) : sizes_(sizes) {
    prefix_.reserve(sizes.size() + 1);
    prefix_.push_back(0);
    double sum = 0;
    for (double size : sizes) {
      sum += size;
      prefix_.push_back(sum);
    }
  }

  // The sum of max(span, 1) sizes from `first`; nothing when `first` lies
  // beyond the list.
  std::optional<double> span_sum(std::uint64_t first, std::uint64_t span) const {
    if (first >= sizes_.size()) return std::nullopt;
    // The span is cut against what remains instead of adding it to `first`, so a huge span cannot
    // overflow. With 3 columns, a span of 9 from column 1 counts 2.
    const std::uint64_t left = sizes_.size() - first;
    const std::uint64_t count = std::min(std::max<std::uint64_t>(span, 1), left);
    const auto start = static_cast<std::size_t>(first);
    // A single size is returned as given, without the rounding that a difference of two running
    // sums can bring.
    if (count == 1) return sizes_[start];
    return prefix_[start + static_cast<std::size_t>(count)] - prefix_[start];
  }

private:
  std::span<const double> sizes_;
  std::vector<double> prefix_;
};

// Every value from 2 up counts as right-aligned. cell_text_indent reads the codes the same way, so
// a change here must be made there too, or the indent lands on the wrong side.
ParagraphAlignment cell_alignment(std::uint8_t alignment) {
  switch (alignment) {
  case 0: return ParagraphAlignment::Left;
  case 1: return ParagraphAlignment::Center;
  default: return ParagraphAlignment::Right;
  }
}

// The picture of a cell `width` wide whose rows allow `height_limit`: kept at
// its size when it fits, else narrowed to the cell and anchored over it.
WordCellImage cell_picture(const CellImage& image, double width, double height_limit) {
  // fmax ignores a NaN operand, so a NaN, zero or negative size becomes 0.1 and the division below
  // has a positive divisor.
  const double pw = std::fmax(image.width, 0.1);
  const double ph = std::fmax(image.height, 0.1);
  const double available = std::fmax(width - 2, 4);
  // One point of excess width is tolerated before the picture counts as too wide.
  const bool fits = pw <= available + 1 && ph <= height_limit;
  double k = 1;
  // Only width drives the scale. In a cell 52 wide, 50 is available and a picture of 100 by 40
  // becomes 50 by 20. One that is merely too tall keeps its full size and is just anchored.
  if (!fits && available / pw < 1) k = available / pw;
  WordCellImage picture;
  picture.data = image.data;
  picture.width = std::fmax(pw * k, 1);
  picture.height = std::fmax(ph * k, 1);
  picture.is_jpeg = image.is_jpeg;
  picture.anchored = !fits;
  return picture;
}

enum class Road : std::uint8_t { Precise, Flowing };

struct RoadSettings {
  Road road = Road::Precise;
  bool precise = true;     // precise road: East Asian by code-point range
  bool shade = false;      // precise road: shade cells (tables from OCR)
  double inset_factor = 1; // flowing road: the column scale
  const RuleIndex* rules = nullptr;
};

std::vector<WordTableCell> cells_to_word(std::span<const TableCell> cells,
                                         std::span<const double> column_widths,
                                         std::span<const double> row_heights,
                                         const RoadSettings& settings,
                                         const EmbeddedFamilies& families) {
  // Both grids are summed once for the whole table, so each cell's span costs the same however
  // many columns or rows it covers.
  const GridSums columns(column_widths);
  const GridSums rows(row_heights);
  std::vector<WordTableCell> out;
  out.reserve(cells.size());
  for (const TableCell& cell : cells) {
    // A cell that starts beyond the grid gets width 0, which means no indent below and a picture
    // limited to the minimum of 4 points.
    const double width = columns.span_sum(cell.column, cell.column_span).value_or(0);
    const std::optional<double> height = rows.span_sum(cell.row, cell.row_span);
    // A row height of 20 allows 19: 2 off, then 1 of tolerance. A cell whose row is beyond the
    // grid gets 5, the same value the floor of 4 leads to.
    const double height_limit = height ? std::fmax(*height - 2, 4) + 1 : 5;
    const bool precise_road = settings.road == Road::Precise;
    const CellIndent indent = precise_road
                                  ? cell_text_indent(cell, width, 1, true)
                                  : cell_text_indent(cell, width, settings.inset_factor, false);

    WordTableCell& word = out.emplace_back();
    word.text = cell.text;
    // The rule index is dereferenced on the precise road only, since the flowing road leaves it
    // null. The flowing builder takes no spacing, and nothing is lost by that: an indent computed
    // without squeeze has spacing 0.
    word.lines = precise_road ? build_cell_runs_precise(cell, settings.precise, indent.spacing,
                                                        families, *settings.rules)
                              : build_cell_runs_flowing(cell, families);
    if (cell.image) word.picture = cell_picture(*cell.image, width, height_limit);
    // The shade setting matters only on the precise road; the flowing road copies the shading of
    // any cell that has one.
    if (cell.shading && (!precise_road || settings.shade)) word.shading = color_text(*cell.shading);
    word.row = cell.row;
    word.col = cell.column;
    word.row_span = cell.row_span;
    word.col_span = cell.column_span;
    word.inset_left = indent.left;
    word.inset_right = indent.right;
    word.rtl = has_rtl(cell.text);
    word.vertical_center = cell.vertically_centred;
    word.alignment = cell_alignment(cell.alignment);
  }
  return out;
}

// The positions of the drawn lines among `count` + 1 grid lines that start at
// `start` and step by the sizes (downwards when `down`), finite ones only,
// sorted.
std::vector<double> drawn_lines(double start, std::span<const double> sizes, bool down,
                                const std::vector<bool>& flags) {
  std::vector<double> lines;
  double at = start;
  for (std::size_t i = 0; i <= sizes.size() && i < flags.size(); ++i) {
    // The position moves on before the flag is tested, so an undrawn line still shifts those after
    // it. From 100 downwards with sizes 20 and 30, the lines are 100, 80 and 50; flags on, off, on
    // leave 100 and 50. After a size that is not finite, all later positions are dropped too.
    if (i > 0) at = down ? at - sizes[i - 1] : at + sizes[i - 1];
    if (flags[i] && std::isfinite(at)) lines.push_back(at);
  }
  // Walking down the rows collects the positions in falling order, so they are put in rising order
  // here.
  std::stable_sort(lines.begin(), lines.end(), total_order_less);
  return lines;
}

} // namespace

CellIndent cell_text_indent(const TableCell& cell, double width, double factor, bool squeeze) {
  const double a = width;
  // Written as a negated test so that a NaN width is turned away along with zero and negative
  // ones.
  if (!(a > 0)) return {};
  const double left = std::fmax(cell.inset_left * factor, 0);
  const double right = std::fmax(cell.inset_right * factor, 0);
  if (cell.alignment == 1) return {};
  const bool on_left = cell.alignment == 0;
  const double e = on_left ? left : right;
  if (!(e > 0)) return {};
  auto placed = [&](double indent, double spacing) {
    return on_left ? CellIndent{indent, 0, spacing} : CellIndent{0, indent, spacing};
  };
  // The text's width is not measured but taken as the room between the insets plus 3 %. In a cell
  // 100 wide with a left inset of 10 and no right one, it is 92.7.
  const double content = 1.03 * std::fmax(a - left - right, 0);
  // How far indent, text and half a point of slack exceed the cell. The example gives 10 - 100 +
  // 0.5 + 92.7 = 3.2. With a right inset of 5 the text counts as 87.55, the result is -1.95 and
  // the whole indent fits.
  const double over = e - a + 0.5 + content;
  if (!(over > 0)) return placed(e, 0);
  // Without squeeze the example's indent shrinks from 10 to 100 - 92.7 - 0.5 = 6.8.
  if (!squeeze) return placed(std::fmin(e, std::fmax(a - content - 0.5, 0)), 0);
  // At least one character is counted, so a blank cell does not divide by zero.
  const std::uint64_t characters = std::max<std::uint64_t>(non_white_space_count(cell.text), 1);
  const double q = over / static_cast<double>(characters);
  double largest = 0;
  for (const std::vector<CellRun>& line : cell.lines)
    for (const CellRun& run : line)
      largest = std::fmax(largest, run.size);
  // At a largest size of 10 the limit is 0.3 per character. An excess of 3.2 over 40 characters is
  // 0.08, so the indent stays 10 with spacing -0.08; over 8 characters it is 0.4 and the indent is
  // given up.
  if (q > 0.03 * std::fmax(largest, 1)) return {};
  return placed(e, -q);
}

std::vector<WordRun> cell_items_to_runs(std::span<const CellRun> items, bool precise,
                                        double spacing, bool rtl, const EmbeddedFamilies& families,
                                        const RuleIndex& rules, double max_length) {
  std::vector<WordRun> runs;
  runs.reserve(items.size());
  for (const CellRun& item : items) {
    const bool east_asian =
        precise ? has_east_asian_code_point(item.text) : contains_cjk(item.text);
    // Rules are looked up for each run at its own position and size, so one line can mix decorated
    // and plain runs.
    const RuleDecorations found =
        detect_rule_decorations(item.x, item.width, item.y, item.size, rules, max_length);
    WordRun& run = runs.emplace_back(default_word_run());
    run.text_mut() = item.text;
    run.font = font_family_for_name(families, item.font, east_asian);
    run.color = color_text(item.colour);
    run.size = clamp_or_low(item.size, 1, 72);
    run.spacing = spacing;
    run.bold = item.bold;
    run.italic = item.italic;
    run.rtl = rtl;
    // An underline can come from the run or from a rule, while a strike-through comes from a rule
    // alone.
    run.underline = item.underline || found.underline;
    run.strike = found.strike;
  }
  return runs;
}

std::vector<WordRun> cell_items_to_runs_wide(std::span<const CellRun> items, bool rtl,
                                             const EmbeddedFamilies& families) {
  std::vector<WordRun> runs;
  runs.reserve(items.size());
  for (const CellRun& item : items) {
    WordRun& run = runs.emplace_back(default_word_run());
    run.text_mut() = item.text;
    run.font = font_family_for_text(families, item.font, item.text);
    run.color = color_text(item.colour);
    run.size = clamp_or_low(item.size, 1, 200);
    run.bold = item.bold;
    run.italic = item.italic;
    run.rtl = rtl;
  }
  return runs;
}

std::vector<std::vector<WordRun>> build_cell_runs_precise(const TableCell& cell, bool precise,
                                                          double spacing,
                                                          const EmbeddedFamilies& families,
                                                          const RuleIndex& rules) {
  // Direction is decided once from the whole cell text, so a line with only digits in a
  // right-to-left cell is marked right-to-left as well.
  const bool rtl = has_rtl(cell.text);
  std::vector<std::vector<WordRun>> lines;
  lines.reserve(cell.lines.size());
  for (const std::vector<CellRun>& line : cell.lines) {
    double start = std::numeric_limits<double>::infinity();
    double end = -std::numeric_limits<double>::infinity();
    bool any = false;
    for (const CellRun& run : line) {
      // Runs of zero, negative or NaN width do not stretch the extent, though they are still
      // written as runs.
      if (!(run.width > 0)) continue;
      any = true;
      start = std::fmin(start, run.x);
      end = std::fmax(end, run.x + run.width);
    }
    // Runs reaching from x 50 to 150 give a limit of 124. The limit keeps a long rule, such as one
    // across several columns, from being taken for this line's underline. A line without any run
    // of positive width gets just 4.
    const double limit = any ? std::fmax(end - start, 1) * 1.2 + 4 : 4;
    lines.push_back(cell_items_to_runs(line, precise, spacing, rtl, families, rules, limit));
  }
  return lines;
}

std::vector<std::vector<WordRun>> build_cell_runs_flowing(const TableCell& cell,
                                                          const EmbeddedFamilies& families) {
  const bool rtl = has_rtl(cell.text);
  std::vector<std::vector<WordRun>> lines;
  lines.reserve(cell.lines.size());
  for (const std::vector<CellRun>& line : cell.lines)
    lines.push_back(cell_items_to_runs_wide(line, rtl, families));
  return lines;
}

std::vector<WordTableCell> table_cells_to_word_precise(const Table& table, bool precise,
                                                       const EmbeddedFamilies& families,
                                                       std::span<const RuleSegment> rules) {
  // The index lives for this call only. For several tables on a page, build one and use the
  // overload below.
  const RuleIndex index(rules);
  return table_cells_to_word_precise(table, precise, families, index);
}

std::vector<WordTableCell> table_cells_to_word_precise(const Table& table, bool precise,
                                                       const EmbeddedFamilies& families,
                                                       const RuleIndex& rules) {
  RoadSettings settings;
  settings.road = Road::Precise;
  settings.precise = precise;
  settings.shade = table.from_ocr;
  settings.rules = &rules;
  return cells_to_word(table.cells, table.column_widths, table.row_heights, settings, families);
}

std::vector<WordTableCell> table_cells_to_word_flowing(std::span<const TableCell> cells,
                                                       std::span<const double> column_widths,
                                                       std::span<const double> row_heights,
                                                       double scale,
                                                       const EmbeddedFamilies& families) {
  // `shade` and `rules` keep their defaults because cells_to_word consults neither on this road.
  RoadSettings settings;
  settings.road = Road::Flowing;
  settings.inset_factor = scale;
  return cells_to_word(cells, column_widths, row_heights, settings, families);
}

// Rows are stepped down from the top edge y1 because page y grows upwards, columns to the right
// from the left edge x0.
TableRuleLines::TableRuleLines(const Table& table)
    : rows_(drawn_lines(table.y1, table.row_heights, true, table.row_rules)),
      columns_(drawn_lines(table.x0, table.column_widths, false, table.column_rules)) {}

bool TableRuleLines::has_rule_at(double position, bool horizontal) const {
  return has_value_within(horizontal ? rows_ : columns_, position, 3);
}

bool table_has_rule_at(const Table& table, double position, bool horizontal) {
  // Both lists are built and sorted for this one answer; keep a TableRuleLines when asking
  // repeatedly about the same table.
  return TableRuleLines(table).has_rule_at(position, horizontal);
}

} // namespace tolvex
