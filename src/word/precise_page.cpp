#include "word/precise_page.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <unordered_set>
#include <utility>
#include <vector>

#include "base/numeric.h"
#include "base/unicode.h"
#include "word/drawings.h"
#include "word/paint_order.h"
#include "word/path_box.h"
#include "word/rotated_text.h"
#include "word/runs.h"
#include "word/tables_to_word.h"
#include "word/text_frames.h"

namespace tolvex {
namespace {

// Run-against-rule tests of one page's decoration search. Real pages need a
// small fraction of these; on a hostile page the rules left untested when the
// budget is spent are drawn as shapes.
constexpr std::uint64_t kDecorationTestBudget = std::uint64_t{1} << 25;

bool unrotated(const TextLine& line) { return std::fabs(line.angle) < kUnrotatedAngle; }

// Marks the rules that decorate text: a rule just under a run (underline) or
// through it (strike-through), no longer than 1.2 times the width of the run's
// line (of the table, for a cell run) plus 4, covering 55 % of the run. Those
// are drawn by the run's decorations and must not be drawn as shapes too.
class DecorationRules {
public:
  DecorationRules(const RuleIndex& rules, PathIndexSet& skip) : rules_(rules), skip_(skip) {}

  void test_run(double x, double width, double baseline, double size, double owner_width) {
    if (!(width >= 3) || !(size >= 6)) return;
    const double s = std::fmax(size, 1);
    const double max_length = std::fmax(owner_width, 1) * 1.2 + 4;
    // The search window is a little wider than the tests below, which decide.
    const double slack = 1e-6 * (std::fabs(baseline) + s);
    for (std::size_t i :
         rules_.positions_by_y_between(baseline - 0.45 * s - slack, baseline + 0.55 * s + slack)) {
      if (budget_ == 0) return;
      --budget_;
      const RuleSegment& rule = rules_.rules()[i];
      if (skip_.contains(rule.path_index)) continue;
      const double d = rule.y - baseline;
      const bool under = d >= -0.45 * s && d <= -0.02 * s;
      const bool through = d >= 0.18 * s && d <= 0.55 * s;
      if (!under && !through) continue;
      if (!(rule.x1 - rule.x0 <= max_length)) continue;
      const double overlap = std::fmax(std::fmin(x + width, rule.x1) - std::fmax(x, rule.x0), 0);
      if (overlap >= 0.55 * width) skip_.insert(rule.path_index);
    }
  }

private:
  const RuleIndex& rules_;
  PathIndexSet& skip_;
  std::uint64_t budget_ = kDecorationTestBudget;
};

void skip_decoration_rules(std::span<const TextLine> body_lines, std::span<const Table> tables,
                           const RuleIndex& rules, PathIndexSet& skip) {
  if (rules.rules().empty()) return;
  DecorationRules search(rules, skip);
  for (const TextLine& line : body_lines)
    for (const TextRun& run : line.runs)
      search.test_run(run.x, run.width, run.y, run.size, line.x1 - line.x0);
  for (const Table& table : tables)
    for (const TableCell& cell : table.cells)
      for (const std::vector<CellRun>& cell_line : cell.lines)
        for (const CellRun& run : cell_line)
          search.test_run(run.x, run.width, run.y, run.size, table.x1 - table.x0);
}

// The right edges, to the half point, on which at least three body lines wider
// than 15 % of the page end; sorted.
std::vector<double> common_right_edges(std::span<const TextLine> body_lines, double page_width) {
  // Keys are multiples of a half point, so two keys within 0.01 are equal; a
  // key that is not finite is never within 0.01 of another and never counts.
  std::map<double, std::uint64_t> counts;
  for (const TextLine& line : body_lines) {
    if (!unrotated(line) || is_blank(line.text)) continue;
    if (!(line.x1 - line.x0 >= 0.15 * page_width)) continue;
    const double key = round_ties_even(2 * line.x1) / 2;
    if (std::isfinite(key)) ++counts[key + 0.0]; // -0 counts as +0
  }
  std::vector<double> common;
  for (const auto& [key, count] : counts)
    if (count >= 3) common.push_back(key);
  return common;
}

// Whether a path lying on a table's grid is a rule that one of the Word tables
// draws itself: an outline with drawn rules along all four sides, or a thin
// line or dot on a drawn grid line.
bool drawn_by_a_table(const PaintedPath& path, std::span<const TableRuleLines> tables) {
  if (tables.empty()) return false;
  const std::optional<Box> found = path_box(path);
  if (!found) return false;
  const Box& box = *found;
  const double w = box.width();
  const double h = box.height();
  if (w > 3 && h > 3) {
    if (path.fill || !path_is_rectangle(path)) return false;
    return std::any_of(tables.begin(), tables.end(), [&](const TableRuleLines& table) {
      return table.has_rule_at(box.y1, true) && table.has_rule_at(box.y0, true) &&
             table.has_rule_at(box.x0, false) && table.has_rule_at(box.x1, false);
    });
  }
  const double cx = (box.x0 + box.x1) / 2;
  const double cy = (box.y0 + box.y1) / 2;
  return std::any_of(tables.begin(), tables.end(), [&](const TableRuleLines& table) {
    if (w >= h) return table.has_rule_at(cy, true) || (w <= 6 && table.has_rule_at(cx, false));
    return table.has_rule_at(cx, false) || (h <= 6 && table.has_rule_at(cy, true));
  });
}

void emit_form_blank(WordSection& section, const FormBlank& blank, double page_height) {
  const double n = std::fmax(0.85 * blank.height, 4);
  const double y =
      std::fmin(std::fmax(page_height - n - 2, 0), std::fmax(page_height - blank.y - n, 0));
  WordParagraph& paragraph =
      add_frame_paragraph(section, blank.x0, y, std::fmax(blank.x1 - blank.x0 + 1, 1), n + 2);
  paragraph.space_before = 0;
  paragraph.space_after = 0;
  paragraph.line_spacing = n;
  paragraph.line_rule = LineRule::Exact;
  paragraph.bottom_border =
      ParagraphBorder{color_text(blank.color), std::fmax(blank.thickness, 0.5)};
}

WordTable floating_table(const Table& table, bool precise, const EmbeddedFamilies& families,
                         const RuleIndex& rules, double page_height) {
  WordTable word;
  word.column_widths = table.column_widths;
  word.row_heights = table.row_heights;
  word.cells = table_cells_to_word_precise(table, precise, families, rules);
  // One flag per grid line: rows + 1 and columns + 1, compared without letting
  // a count wrap.
  if (!table.row_rules.empty() && !table.column_rules.empty() &&
      table.row_rules.size() - 1 == table.rows && table.column_rules.size() - 1 == table.columns)
    word.rules = TableRules{table.row_rules, table.column_rules};
  word.x = table.x0;
  word.y = page_height - table.y1;
  word.rows = table.rows;
  word.columns = table.columns;
  word.font_size = table.text_size;
  word.indent = 0;
  word.floating = true;
  word.alignment = ParagraphAlignment::Left;
  return word;
}

} // namespace

std::uint64_t build_precise_page(WordSection& section, std::span<const TextLine> body_lines,
                                 std::span<const TextLine> rotated_lines,
                                 std::span<const PlacedImage> images,
                                 std::span<const PaintedPath> paths, std::span<const Table> tables,
                                 double width, double height, bool precise_requested,
                                 const EmbeddedFamilies& families) {
  const bool precise = precise_requested;
  const std::vector<RuleSegment> rules = collect_horizontal_rules(paths, tables, 0.92 * width, 2.6);
  const RuleIndex rule_index(rules);
  PathIndexSet skip = white_background_rects(paths, width, height);
  skip_decoration_rules(body_lines, tables, rule_index, skip);

  double widest = 0;
  for (const TextLine& line : body_lines)
    if (unrotated(line)) widest = std::fmax(widest, line.x1 - line.x0);
  const std::vector<double> edges = common_right_edges(body_lines, width);

  std::vector<FormBlank> blanks;
  std::unordered_set<std::size_t> blank_paths;
  {
    FormBlankScan scan(paths, skip, tables, body_lines);
    while (std::optional<FormBlank> blank = next_form_blank_rule(scan)) {
      blank_paths.insert(blank->path_index);
      blanks.push_back(*blank);
    }
  }

  // Light text turned well away from a quarter goes behind everything else.
  for (const TextLine& line : rotated_lines)
    if (rotated_line_behind_text(line))
      emit_rotated_text_box(section, line, height, precise, std::nullopt);

  // Drawings and pictures in paint order.
  const TableBorders borders(tables);
  std::vector<TableRuleLines> table_rules;
  table_rules.reserve(tables.size());
  for (const Table& table : tables)
    table_rules.emplace_back(table);
  const std::uint64_t pictures = emit_in_paint_order(
      section, paths, images, width, height, [](std::size_t) { return true; },
      [&](std::size_t i) {
        const PaintedPath& path = paths[i];
        if (skip.contains(i) || blank_paths.contains(i)) return false;
        return !(borders.is_border(path) && drawn_by_a_table(path, table_rules));
      });

  for (const FormBlank& blank : blanks)
    emit_form_blank(section, blank, height);

  // Text frames from the top of the page down.
  std::vector<const TextLine*> ordered;
  ordered.reserve(body_lines.size());
  for (const TextLine& line : body_lines)
    ordered.push_back(&line);
  std::stable_sort(ordered.begin(), ordered.end(), [](const TextLine* a, const TextLine* b) {
    return total_order_less(b->y1, a->y1);
  });
  for (const TextLine* line : ordered)
    emit_text_block_frame(section, *line, width, height, precise, families, widest,
                          !has_value_within(edges, line->x1, 1), rule_index);

  for (const TextLine& line : rotated_lines)
    if (!rotated_line_behind_text(line))
      emit_rotated_text_box(section, line, height, precise, std::nullopt);

  for (const Table& table : tables)
    add_table(section, floating_table(table, precise, families, rule_index, height));
  return pictures;
}

} // namespace tolvex
