/*
 * Finds out which painted paths of a page belong to its text and which remain drawings.
 * style_flow_lines turns small marks into bullets and rules into paragraph borders, passes rules
 * and colour boxes on for styling, and gathers the indices of used paths in one consumed set.
 * emit_drawings then leaves out that set and the table borders. Bullets must be taken first
 * because they change the lines that later steps read, and the last steps need the styled spans.
 * The indices are positions in `paths`, so both functions must be given the same list.
 */
#include "word/flowing_paths.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <tuple>

#include "base/numeric.h"
#include "base/unicode.h"
#include "word/flow_blocks.h"
#include "word/flowing_geometry.h"
#include "word/measures.h"
#include "word/paint_order.h"
#include "word/path_box.h"

namespace tolvex {
namespace {

// Box comparisons of one page's shaded-box merge; a hostile page of countless
// coloured boxes keeps the boxes found once they are spent.
constexpr std::uint64_t kShadeMergeBudget = std::uint64_t{1} << 26;

// The lowest channel decides, so all three must be 250 or more.
bool near_white(Rgb color) { return color_channels(color).low >= 250; }

// Bright and clearly coloured: (255, 255, 0) passes, (180, 0, 0) is too dark, and (255, 200, 200)
// is too pale with a spread of only 55.
bool strong(Rgb color) {
  const ColorChannels c = color_channels(color);
  return c.high >= 200 && c.high - c.low >= 80;
}

// Weighted brightness from 0 for black to 255 for white, used to rank rules from dark to light.
double luma(Rgb color) { return 0.299 * color.red + 0.587 * color.green + 0.114 * color.blue; }

// A path that is also stroked has an outline that text formatting would lose, so the steps using
// this test leave it alone.
bool filled_only(const PaintedPath& path) { return path.fill && !path.stroke; }

// Boxes count as touching across a gap of up to 3 sideways and 2 up or down: one that ends at 100
// meets one that starts at 103, but not one that starts at 104.
bool touches(const ShadedBox& listed, const ShadedBox& box) {
  return listed.x0 - 3 <= box.x1 && listed.y0 - 2 <= box.y1 && box.x0 <= listed.x1 + 3 &&
         box.y0 <= listed.y1 + 2;
}

// The flow lines by bottom, for the paths that must meet a line vertically.
class LinesByBottom {
public:
  // Lines without a valid bottom are left out, as they have no place in the order the binary
  // search depends on. The object only views the lines, so they must outlive it and stay
  // unchanged.
  explicit LinesByBottom(std::span<const TextLine> lines) : lines_(lines) {
    for (std::size_t i = 0; i < lines.size(); ++i) {
      if (std::isnan(lines[i].y0)) continue;
      order_.push_back(i);
      tallest_ = std::fmax(tallest_, lines[i].y1 - lines[i].y0);
    }
    std::stable_sort(order_.begin(), order_.end(), [&](std::size_t a, std::size_t b) {
      return total_order_less(lines[a].y0, lines[b].y0);
    });
  }

  // Whether `visit` holds for one of the lines that may reach `low_top` (a
  // line no taller than the tallest line, its top at least there) and whose
  // bottom lies at most at `high_bottom`.
  template <class Visit> bool any(double low_top, double high_bottom, Visit visit) const {
    // A line whose top reaches low_top cannot start lower than low_top less the greatest height.
    // With a tallest line of 20 and a low_top of 502, the search starts at bottoms of 482. An
    // infinite height gives no such bound, so the search then starts at the first line.
    const double low = std::isfinite(tallest_) ? low_top - tallest_ : -kInf;
    auto it = std::lower_bound(order_.begin(), order_.end(), low,
                               [&](std::size_t i, double v) { return lines_[i].y0 < v; });
    // Bottoms rise along the order, so the first one above the limit ends the search. Shorter
    // lines that do not reach low_top are still visited, so the visitor has to test the overlap
    // itself.
    for (; it != order_.end() && lines_[*it].y0 <= high_bottom; ++it) {
      if (visit(lines_[*it])) return true;
    }
    return false;
  }

private:
  static constexpr double kInf = std::numeric_limits<double>::infinity();
  std::span<const TextLine> lines_;
  std::vector<std::size_t> order_;
  double tallest_ = 0;
};

// Step 3: small filled marks just left of a line's start become its bullet.
void take_bullets(std::vector<TextLine>& lines, std::span<const PaintedPath> paths, double left,
                  PathIndexSet& bullets) {
  if (lines.empty()) return;
  for (std::size_t i = 0; i < paths.size(); ++i) {
    const PaintedPath& path = paths[i];
    if (!filled_only(path)) continue;
    const std::optional<Box> box = path_box(path);
    if (!box) continue;
    const double w = box->width();
    const double h = box->height();
    // Marks from 0.8 to 7 in both directions qualify, with the longer side at most twice the
    // shorter: 3 by 6 passes and 3 by 7 does not. The negated tests also reject NaN.
    if (!(w >= 0.8 && w <= 7 && h >= 0.8 && h <= 7)) continue;
    if (!(2 * std::fmin(w, h) >= std::fmax(w, h))) continue;
    const double cx = (box->x0 + box->x1) / 2;
    const double cy = (box->y0 + box->y1) / 2;
    if (!(cx <= left + 30)) continue;
    // The first line that fits owns the mark. The mark's centre may lie up to 22 left of the
    // line's start, or 0.5 inside it, with 2.5 of slack above and below.
    auto owner = std::find_if(lines.begin(), lines.end(), [&](const TextLine& line) {
      return line.y0 - 2.5 <= cy && cy <= line.y1 + 2.5 && line.x0 - 22 <= cx &&
             cx <= line.x0 + 0.5;
    });
    if (owner == lines.end()) continue;
    // The path is consumed even if the line already begins with a bullet, or the mark would be
    // drawn beside the character.
    bullets.insert(i);
    TextLine& line = *owner;
    const std::string_view rest = trim_leading_white_space(line.text);
    if (rest.starts_with("\u2022")) continue;
    const double size = std::fmax(line.size, 1);
    TextRun bullet;
    bullet.text = "\u2022 ";
    bullet.font_name = line.runs.empty() ? std::string() : line.runs.front().font_name;
    bullet.x = cx;
    // The bullet shares the baseline of the line's first run. A line without runs has its baseline
    // put a quarter of the size above its bottom.
    bullet.y = line.runs.empty() ? line.y0 + 0.25 * size : line.runs.front().y;
    bullet.width = std::fmax(w, 1);
    bullet.size = std::fmax(0.85 * size, 1);
    bullet.color = path.fill_color;
    // The run list, the left edge and the text change together, since later steps read all three.
    // The new left edge also applies to the marks still to come, which are measured from it.
    line.runs.insert(line.runs.begin(), bullet);
    line.x0 = cx;
    line.text = "\u2022 " + std::string(rest);
  }
}

// Step 5: a line underlined by spanning border rules takes the darkest (then
// thickest) as its paragraph border; every such rule is the border's path.
std::vector<std::optional<ParagraphBorder>> paragraph_borders(std::span<const TextLine> lines,
                                                              const RuleIndex& rules,
                                                              double text_width,
                                                              PathIndexSet& border_paths) {
  // The result runs parallel to the lines, with an empty entry where no rule spans the line.
  std::vector<std::optional<ParagraphBorder>> borders(lines.size());
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const TextLine& line = lines[i];
    // The reach grows with the text but is at least 5: a size of 10 gives 7.5 and a size of 6
    // gives 5.
    const double gap = std::fmax(0.75 * std::fmax(line.size, 1), 5);
    const double reference = std::fmax(line.x1 - line.x0, 1);
    std::vector<const RuleSegment*> spanning =
        collect_spanning_rules(rules, text_width, reference, line, gap);
    if (spanning.empty()) continue;
    // Darker rules come first. The thickness comparison has its arguments swapped so that the
    // thicker of two equally dark rules wins.
    std::stable_sort(spanning.begin(), spanning.end(),
                     [](const RuleSegment* a, const RuleSegment* b) {
                       const double la = luma(a->color);
                       const double lb = luma(b->color);
                       if (la != lb) return la < lb;
                       return total_order_less(b->thickness, a->thickness);
                     });
    borders[i] = ParagraphBorder{color_text(spanning.front()->color),
                                 clamp_or_low(spanning.front()->thickness, 0.5, 2.25)};
    // Rules that lost the choice are taken too, otherwise they would still be drawn next to the
    // paragraph border that replaces them.
    for (const RuleSegment* rule : spanning)
      border_paths.insert(rule->path_index);
  }
  return borders;
}

// Step 8: strong colour boxes behind a flow line are its highlighting.
void consume_highlight_boxes(std::span<const PaintedPath> paths, std::span<const Table> tables,
                             const LinesByBottom& lines, PathIndexSet& consumed) {
  for (std::size_t i = 0; i < paths.size(); ++i) {
    const PaintedPath& path = paths[i];
    if (!filled_only(path) || near_white(path.fill_color)) continue;
    const std::optional<Box> box = path_box(path);
    if (!box) continue;
    // The minimum height of 7 keeps thin rules out, and the maximum of 120 leaves large panels to
    // the drawings.
    if (!(box->height() <= 120 && box->width() >= 2 && box->height() >= 7)) continue;
    if (is_light_grey(path.fill_color) || !strong(path.fill_color)) continue;
    // Boxes centred in a table, or within 2 of one, are left to the table shading step.
    if (point_in_any_table((box->x0 + box->x1) / 2, (box->y0 + box->y1) / 2, tables, 2)) continue;
    // At least 2 of vertical overlap: the line's top at least 2 above the
    // box's bottom and its bottom at least 2 below the box's top.
    const bool behind = lines.any(box->y0 + 2, box->y1 - 2, [&](const TextLine& line) {
      const double across = std::fmin(line.x1, box->x1) - std::fmax(line.x0, box->x0);
      const double down = std::fmin(line.y1, box->y1) - std::fmax(line.y0, box->y0);
      return across >= 5 && down >= 2;
    });
    if (behind) consumed.insert(i);
  }
}

// Step 9: fills under a shaded table cell of the same colour are drawn by the
// table.
void consume_table_shading(std::span<const PaintedPath> paths, std::span<const Table> tables,
                           PathIndexSet& consumed) {
  if (tables.empty()) return;
  // Each table's cell colours are gathered once, so the cells are not walked again for every path.
  // A fill is then matched by its centre lying in the table and its colour being among these.
  std::vector<std::vector<Rgb>> shades(tables.size());
  for (std::size_t t = 0; t < tables.size(); ++t) {
    for (const TableCell& cell : tables[t].cells) {
      if (cell.shading) shades[t].push_back(*cell.shading);
    }
  }
  for (std::size_t i = 0; i < paths.size(); ++i) {
    const PaintedPath& path = paths[i];
    if (!filled_only(path)) continue;
    const std::optional<Box> box = path_box(path);
    if (!box) continue;
    const double cx = (box->x0 + box->x1) / 2;
    const double cy = (box->y0 + box->y1) / 2;
    for (std::size_t t = 0; t < tables.size(); ++t) {
      if (!box_of(tables[t]).contains(cx, cy)) continue;
      if (std::find(shades[t].begin(), shades[t].end(), path.fill_color) != shades[t].end()) {
        consumed.insert(i);
        break;
      }
    }
  }
}

// Step 10: border rules that a decorated span shows as its underline or
// strike-through.
void consume_decoration_rules(std::span<const StyledLine> lines, const RuleIndex& rules,
                              PathIndexSet& consumed) {
  if (rules.rules().empty()) return;
  for (const StyledLine& line : lines) {
    const double limit = 1.2 * std::fmax(line.line.x1 - line.line.x0, 1) + 4;
    for (const StyledSpan& span : line.spans) {
      if (!span.underline && !span.strike) continue;
      const TextRun& run = span.run;
      const double s = std::fmax(run.size, 1);
      auto take = [&](double low, double high) {
        for (std::size_t k : rules.positions_between(run.y + low, run.y + high)) {
          const RuleSegment& rule = rules.rules()[k];
          const double overlap = std::fmin(run.x + run.width, rule.x1) - std::fmax(run.x, rule.x0);
          // The rule must run under or through at least 55 percent of the span. The separate test
          // for a positive overlap matters for spans of zero width, where 55 percent is 0 as well.
          if (overlap > 0 && overlap >= 0.55 * run.width && rule.x1 - rule.x0 <= limit)
            consumed.insert(rule.path_index);
        }
      };
      // The two windows lie around the baseline: at size 10, from 4.5 to 0.2 below it for
      // underlines and from 1.8 to 5.5 above it for strike-throughs.
      take(-0.45 * s, -0.02 * s);
      take(0.18 * s, 0.55 * s);
    }
  }
}

// A fill with its area worked out in advance, since it may be compared with many spans; index is
// its position in `paths`.
struct FilledPath {
  Box box;
  double area = 0;
  std::size_t index = 0;
};

// Step 11: the smallest fill of a span's highlight colour around the span.
void consume_highlight_fills(std::span<const StyledLine> lines, std::span<const PaintedPath> paths,
                             PathIndexSet& consumed) {
  if (paths.empty()) return;
  auto key = [](Rgb c) { return std::tuple(c.red, c.green, c.blue); };
  std::map<std::tuple<std::uint8_t, std::uint8_t, std::uint8_t>, std::vector<FilledPath>> fills;
  // Checked first, so that pages without highlighting skip measuring and grouping the paths.
  bool any_highlight = false;
  for (const StyledLine& line : lines) {
    for (const StyledSpan& span : line.spans)
      any_highlight = any_highlight || span.highlight.has_value();
  }
  if (!any_highlight) return;
  // Fills are grouped by exact colour, so each span looks only at those of its own highlight.
  // Paths that are also stroked take part here.
  for (std::size_t i = 0; i < paths.size(); ++i) {
    if (!paths[i].fill) continue;
    const std::optional<Box> box = path_box(paths[i]);
    if (box) fills[key(paths[i].fill_color)].push_back({*box, box->width() * box->height(), i});
  }
  for (const StyledLine& line : lines) {
    for (const StyledSpan& span : line.spans) {
      if (!span.highlight) continue;
      auto found = fills.find(key(*span.highlight));
      if (found == fills.end()) continue;
      const TextRun& run = span.run;
      const double s = std::fmax(run.size, 1);
      const double x0 = run.x;
      const double x1 = run.x + run.width;
      // The span's height is estimated from its baseline: at size 10 with a baseline of 100, the
      // text reaches from 97.5 to 108.5.
      const double y0 = run.y - 0.25 * s;
      const double y1 = run.y + 0.85 * s;
      const double least = std::fmax((x1 - x0) * (y1 - y0), 1);
      const FilledPath* best = nullptr;
      for (const FilledPath& fill : found->second) {
        // The fill must enclose the text box, with 1.5 of tolerance on each side. The area test
        // turns down fills that fit only through the tolerance and are smaller than the text
        // itself.
        if (!(fill.box.x0 <= x0 + 1.5 && fill.box.y0 <= y0 + 1.5 && fill.box.x1 >= x1 - 1.5 &&
              fill.box.y1 >= y1 - 1.5 && fill.area >= least))
          continue;
        // The smallest fill wins, so a larger panel of the same colour behind the highlight is
        // still drawn.
        if (!best || fill.area < best->area) best = &fill;
      }
      if (best) consumed.insert(best->index);
    }
  }
}

} // namespace

std::vector<ShadedBox> collect_shaded_boxes(std::span<const PaintedPath> paths) {
  std::vector<ShadedBox> boxes;
  std::uint64_t budget = kShadeMergeBudget;
  for (const PaintedPath& path : paths) {
    if (!path.fill || near_white(path.fill_color) || is_light_grey(path.fill_color)) continue;
    const std::optional<Box> found = path_box(path);
    if (!found) continue;
    // Heights from 1 are accepted here, while consume_highlight_boxes starts at 7. Being listed
    // here marks a box as possible shading and does not consume its path.
    if (!(found->height() <= 120 && found->width() >= 2 && found->height() >= 1)) continue;
    // Boxes of the same colour that touch grow into their common outline, so a background painted
    // in pieces is seen as one box.
    add_to_clusters(
        boxes, ShadedBox{found->x0, found->y0, found->x1, found->y1, path.fill_color}, budget,
        [](const ShadedBox& cluster, const ShadedBox& item) {
          return cluster.color == item.color && touches(cluster, item);
        },
        [](ShadedBox& item, const ShadedBox& cluster) {
          item = {std::fmin(item.x0, cluster.x0), std::fmin(item.y0, cluster.y0),
                  std::fmax(item.x1, cluster.x1), std::fmax(item.y1, cluster.y1), item.color};
        });
  }
  return boxes;
}

// Gives the usual distance between the tops of lines on the page, or 12 when there are no lines.
double line_pitch(std::span<const StyledLine> lines) {
  if (lines.empty()) return 12;
  std::vector<const StyledLine*> order;
  order.reserve(lines.size());
  double largest = 0;
  for (const StyledLine& line : lines) {
    order.push_back(&line);
    largest = std::fmax(largest, line.size);
  }
  // Sorted from the top of the page down, because the lines may arrive in another order and the
  // distances only make sense between neighbours.
  std::stable_sort(order.begin(), order.end(), [](const StyledLine* a, const StyledLine* b) {
    return total_order_less(b->line.y1, a->line.y1);
  });
  std::vector<double> kept;
  for (std::size_t i = 1; i < order.size(); ++i) {
    const double d = order[i - 1]->line.y1 - order[i]->line.y1;
    // Lines of one row and breaks between distant blocks are left out; at size 10 only distances
    // between 0.5 and 35 count.
    if (d > 0.5 && d < 3.5 * std::fmax(order[i - 1]->size, order[i]->size)) kept.push_back(d);
  }
  // With no usable distance the pitch is guessed from the largest size, taken as at least 10, so
  // the result is 12 or more.
  if (kept.empty()) return 1.2 * std::fmax(largest, 10);
  std::stable_sort(kept.begin(), kept.end(), total_order_less);
  return kept[kept.size() / 2];
}

// Changes flow_lines in place by adding bullets, and returns the styled lines in the same order
// together with the pitch and the consumed paths.
StyledFlow style_flow_lines(std::vector<TextLine>& flow_lines, std::span<const PaintedPath> paths,
                            std::span<const Table> tables, const FlowFrame& frame, double width,
                            double height) {
  StyledFlow flow;
  // Rules are collected twice with different limits. This set serves the decorations of the styled
  // lines, and border_rules below serves the paragraph borders and the search for decoration rules
  // already shown.
  const std::vector<RuleSegment> body_rules =
      collect_horizontal_rules(paths, tables, 0.92 * frame.text_width, 2.6);
  const std::vector<ShadedBox> shaded = collect_shaded_boxes(paths);
  PathIndexSet bullets;
  // This has to come before the borders and the styling, which read the left edge, text and runs
  // that a bullet changes.
  take_bullets(flow_lines, paths, frame.left, bullets);
  const std::vector<RuleSegment> border_rules =
      collect_horizontal_rules(paths, tables, 1.25 * frame.text_width, 3.5);
  const RuleIndex border_index(border_rules);
  PathIndexSet border_paths;
  const std::vector<std::optional<ParagraphBorder>> borders =
      paragraph_borders(flow_lines, border_index, frame.text_width, border_paths);

  const PageDecorations decorations(body_rules, shaded);
  flow.lines.reserve(flow_lines.size());
  for (std::size_t i = 0; i < flow_lines.size(); ++i) {
    StyledLine line = build_styled_line(flow_lines[i], frame.body_size, decorations);
    if (borders[i]) line.border = borders[i];
    flow.lines.push_back(std::move(line));
  }
  // The pitch needs the sizes of the styled lines, so it is measured once all of them are built.
  flow.pitch = line_pitch(flow.lines);

  // Built after the bullets were added and used while flow_lines stays unchanged, since it keeps a
  // view of the lines and an order based on their bottoms.
  const LinesByBottom by_bottom(flow_lines);
  consume_highlight_boxes(paths, tables, by_bottom, flow.consumed);
  flow.consumed.insert(bullets.begin(), bullets.end());
  flow.consumed.insert(border_paths.begin(), border_paths.end());
  consume_table_shading(paths, tables, flow.consumed);
  // This step and the next read the finished spans, so only decorations and highlights that the
  // text really shows remove a path from the drawings.
  consume_decoration_rules(flow.lines, border_index, flow.consumed);
  consume_highlight_fills(flow.lines, paths, flow.consumed);
  // White background rectangles are consumed as well, so they do not reach the drawings.
  const PathIndexSet white = white_background_rects(paths, width, height);
  flow.consumed.insert(white.begin(), white.end());
  return flow;
}

std::uint64_t emit_drawings(WordSection& section, std::span<const PaintedPath> paths,
                            std::span<const PlacedImage> images, const std::vector<bool>& anchored,
                            const PathIndexSet& consumed, std::span<const Table> tables,
                            double width, double height) {
  const TableBorders borders(tables);
  // The first test picks the anchored pictures, and an index beyond the end of `anchored` counts
  // as not anchored. The second passes the paths that are neither consumed as text formatting nor
  // borders of a table.
  return emit_in_paint_order(
      section, paths, images, width, height,
      [&](std::size_t i) { return i < anchored.size() && anchored[i]; },
      [&](std::size_t i) { return !consumed.contains(i) && !borders.is_border(paths[i]); });
}

} // namespace tolvex
