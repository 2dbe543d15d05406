// The table-detection driver: every table source of a page in its fixed order,
// then the clean-up passes and the order from the top of the page down.
#include "layout/detect_tables.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "base/numeric.h"
#include "base/unicode.h"
#include "layout/borderless_table.h"
#include "layout/box_grid_table.h"
#include "layout/cell_fill.h"
#include "layout/fallback_table.h"
#include "layout/grid_lookup.h"
#include "layout/limits.h"
#include "layout/ruled_table.h"
#include "layout/rules_only_table.h"
#include "layout/rulings.h"
#include "layout/segments.h"
#include "layout/table_filters.h"

namespace tolvex {

namespace {

bool unrotated(const TextLine& line) { return std::fabs(line.angle) < 1; }

double centre_y(const TextLine& line) { return (line.y0 + line.y1) / 2; }

// x0, then x0 plus the running sum of the column widths.
std::vector<double> column_edges(const Table& table) {
  std::vector<double> xs;
  xs.reserve(table.column_widths.size() + 1);
  double x = table.x0;
  xs.push_back(x);
  for (double width : table.column_widths) {
    x += width;
    xs.push_back(x);
  }
  return xs;
}

// The tables of one ruling component: the ruled grid, unless the fallback
// builder does better on it.
std::optional<Table> ruled_component_table(std::span<const Ruling> rulings,
                                           std::span<const TextLine> lines,
                                           std::span<const PaintedPath> paths,
                                           std::span<const ComponentBox> others, bool word_output,
                                           bool select_runs_by_centre, WorkBudget& budget) {
  std::optional<Table> table =
      build_ruled_table(rulings, lines, paths, select_runs_by_centre, others);
  if (!table) return build_ruled_table_fallback(rulings, lines, paths, others, word_output);
  if (table->rows == 0 || table->columns < 2) return table;
  const bool all_rows_ruled =
      table->rows >= 3 && table->row_rules.size() == table->rows + 1 &&
      std::all_of(table->row_rules.begin(), table->row_rules.end(), [](bool b) { return b; });
  if (all_rows_ruled || !has_dense_row(*table, lines, budget)) return table;
  std::optional<Table> fallback =
      build_ruled_table_fallback(rulings, lines, paths, others, word_output);
  if (fallback && fallback->rows > table->rows) return fallback;
  return table;
}

// Whether a borderless candidate lies inside a table found before it (within 1)
// or covers three quarters of one with a ruled column line. A candidate with at
// least as many columns that reaches far beyond such a table (that covers less
// than half of it: a body read from its text below a ruled header) is left to
// the covered-table pass, which keeps the finer of the two.
bool inside_earlier_table(std::span<const Table> earlier, const Table& candidate) {
  return std::any_of(earlier.begin(), earlier.end(), [&](const Table& e) {
    if (candidate.x0 + 1 >= e.x0 && candidate.x1 - 1 <= e.x1 && candidate.y0 + 1 >= e.y0 &&
        candidate.y1 - 1 <= e.y1)
      return true;
    const bool ruled_columns =
        std::find(e.column_rules.begin(), e.column_rules.end(), true) != e.column_rules.end();
    const double overlap = overlap_area(candidate, e);
    const bool reaches_beyond =
        candidate.columns >= e.columns && overlap < 0.5 * box_area(candidate);
    return ruled_columns && overlap >= 0.75 * std::fmax(box_area(e), 1.0) && !reaches_beyond;
  });
}

// One row grown onto a table: its bottom, one run list per column and the
// centre y of the line it came from.
struct AddedRow {
  double bottom = 0;
  std::vector<std::vector<TextRun>> runs;
  double line_centre = 0;
};

// The rows the lines below `table` add to it; empty when none qualifies or a
// line between them did not become a row.
std::vector<AddedRow> rows_below(const Table& table, std::size_t index, std::span<const Box> boxes,
                                 std::span<const TextLine> lines, const std::vector<double>& xs,
                                 WorkBudget& budget) {
  const double h = table.row_heights.empty() ? 0 : table.row_heights.back();
  // The gap between the last row's top and its text sets how far below the
  // table a row may start.
  bool have_gap = false;
  double gap = 0;
  if (!budget.spend(lines.size() + 1)) return {};
  for (const TextLine& line : lines) {
    const double cy = centre_y(line);
    if (!(cy >= table.y0 - 0.5 && cy <= table.y0 + h + 0.5)) continue;
    if (!(line.x1 >= table.x0 - 2 && line.x0 <= table.x1 + 2)) continue;
    const double p = table.y0 + h - line.y1;
    if (!have_gap || p > gap) gap = p;
    have_gap = true;
  }
  if (!have_gap) gap = table.text_size / 2;
  const double u = clamp_or_low(gap, 1, 12);
  const double reach = u + 3;

  std::vector<const TextLine*> candidates;
  for (const TextLine& line : lines) {
    if (!unrotated(line) || !(line.y1 <= table.y0 + 0.5) || !(line.x0 >= table.x0 - 6) ||
        !(line.x1 <= table.x1 + 6) || !(std::fabs(line.size - table.text_size) <= 1))
      continue;
    const double cx = (line.x0 + line.x1) / 2;
    const double cy = centre_y(line);
    if (!budget.spend(boxes.size() + 1)) return {};
    bool in_table_below = false;
    for (std::size_t b = 0; b < boxes.size() && !in_table_below; ++b) {
      const Box& box = boxes[b];
      in_table_below = b != index && box.y1 <= table.y0 + 0.5 && box.contains(cx, cy);
    }
    if (!in_table_below) candidates.push_back(&line);
  }
  std::stable_sort(candidates.begin(), candidates.end(), [](const TextLine* a, const TextLine* b) {
    return total_order_less(b->y1, a->y1);
  });

  std::vector<AddedRow> added;
  double bottom = table.y0;
  for (const TextLine* line : candidates) {
    if (!(bottom - line->y1 <= reach)) break;
    const std::vector<LineSegment> segments = line_segments(*line);
    if (segments.size() < 2) break;
    AddedRow row;
    row.runs.resize(xs.size() - 1);
    std::optional<std::size_t> previous;
    bool fits = true;
    for (const LineSegment& segment : segments) {
      const std::optional<std::size_t> column =
          first_interval_holding(xs, (segment.x0 + segment.x1) / 2, 1);
      if (!column || column == previous || segment.x0 < xs.at(*column) - 8 ||
          segment.x1 > xs.at(*column + 1) + 8) {
        fits = false;
        break;
      }
      for (const TextRun* run : segment.runs)
        row.runs.at(*column).push_back(*run);
      previous = column;
    }
    const std::size_t placed = segments.size();
    if (!fits || placed < 2 || 2 * placed < table.columns) break;
    const double new_bottom = line->y0 - u;
    if (!(bottom - new_bottom > 1)) break;
    row.bottom = new_bottom;
    row.line_centre = centre_y(*line);
    added.push_back(std::move(row));
    bottom = new_bottom;
  }
  if (added.empty()) return {};

  // A line among the new rows that is none of them (a caption, a note) means
  // the text below is not the table's.
  for (const TextLine& line : lines) {
    const double cy = centre_y(line);
    if (!(cy >= bottom - 3 && cy < table.y0)) continue;
    const bool is_row = std::any_of(added.begin(), added.end(), [&](const AddedRow& row) {
      return std::fabs(cy - row.line_centre) <= 0.01;
    });
    if (!is_row) return {};
  }
  return added;
}

void extend_table(Table& table, std::vector<AddedRow> added, std::span<const PaintedPath> paths,
                  const std::vector<double>& xs) {
  std::size_t with_text = 0;
  std::size_t centred = 0;
  for (const TableCell& cell : table.cells) {
    if (is_blank(cell.text)) continue;
    ++with_text;
    if (cell.vertically_centred) ++centred;
  }
  const bool centre_new_cells = with_text > 0 && 2 * centred >= with_text;
  double top = table.y0;
  for (std::size_t k = 0; k < added.size(); ++k) {
    const AddedRow& row = added[k];
    for (std::size_t c = 0; c + 1 < xs.size(); ++c) {
      TableCell cell = fill_cell(row.runs.at(c), xs[c], row.bottom, xs[c + 1], top, paths);
      cell.row = table.rows + k;
      cell.column = c;
      cell.row_span = 1;
      cell.column_span = 1;
      cell.vertically_centred = centre_new_cells;
      cell.image.reset();
      table.cells.push_back(std::move(cell));
    }
    table.row_heights.push_back(top - row.bottom);
    table.row_rules.push_back(false);
    top = row.bottom;
  }
  table.rows += added.size();
  table.y0 = top;
}

} // namespace

bool has_dense_row(const Table& table, std::span<const TextLine> lines, WorkBudget& budget) {
  const std::vector<double> xs = column_edges(table);
  const std::size_t columns = xs.size() - 1;
  std::vector<std::uint64_t> counts(columns);
  std::vector<bool> touched(columns);
  std::vector<TextRun> runs;
  double top = table.y1;
  for (std::uint64_t r = 0; r < table.rows; ++r) {
    const double height = r < table.row_heights.size() ? table.row_heights[r] : 0;
    const double bottom = top - height;
    std::fill(counts.begin(), counts.end(), 0);
    std::uint64_t multi_column_lines = 0;
    if (!budget.spend(lines.size() + 1)) return false;
    for (const TextLine& line : lines) {
      const double cy = centre_y(line);
      if (!(cy >= bottom - 1 && cy <= top + 1)) continue;
      if (!budget.spend(line.runs.size() + columns)) return false;
      std::fill(touched.begin(), touched.end(), false);
      std::size_t touched_count = 0;
      // A row shown as one string is looked at field by field.
      runs = line.runs;
      split_runs_at_column_lines(runs, xs);
      for (const TextRun& run : runs) {
        if (is_blank(run.text)) continue;
        const std::optional<std::size_t> c = first_interval_holding(xs, run.x + run.width / 2, 1);
        if (!c || touched[*c]) continue;
        touched[*c] = true;
        ++counts[*c];
        ++touched_count;
      }
      if (touched_count >= 2) ++multi_column_lines;
    }
    const auto busy = static_cast<std::size_t>(
        std::count_if(counts.begin(), counts.end(), [](std::uint64_t n) { return n >= 3; }));
    if (multi_column_lines >= 3 && 2 * busy >= table.columns) return true;
    top = bottom;
  }
  return false;
}

std::vector<std::vector<const TextLine*>> group_line_blocks(std::span<const TextLine> lines) {
  std::vector<const TextLine*> candidates;
  for (const TextLine& line : lines) {
    if (unrotated(line) && !line.runs.empty()) candidates.push_back(&line);
  }
  std::stable_sort(candidates.begin(), candidates.end(), [](const TextLine* a, const TextLine* b) {
    return total_order_less(b->y0, a->y0);
  });

  // Lines of running text: one segment and at least half as wide as the
  // widest line. Two or more of them in a row (a note, a caption, a paragraph)
  // stand apart from the lines around them, so that the tables above and below
  // such text are looked at one by one.
  double widest = 0;
  for (const TextLine* line : candidates)
    widest = std::fmax(widest, line->x1 - line->x0);
  std::vector<bool> prose(candidates.size());
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    const TextLine& line = *candidates[i];
    prose[i] = line.x1 - line.x0 >= 0.5 * widest && line_segments(line).size() == 1;
  }
  std::vector<bool> in_paragraph(candidates.size());
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    in_paragraph[i] =
        prose[i] && ((i > 0 && prose[i - 1]) || (i + 1 < candidates.size() && prose[i + 1]));
  }

  std::vector<std::vector<const TextLine*>> groups;
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    const TextLine* line = candidates[i];
    if (!groups.empty() && in_paragraph[i] == in_paragraph[i - 1]) {
      const TextLine* previous = groups.back().back();
      const double s = std::fmax(std::fmax(line->size, previous->size), 8.0);
      const double gap = previous->y0 - line->y1;
      if (gap >= -1.5 * s && gap <= 2.5 * s) {
        groups.back().push_back(line);
        continue;
      }
    }
    groups.push_back({line});
  }

  std::vector<std::vector<const TextLine*>> blocks;
  double block_left = 0;
  double block_right = 0;
  for (const std::vector<const TextLine*>& group : groups) {
    double left = group.front()->x0;
    double right = group.front()->x1;
    for (const TextLine* line : group) {
      left = std::fmin(left, line->x0);
      right = std::fmax(right, line->x1);
    }
    bool joins = false;
    if (!blocks.empty()) {
      const TextLine& last = *blocks.back().back();
      const TextLine& first = *group.front();
      const double d = std::fmax(first.size, 8.0);
      const double gap = last.y0 - first.y1;
      if (gap >= -1.5 * d && gap <= 4.5 * d && line_segments(last).size() >= 2 &&
          line_segments(first).size() >= 2) {
        const double overlap = std::fmin(block_right, right) - std::fmax(block_left, left);
        const double narrower = std::fmin(block_right - block_left, right - left);
        joins = overlap >= 0.6 * std::fmax(narrower, 1.0);
      }
    }
    if (joins) {
      blocks.back().insert(blocks.back().end(), group.begin(), group.end());
      block_left = std::fmin(block_left, left);
      block_right = std::fmax(block_right, right);
    } else {
      blocks.push_back(group);
      block_left = left;
      block_right = right;
    }
  }
  return blocks;
}

void remove_covered_tables(std::vector<Table>& tables, WorkBudget& budget) {
  const std::size_t n = tables.size();
  std::vector<bool> keep(n, true);
  for (std::size_t i = 0; i < n; ++i) {
    const Table& small = tables[i];
    const double threshold = 0.75 * std::fmax(box_area(small), 1.0);
    if (!budget.spend(n)) break;
    for (std::size_t j = 0; j < n; ++j) {
      if (j == i || !keep[j]) continue;
      const Table& big = tables[j];
      if (overlap_area(small, big) >= threshold && big.columns >= small.columns &&
          static_cast<double>(big.rows) >= 0.6 * static_cast<double>(small.rows) &&
          (big.columns > small.columns || big.rows > small.rows)) {
        keep[i] = false;
        break;
      }
    }
  }
  std::vector<Table> kept;
  kept.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    if (keep[i]) kept.push_back(std::move(tables[i]));
  }
  tables = std::move(kept);
}

void extend_tables_downward(std::vector<Table>& tables, std::span<const TextLine> lines,
                            std::span<const PaintedPath> paths, WorkBudget& budget) {
  std::vector<Box> boxes;
  boxes.reserve(tables.size());
  for (const Table& t : tables)
    boxes.push_back({t.x0, t.y0, t.x1, t.y1});
  for (std::size_t i = 0; i < tables.size(); ++i) {
    Table& table = tables[i];
    const std::vector<double> xs = column_edges(table);
    if (table.rows < 1 || table.columns < 2 || table.row_heights.size() < table.rows ||
        table.row_rules.size() <= table.rows || !table.row_rules[table.rows] ||
        xs.size() != table.columns + 1)
      continue;
    std::vector<AddedRow> added = rows_below(table, i, boxes, lines, xs, budget);
    if (!added.empty()) extend_table(table, std::move(added), paths, xs);
  }
}

namespace {

// Every table source in its order and the clean-up passes, for text read from
// left to right.
std::vector<Table> detect_upright_tables(std::span<const PaintedPath> paths,
                                         std::span<const TextLine> lines,
                                         std::optional<PageSize> page_size, bool word_output,
                                         bool select_runs_by_centre) {
  std::vector<Ruling> found = ruling_candidates(paths, lines);
  drop_strike_through_rulings(found, lines);
  const std::vector<Ruling> rulings = merge_collinear_rulings(found);
  if (rulings.empty()) return {};
  const std::vector<RulingComponent> components = group_rulings(rulings);
  const std::vector<ComponentBox> boxes = component_boxes(components);
  WorkBudget budget{.limit = kDriverBudget};

  // The ruled builders, per component in order.
  std::vector<Table> tables;
  std::vector<ComponentBox> others;
  for (std::size_t i = 0; i < components.size(); ++i) {
    const RulingComponent& component = components[i];
    // Both builders refuse a component of fewer than three rulings before they
    // look at the text or the paths.
    const std::size_t scanned =
        component.rulings.size() >= 3 ? lines.size() + paths.size() : std::size_t{0};
    if (!budget.spend(component.rulings.size() + boxes.size() + scanned)) break;
    others.clear();
    for (std::size_t j = 0; j < boxes.size(); ++j) {
      if (j != i) others.push_back(boxes[j]);
    }
    std::optional<Table> table = ruled_component_table(component.rulings, lines, paths, others,
                                                       word_output, select_runs_by_centre, budget);
    if (table) tables.push_back(std::move(*table));
  }

  // Rules-only tables, each measured against everything found before it.
  for (Table& candidate : build_rules_only_tables(found, lines, paths)) {
    if (!budget.spend(tables.size() + 1)) break;
    if (inside_column_ruled_table(tables, candidate) || dominated_by_any(tables, candidate))
      continue;
    tables.push_back(std::move(candidate));
  }

  // Borderless tables, one block of lines at a time.
  const std::size_t before_borderless = tables.size();
  for (const std::vector<const TextLine*>& block : group_line_blocks(lines)) {
    if (!budget.spend(block.size() + rulings.size() + paths.size() + tables.size() + 1)) break;
    std::optional<Table> candidate = detect_borderless_tables(block, rulings, paths);
    if (!candidate) continue;
    const std::span<const Table> earlier(tables.data(), before_borderless);
    if (inside_earlier_table(earlier, *candidate) || dominated_by_any(tables, *candidate)) continue;
    tables.push_back(std::move(*candidate));
  }

  // At most one grid of stroked boxes.
  if (std::optional<Table> grid = build_box_grid_table(paths, lines, tables)) {
    tables.push_back(std::move(*grid));
  }

  remove_covered_tables(tables, budget);
  extend_tables_downward(tables, lines, paths, budget);
  if (page_size) {
    std::erase_if(tables, [&](const Table& t) {
      return is_page_frame_table(t, page_size->width, page_size->height);
    });
  }
  return tables;
}

// Text set a quarter turn from the horizontal (a table printed sideways, or a
// landscape page stored upright) is read in the frame where it runs from left
// to right, the page's quarter turn clockwise (`rotation` 90) for text running
// up the page, anticlockwise (270) for text running down it.
struct QuarterTurn {
  double angle = 0;
  std::int32_t rotation = 0;
};
constexpr QuarterTurn kQuarterTurns[] = {{90, 90}, {-90, 270}};

bool runs_at(double angle, double turn) {
  return std::fabs(std::remainder(angle - turn, 360.0)) < kUnrotatedAngle;
}

// A point of the page in the turned frame, and back; w and h are the page's
// width and height.
void to_frame(double& x, double& y, std::int32_t rotation, double w, double h) {
  const double px = x;
  if (rotation == 90) {
    x = y;
    y = w - px;
  } else {
    x = h - y;
    y = px;
  }
}
void from_frame(double& x, double& y, std::int32_t rotation, double w, double h) {
  const double fx = x;
  if (rotation == 90) {
    x = w - y;
    y = fx;
  } else {
    x = y;
    y = h - fx;
  }
}

std::size_t characters_inside(std::span<const TextLine> lines, const Box& box, double turn,
                              bool at_turn) {
  std::size_t n = 0;
  for (const TextLine& line : lines) {
    if (runs_at(line.angle, turn) != at_turn) continue;
    if (!box.contains((line.x0 + line.x1) / 2, (line.y0 + line.y1) / 2)) continue;
    for (std::size_t pos = 0; pos < line.text.size();) {
      if (!is_white_space(next_code_point(line.text, pos))) ++n;
    }
  }
  return n;
}

// The tables whose text runs a quarter turn from the horizontal, found in the
// frame where it reads from left to right, added in place of the tables the
// upright reading made of the same rules. Each keeps its grid in the reading
// frame (rows from the first line read down, widths along the text) and gets
// its box on the page; its rule pieces, which lie in that frame, are dropped.
void add_quarter_turned_tables(std::vector<Table>& tables, std::span<const PaintedPath> paths,
                               std::span<const TextLine> lines, std::optional<PageSize> page_size,
                               bool word_output, bool select_runs_by_centre) {
  const double w = page_size ? page_size->width : 0;
  const double h = page_size ? page_size->height : 0;
  for (const QuarterTurn& turn : kQuarterTurns) {
    std::vector<TextLine> turned;
    for (const TextLine& line : lines) {
      if (!runs_at(line.angle, turn.angle)) continue;
      std::vector<TextRun> runs = line.runs;
      for (TextRun& run : runs) {
        to_frame(run.x, run.y, turn.rotation, w, h);
        run.angle = std::remainder(run.angle - turn.angle, 360.0);
      }
      if (std::optional<TextLine> upright = build_text_line(std::move(runs)))
        turned.push_back(std::move(*upright));
    }
    if (turned.empty()) continue;
    std::vector<PaintedPath> frame_paths;
    frame_paths.reserve(paths.size());
    for (const PaintedPath& path : paths)
      frame_paths.push_back(turn_path_upright(path, turn.rotation, w, h));
    const std::optional<PageSize> frame_size =
        page_size ? std::optional<PageSize>(PageSize{h, w}) : std::nullopt;
    for (Table& table : detect_upright_tables(frame_paths, turned, frame_size, word_output,
                                              select_runs_by_centre)) {
      // Sideways text among drawn lines is as often a diagram as a table: the
      // grid must hold text in at least three of every ten of its places.
      const auto filled =
          static_cast<double>(std::count_if(table.cells.begin(), table.cells.end(),
                                            [](const TableCell& c) { return !is_blank(c.text); }));
      if (!(filled > 0 &&
            filled >= 0.3 * static_cast<double>(table.rows) * static_cast<double>(table.columns)))
        continue;
      PointBounds corners;
      for (double x : {table.x0, table.x1}) {
        for (double y : {table.y0, table.y1}) {
          double px = x, py = y;
          from_frame(px, py, turn.rotation, w, h);
          corners.add(px, py);
        }
      }
      const Box box = corners;
      // Upright text over the same place outweighing the turned text (a table
      // with a few sideways headings) keeps the upright reading.
      if (characters_inside(lines, box, turn.angle, true) <=
          characters_inside(lines, box, turn.angle, false))
        continue;
      table.x0 = box.x0;
      table.y0 = box.y0;
      table.x1 = box.x1;
      table.y1 = box.y1;
      const double area = box_area(table);
      std::erase_if(tables, [&](const Table& t) {
        return overlap_area(t, table) >= 0.5 * std::fmax(std::fmin(box_area(t), area), 1.0);
      });
      table.column_rule_pieces.clear();
      table.row_rule_pieces.clear();
      for (TableCell& cell : table.cells) {
        for (std::vector<CellRun>& line : cell.lines) {
          for (CellRun& run : line)
            from_frame(run.x, run.y, turn.rotation, w, h);
        }
      }
      tables.push_back(std::move(table));
    }
  }
}

} // namespace

std::vector<Table> detect_tables(std::span<const PaintedPath> paths,
                                 std::span<const TextLine> lines, std::optional<PageSize> page_size,
                                 bool word_output, bool select_runs_by_centre) {
  std::vector<Table> tables =
      detect_upright_tables(paths, lines, page_size, word_output, select_runs_by_centre);
  add_quarter_turned_tables(tables, paths, lines, page_size, word_output, select_runs_by_centre);
  std::stable_sort(tables.begin(), tables.end(),
                   [](const Table& a, const Table& b) { return total_order_less(b.y1, a.y1); });
  return tables;
}

std::vector<Table> detect_tables_for_excel(std::span<const PaintedPath> paths,
                                           std::span<const TextLine> lines, double page_width,
                                           double page_height) {
  return detect_tables(paths, lines, PageSize{page_width, page_height}, false, true);
}

std::vector<Table> detect_tables_for_word_flowing(std::span<const PaintedPath> paths,
                                                  std::span<const TextLine> lines,
                                                  double page_width, double page_height) {
  return detect_tables(paths, lines, PageSize{page_width, page_height}, true, true);
}

std::vector<Table> detect_tables_for_word_precise(std::span<const PaintedPath> paths,
                                                  std::span<const TextLine> lines,
                                                  double page_width, double page_height) {
  return detect_tables(paths, lines, PageSize{page_width, page_height}, true, false);
}

} // namespace tolvex
