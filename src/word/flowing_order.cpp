/*
 * Puts the content of a flowing page into reading order and writes it into the section element by
 * element. order_flow_entries first tries the two-column reading and otherwise sorts by top edge;
 * emit_flow then feeds the entries to a FlowWriter. The writer collects consecutive lines in an
 * open block for as long as line_joins_block accepts them, and writes that block out before any
 * other element and at the end. Gaps between elements come from a shared state holding the bottom
 * of the last element, so entries must arrive in reading order. Tables pass through flowing_table,
 * which fits them to the text width.
 */
#include "word/flowing_order.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "base/numeric.h"
#include "word/flow_blocks.h"
#include "word/paint_order.h"
#include "word/tables_to_word.h"

namespace tolvex {
namespace {

// Rows of a table set in the flow beyond those its row heights give; a table
// claiming more rows is cut there.
constexpr std::uint64_t kMaxExtraRows = 4096;

double width_of(const TextLine& line) { return line.x1 - line.x0; }

// The numeric order matters: two_column_order compares these values to order lines with equal
// tops, which puts a spanning line after the column lines level with it.
enum class Side : std::uint8_t { Left = 0, Right = 1, Spanning = 2 };

// order_flow_entries takes row_top of each picture row before emit_flow writes anything, so a bad
// index throws while the section is still untouched.
const PlacedImage& image_at(std::span<const PlacedImage> images, std::size_t index) {
  if (index >= images.size()) throw std::out_of_range("picture row index outside the pictures");
  return images[index];
}

// The largest y1 of the row's pictures, and the lowest y0.
double row_top(std::span<const std::size_t> row, std::span<const PlacedImage> images) {
  // An empty row yields -infinity. std::fmax passes over a NaN, so one bad coordinate does not
  // spoil the result.
  double top = -std::numeric_limits<double>::infinity();
  for (std::size_t i : row)
    top = std::fmax(top, image_at(images, i).y1);
  return top;
}

double row_bottom(std::span<const std::size_t> row, std::span<const PlacedImage> images) {
  double bottom = std::numeric_limits<double>::infinity();
  for (std::size_t i : row)
    bottom = std::fmin(bottom, image_at(images, i).y0);
  return bottom;
}

// Whether a list of grid-line flags has one flag more than there are cells.
bool one_more(std::size_t flags, std::uint64_t cells) { return flags > 0 && flags - 1 == cells; }

// The walk over the flow entries: the open block and what was emitted last.
class FlowWriter {
public:
  // Keeps references to all four arguments, so they must outlive the writer.
  FlowWriter(WordSection& section, const FlowContent& content, const FlowPage& page,
             const EmbeddedFamilies& families)
      : section_(section), content_(content), page_(page), families_(families) {}

  // The index is not checked here; it must come from order_flow_entries run over the same content.
  void line(std::size_t index) {
    const StyledLine& cur = content_.lines[index];
    if (!block_.empty() &&
        !line_joins_block(content_.lines, block_, cur, page_.area.text_width, page_.area.pitch))
      emit_block();
    block_.push_back(index);
  }

  // The block goes out first, both to keep the reading order and because gap_to reads the state
  // that emit_block passes to emit_paragraphs.
  void table(const Table& table) {
    emit_block();
    space_for(gap_to(table.y1), 0.6);
    add_table(section_, flowing_table(table, page_.area, families_));
    after_element(table.y0);
  }

  // A single picture gets its own paragraph whatever its turn. In a longer row the pictures turned
  // a quarter are written first, each alone, and the others then share one paragraph.
  void image_row(std::span<const std::size_t> row) {
    emit_block();
    // Without this return an empty row would give a top of -infinity and so an infinite gap.
    if (row.empty()) return;
    const TextArea& area = page_.area;
    double gap = gap_to(row_top(row, content_.images));
    auto alone = [&](const PlacedImage& image) {
      placed_ +=
          emit_image_paragraph(section_, image, area.left, area.content_right, area.text_width,
                               page_.content_height, page_.page_height, gap);
      // The gap belongs above the row as a whole, so the first paragraph written uses it up and
      // the later ones, the shared one included, get 0.
      gap = 0;
    };
    if (row.size() == 1) {
      alone(image_at(content_.images, row.front()));
    } else {
      std::vector<const PlacedImage*> shared;
      for (std::size_t i : row) {
        const PlacedImage& image = image_at(content_.images, i);
        const std::int32_t turn = picture_turn(image);
        if (turn == 90 || turn == 270) {
          alone(image);
        } else {
          shared.push_back(&image);
        }
      }
      share_paragraph(shared, gap);
    }
    after_element(row_bottom(row, content_.images));
  }

  void reserve(const Box& region) {
    emit_block();
    const bool formula = std::find(content_.formulas.begin(), content_.formulas.end(), region) !=
                         content_.formulas.end();
    // The extra 12 points for a formula count only when the region opens a new reserve; the branch
    // for regions side by side replaces the height.
    double height = region.y1 - region.y0 + (formula ? 12 : 0);
    // Regions side by side share their space: a region that starts above the
    // bottom of the space just reserved only adds what reaches below it.
    const bool beside = reserved_bottom_ && region.y1 > *reserved_bottom_;
    // If the last reserve ended at 600, a region from 690 down to 560 adds only 600 - 560 = 40
    // points. One that ends at 620 gives -20, so it adds nothing and the bottom stays at 600 for
    // the next region.
    if (beside) {
      height = *reserved_bottom_ - region.y0;
      if (!(height > 0)) return;
    } else {
      space_for(gap_to(region.y1), 0.6);
    }
    WordParagraph& paragraph = add_paragraph(section_);
    // The height becomes the exact line spacing of an empty paragraph, and is kept at 1 point or
    // more.
    paragraph.line_spacing = std::fmax(height, 1);
    paragraph.line_rule = LineRule::Exact;
    paragraph.space_before = 0;
    paragraph.space_after = 0;
    const double bottom = beside ? std::fmin(*reserved_bottom_, region.y0) : region.y0;
    after_element(bottom);
    // Must follow after_element, which clears this value.
    reserved_bottom_ = bottom;
  }

  // Must be the last call: the final block stays unwritten until then.
  std::uint64_t finish() {
    emit_block();
    return placed_;
  }

private:
  void emit_block() {
    // With no open block this leaves reserved_bottom_ alone, which lets two reserves in direct
    // succession share their space; text written between them ends the sharing.
    if (block_.empty()) return;
    emit_paragraphs(section_, content_.lines, block_, state_, page_.area, families_);
    block_.clear();
    reserved_bottom_.reset();
  }

  // 0.8 of the distance from the bottom of what was emitted last down to `top`.
  double gap_to(double top) const {
    // Nothing has been emitted yet, so the first element gets no gap. Later, a bottom at 700 and a
    // top at 650 give 0.8 * 50 = 40, and an element that overlaps the previous one gives 0.
    if (!state_.previous_bottom) return 0;
    return 0.8 * std::fmax(*state_.previous_bottom - top, 0);
  }

  // Keeps a gap above `threshold` before the next element: as the space after
  // the last paragraph when that is an ordinary paragraph with runs, else as
  // an empty paragraph of that height.
  void space_for(double gap, double threshold) {
    // Written as a negated comparison so that a NaN gap also adds nothing.
    if (!(gap > threshold)) return;
    if (!section_.blocks.empty()) {
      if (auto* block = std::get_if<ParagraphBlock>(&section_.blocks.back())) {
        // Framed paragraphs and those without runs, such as the ones reserve writes, are not
        // stretched; the gap then gets a paragraph of its own, as it does after a table.
        if (!block->paragraph.frame && !block->paragraph.runs.empty()) {
          block->paragraph.space_after += gap;
          return;
        }
      }
    }
    WordParagraph& paragraph = add_paragraph(section_);
    paragraph.line_spacing = std::fmax(gap, 1);
    paragraph.line_rule = LineRule::Exact;
    paragraph.space_before = 0;
    paragraph.space_after = 0;
  }

  // Forgets the baseline and line gap of the text above, so that they do not carry over to text
  // below the element; only the bottom edge remains for measuring the next gap.
  void after_element(double bottom) {
    reserved_bottom_.reset();
    state_.previous_baseline.reset();
    state_.previous_gap.reset();
    state_.previous_bottom = bottom;
    state_.last_was_text = false;
  }

  // The pictures of a row not turned a quarter, left to right in one
  // paragraph, tabbed to their places and scaled together to the text width
  // and the content height.
  void share_paragraph(std::vector<const PlacedImage*> shared, double gap) {
    if (shared.empty()) return;
    // Tabs only move to the right, so the pictures must be written in order of their left edges.
    std::stable_sort(shared.begin(), shared.end(), [](const PlacedImage* a, const PlacedImage* b) {
      return total_order_less(a->x0, b->x0);
    });
    const TextArea& area = page_.area;
    double leftmost = std::numeric_limits<double>::infinity();
    double rightmost = -std::numeric_limits<double>::infinity();
    double tallest = 0;
    for (const PlacedImage* image : shared) {
      leftmost = std::fmin(leftmost, image->x0);
      rightmost = std::fmax(rightmost, image->x1);
      tallest = std::fmax(tallest, image->y1 - image->y0);
    }
    // Pictures are only ever shrunk, all by one factor. With a text width of 400 and pictures
    // spanning 500 the scale is 0.8; if the tallest is 900 and the content height 700, then 720
    // exceeds 686 and the scale drops to 686 / 900, about 0.76.
    double scale = std::fmin(area.text_width / std::fmax(rightmost - leftmost, 1), 1);
    if (tallest * scale > 0.98 * page_.content_height)
      scale = std::fmin(scale, 0.98 * page_.content_height / std::fmax(tallest, 1));
    WordParagraph& paragraph = add_paragraph(section_);
    paragraph.space_before = gap;
    paragraph.space_after = 0;
    // The indent places the first picture; each later one gets a tab stop at its own offset from
    // the left of the text area.
    paragraph.indent_left = std::fmax(leftmost - area.left, 0);
    paragraph.indent_right = 0;
    for (std::size_t k = 0; k < shared.size(); ++k) {
      const PlacedImage& image = *shared[k];
      if (k > 0) {
        add_tab_stop(paragraph, std::fmax(image.x0 - area.left, 0));
        add_tab_run(paragraph);
      }
      add_inline_picture(paragraph, image.image.bytes, image.image.kind == ImageKind::Jpeg,
                         (image.x1 - image.x0) * scale, (image.y1 - image.y0) * scale,
                         picture_turn(image), image.crop_left, image.crop_top, image.crop_right,
                         image.crop_bottom, image.flip_x, image.flip_y);
      ++placed_;
    }
  }

  // Borrowed for the length of one emit_flow call.
  WordSection& section_;
  const FlowContent& content_;
  const FlowPage& page_;
  const EmbeddedFamilies& families_;
  FlowState state_;
  // Indices into content_.lines of the paragraph being collected, in reading order; empty when no
  // paragraph is open.
  std::vector<std::size_t> block_;
  std::optional<double> reserved_bottom_; // bottom of the reserve written last, when it was last
  std::uint64_t placed_ = 0;
};

} // namespace

std::optional<std::vector<std::size_t>> two_column_order(const FlowContent& content,
                                                         const FlowPage& page) {
  const std::span<const StyledLine> lines = content.lines;
  const double left = page.area.left;
  const double right = page.area.content_right;
  const double cw = right - left;
  if (!content.tables.empty() || !content.image_rows.empty() || !(cw >= 120) || lines.size() < 6)
    return std::nullopt;
  // Only narrow lines are used to look for the gutter, since a full-width heading would cover it.
  const std::vector<std::size_t> narrow = collect_short_item_indices(lines, cw);
  if (narrow.size() < 4) return std::nullopt;

  std::vector<const TextLine*> extents;
  extents.reserve(narrow.size());
  for (std::size_t i : narrow)
    extents.push_back(&lines[i].line);
  std::stable_sort(extents.begin(), extents.end(), [](const TextLine* a, const TextLine* b) {
    return total_order_less(a->x0, b->x0);
  });
  std::vector<ColumnGap> gaps;
  // Sweeps the lines from left to right, with reach as the furthest right edge so far. Lines at 50
  // to 280 and 52 to 275 followed by one at 310 give the gap 280 to 310, because 310 is more than
  // 6 past 280.
  double reach = extents.front()->x1;
  for (std::size_t k = 1; k < extents.size(); ++k) {
    if (extents[k]->x0 > reach + 6) gaps.push_back({reach, extents[k]->x0});
    reach = std::fmax(reach, extents[k]->x1);
  }
  // The gap must lie clear of the outer fifths of the text area: with edges 50 and 550 it has to
  // start after 150 and end before 450.
  auto inner = std::find_if(gaps.begin(), gaps.end(), [&](const ColumnGap& gap) {
    return gap.start > left + 0.2 * cw && gap.end < right - 0.2 * cw;
  });
  if (inner == gaps.end()) return std::nullopt;
  const std::span<const ColumnGap> after(inner + 1, gaps.end());
  // Starts from the first inner gap and lets the later ones compete with it.
  const ColumnGap gutter = widest_gap(after, *inner, left, 0.2 * cw, right);
  const double g = (gutter.start + gutter.end) / 2;

  std::vector<Side> sides(lines.size());
  std::vector<std::size_t> left_lines;
  std::vector<std::size_t> right_lines;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const TextLine& line = lines[i].line;
    // Now every line is sorted, not only the narrow ones, with 2 points of slack. For a gutter
    // centre of 295, a line ending by 297 is left, one starting from 293 is right, and any other
    // spans.
    if (line.x1 <= g + 2) {
      sides[i] = Side::Left;
      left_lines.push_back(i);
    } else if (line.x0 >= g - 2) {
      sides[i] = Side::Right;
      right_lines.push_back(i);
    } else {
      sides[i] = Side::Spanning;
    }
  }
  if (left_lines.size() < 2 || right_lines.size() < 2) return std::nullopt;
  // At least 70 % as many lines must stand in the columns as there are narrow ones, so 10 narrow
  // lines need 7. Whole numbers keep the comparison exact.
  if (10 * (left_lines.size() + right_lines.size()) < 7 * narrow.size()) return std::nullopt;
  const VerticalExtent l = items_vertical_extent(lines, left_lines);
  const VerticalExtent r = items_vertical_extent(lines, right_lines);
  // The shorter column sets the scale: it must cover 12 % of the page height, and the two must
  // overlap by half of it. Columns from 700 to 300 and from 680 to 500 overlap by 180, where 90 is
  // enough.
  const double lower = std::fmin(l.high - l.low, r.high - r.low);
  if (!(lower >= 0.12 * page.page_height)) return std::nullopt;
  if (!(std::fmin(l.high, r.high) - std::fmax(l.low, r.low) >= 0.5 * lower)) return std::nullopt;

  std::vector<std::size_t> by_top(lines.size());
  for (std::size_t i = 0; i < by_top.size(); ++i)
    by_top[i] = i;
  std::stable_sort(by_top.begin(), by_top.end(), [&](std::size_t a, std::size_t b) {
    const double ta = lines[a].line.y1;
    const double tb = lines[b].line.y1;
    if (total_order_key(ta) != total_order_key(tb)) return total_order_less(tb, ta);
    return sides[a] < sides[b];
  });
  std::vector<std::size_t> order;
  order.reserve(lines.size());
  // The two lists are reused to hold the column lines gathered since the last spanning line.
  left_lines.clear();
  right_lines.clear();
  for (std::size_t i : by_top) {
    if (sides[i] == Side::Left) {
      left_lines.push_back(i);
    } else if (sides[i] == Side::Right) {
      right_lines.push_back(i);
    } else {
      // A spanning line closes the band above it: the left lines, then the right ones, then the
      // line itself. The call empties both lists, so the next band starts afresh.
      sort_and_append_indices(lines, order, left_lines, right_lines);
      order.push_back(i);
    }
  }
  // Writes the band below the last spanning line, or the whole page when no line spans.
  sort_and_append_indices(lines, order, left_lines, right_lines);
  return order;
}

std::vector<FlowEntry> order_flow_entries(const FlowContent& content, const FlowPage& page) {
  std::vector<FlowEntry> entries;
  if (std::optional<std::vector<std::size_t>> columns = two_column_order(content, page)) {
    // No table or picture row is lost here, because two_column_order returns nothing when there
    // are any.
    entries.reserve(columns->size());
    for (std::size_t i : *columns)
      entries.push_back({FlowEntry::Kind::Line, i});
    return entries;
  }
  struct Keyed {
    FlowEntry entry;
    double key = 0;
  };
  std::vector<Keyed> keyed;
  for (std::size_t i = 0; i < content.lines.size(); ++i)
    keyed.push_back({{FlowEntry::Kind::Line, i}, content.lines[i].line.y1});
  for (std::size_t i = 0; i < content.tables.size(); ++i)
    keyed.push_back({{FlowEntry::Kind::Table, i}, content.tables[i].y1});
  // An empty row has the key -infinity and sorts below all finite tops.
  for (std::size_t i = 0; i < content.image_rows.size(); ++i)
    keyed.push_back(
        {{FlowEntry::Kind::ImageRow, i}, row_top(content.image_rows[i], content.images)});
  // The key is lowered by 16 so that text starting level with the region or just below its top
  // comes first: a region with its top at 500 sorts at 484, after a line at 490.
  for (std::size_t i = 0; i < content.reserved.size(); ++i)
    keyed.push_back({{FlowEntry::Kind::Reserve, i}, content.reserved[i].y1 - 16});
  // Equal keys keep the order of insertion: lines, tables, picture rows, reserved regions.
  std::stable_sort(keyed.begin(), keyed.end(),
                   [](const Keyed& a, const Keyed& b) { return total_order_less(b.key, a.key); });
  entries.reserve(keyed.size());
  for (const Keyed& k : keyed)
    entries.push_back(k.entry);
  return entries;
}

bool line_joins_block(std::span<const StyledLine> lines, std::span<const std::size_t> block,
                      const StyledLine& cur, double text_width, double pitch) {
  if (block.empty()) return false;
  if (block.back() >= lines.size()) throw std::out_of_range("block index outside the styled lines");
  const StyledLine& prev = lines[block.back()];
  const double tw = text_width;
  if (prev.large || cur.large || prev.border || cur.border) return false;
  if (has_large_line_gap(prev.line.runs, tw) || has_large_line_gap(cur.line.runs, tw)) return false;
  if (is_toc_line(prev.line.text) || is_toc_line(cur.line.text)) return false;
  const double larger = std::fmax(prev.size, cur.size);
  // Sizes 10 and 10.5 may join, 10 and 11 may not. The divisor is at least 1, so a size of 0 does
  // no harm.
  if (!(larger / std::fmax(std::fmin(prev.size, cur.size), 1) <= 1.08)) return false;
  const double dy = prev.line.y1 - cur.line.y1;
  // A line well above the previous one, as at the jump to the top of the right column, has a
  // negative distance and starts a new block.
  if (!(dy >= -0.5 && dy <= std::fmax(1.5 * pitch, 2.2 * larger))) return false;
  // For a pitch of 14 and a size of 10, lines join up to a distance of 16.8, the larger of 1.2 *
  // 14 and 1.35 * 10.
  if (dy > 1.2 * pitch && dy > 1.35 * larger) return false;

  const TextLine& p = prev.line;
  const TextLine& c = cur.line;
  const double block_left = min_left_of_indices(block, lines);
  const double tolerance = std::fmax(0.4 * cur.size, 1.5);
  // Compares sums of edges, which are twice the centres: at a text width of 400 the limit of 48
  // allows centres 24 apart.
  const bool centred_pair = std::fabs((p.x0 + p.x1) - (c.x0 + c.x1)) <= std::fmax(0.12 * tw, 8) &&
                            width_of(p) < 0.9 * tw && width_of(c) < 0.9 * tw;
  const bool indented = c.x0 > block_left + tolerance;
  bool aligned = false;
  // An unindented line continues the paragraph only if the previous line fills 75 % of the text
  // width, as a shorter one is taken for a paragraph's end. An indented line needs a shared centre
  // or, when the right edges agree, a width below 95 %.
  if (std::fabs(p.x1 - c.x1) <= std::fmax(0.05 * tw, 4)) {
    aligned = indented ? centred_pair || width_of(c) < 0.95 * tw : width_of(p) >= 0.75 * tw;
  } else {
    aligned = indented ? centred_pair : width_of(p) >= 0.75 * tw;
  }
  if (!aligned) return false;
  return !detect_list_marker(c.text);
}

WordTable flowing_table(const Table& table, const TextArea& area,
                        const EmbeddedFamilies& families) {
  const double tw = area.text_width;
  double total = 0;
  for (double w : table.column_widths)
    total += w;
  // Columns are only narrowed, and half a point of excess is tolerated: 500 points in a text width
  // of 400 give 0.8. A total of 0 keeps the scale at 1.
  const double scale = total > 0 && total > tw + 0.5 ? tw / total : 1;
  WordTable word;
  word.column_widths.reserve(table.column_widths.size());
  for (double w : table.column_widths)
    word.column_widths.push_back(w * scale);
  const double centre = (area.left + area.content_right) / 2;
  // At a text width of 400 the table must end up narrower than 368, with its page centre within 24
  // of the text area's.
  const bool centred = total * scale < 0.92 * tw &&
                       std::fabs((table.x0 + table.x1) / 2 - centre) <= std::fmax(0.06 * tw, 4);
  // Grid flags are taken over only when both lists fit the table, with one flag more than there
  // are rows and columns.
  if (one_more(table.row_rules.size(), table.rows) &&
      one_more(table.column_rules.size(), table.columns))
    word.rules = TableRules{table.row_rules, table.column_rules};

  // Row heights from the page, cut to the rows or completed, then fitted to the
  // lines of text that the row's cells hold.
  const double text_size = std::fmax(table.text_size, 1);
  // Bounds the vectors below whatever row count the table claims: with 3 row heights, at most 4099
  // rows are kept.
  const std::uint64_t rows = std::min<std::uint64_t>(
      table.rows, static_cast<std::uint64_t>(table.row_heights.size()) + kMaxExtraRows);
  std::vector<double> heights(
      table.row_heights.begin(),
      table.row_heights.begin() +
          static_cast<std::ptrdiff_t>(std::min<std::uint64_t>(rows, table.row_heights.size())));
  heights.resize(static_cast<std::size_t>(rows), 1.2 * text_size);
  std::vector<double> line_counts(heights.size(), 1);
  std::vector<double> sizes(heights.size(), text_size);
  for (const TableCell& cell : table.cells) {
    if (cell.row >= rows) continue;
    const std::uint64_t span = std::max<std::uint64_t>(cell.row_span, 1);
    // A cell's lines are spread over the rows it spans, rounded up: 5 lines over 2 rows count as 3
    // in each.
    const double count =
        std::ceil(static_cast<double>(std::max<std::size_t>(cell.lines.size(), 1)) /
                  static_cast<double>(span));
    double size = text_size;
    for (const std::vector<CellRun>& line : cell.lines) {
      for (const CellRun& run : line)
        size = std::fmax(size, run.size);
    }
    // Taking the smaller of the span and the rows left keeps the sum from overflowing; the
    // subtraction relies on the row check above.
    const std::uint64_t end = cell.row + std::min(span, rows - cell.row);
    for (std::uint64_t r = cell.row; r < end; ++r) {
      line_counts[r] = std::fmax(line_counts[r], count);
      sizes[r] = std::fmax(sizes[r], size);
    }
  }
  for (std::size_t r = 0; r < heights.size(); ++r) {
    // The page height is cut to what the text needs, but never below 1.05 of the type size. Two
    // lines of size 10 turn a height of 60 into 26, and a height of 8 becomes 10.5.
    heights[r] =
        std::fmax(std::fmin(heights[r], line_counts[r] * sizes[r] * 1.2 + 2), 1.05 * sizes[r]);
  }

  word.cells =
      table_cells_to_word_flowing(table.cells, word.column_widths, heights, scale, families);
  // Moved only now, because building the cells still reads the heights.
  word.row_heights = std::move(heights);
  word.x = table.x0;
  word.y = table.y0;
  word.rows = rows;
  word.columns = table.columns;
  word.font_size = table.text_size;
  // A centred table is placed by its alignment, so an indent would shift it.
  word.indent = centred ? 0 : std::fmax(table.x0 - area.left, 0);
  word.floating = false;
  word.alignment = centred ? ParagraphAlignment::Center : ParagraphAlignment::Left;
  return word;
}

std::uint64_t emit_flow(WordSection& section, const FlowContent& content, const FlowPage& page,
                        const EmbeddedFamilies& families) {
  FlowWriter writer(section, content, page, families);
  // The full order is worked out before the first write, and its indices come from the same
  // content, so the lookups below stay within their lists.
  for (const FlowEntry& entry : order_flow_entries(content, page)) {
    switch (entry.kind) {
    case FlowEntry::Kind::Line: writer.line(entry.index); break;
    case FlowEntry::Kind::Table: writer.table(content.tables[entry.index]); break;
    case FlowEntry::Kind::ImageRow: writer.image_row(content.image_rows[entry.index]); break;
    case FlowEntry::Kind::Reserve: writer.reserve(content.reserved[entry.index]); break;
    }
  }
  return writer.finish();
}

} // namespace tolvex
