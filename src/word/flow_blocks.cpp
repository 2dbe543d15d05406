/*
 * Decides how the lines, tables, pictures and rules of a page flow into a Word section: which
 * texts are list markers or contents entries, how wide the margins are, which rules and regions
 * belong to what, and in what order the lines of two columns follow. Most functions only read
 * their arguments and return a result. The exceptions are the merging of two index lists, which
 * fills the output and empties both inputs, and the picture writer, which adds paragraphs to the
 * section. Positions are page points with y upwards, so the top of a line is its larger y.
 */
#include "word/flow_blocks.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

#include "base/numeric.h"
#include "base/unicode.h"
#include "word/flowing_geometry.h"

namespace tolvex {
namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();

constexpr std::u32string_view kBullets =
    U"\u2022\u00B7\u25AA\u25C6\u25CB\u25CF\u25E6\u2751\u2752\u2756";
// Up to three of these in a row are taken as one number, so 二十三、 opens a list item just as 三、
// does.
constexpr std::u32string_view kChineseNumerals = U"一二三四五六七八九十";
constexpr std::u32string_view kTocLeaders = U".\u00B7\u2026\u3002\uFF0E";

bool is_one_of(char32_t c, std::u32string_view set) { return set.find(c) != set.npos; }

bool is_ascii_digit(char32_t c) { return c >= '0' && c <= '9'; }

std::u32string code_points(std::string_view text) {
  std::u32string out;
  // The byte count is an upper bound for the number of characters, so the string does not grow
  // again in the loop.
  out.reserve(text.size());
  std::size_t pos = 0;
  while (pos < text.size())
    out.push_back(next_code_point(text, pos));
  return out;
}

// The length of the run of characters from `set` (or digits) at `at`, at most
// `limit + 1` so that a run longer than `limit` shows as such.
std::size_t run_length(std::u32string_view text, std::size_t at, std::size_t limit,
                       bool (*member)(char32_t)) {
  std::size_t n = 0;
  // With a limit of 3, "12345" stops at 4, which tells the caller that the run is too long without
  // reading all of it.
  while (at + n < text.size() && n <= limit && member(text[at + n]))
    ++n;
  return n;
}

bool is_chinese_numeral(char32_t c) { return is_one_of(c, kChineseNumerals); }

// Whether 1 to 3 characters of the kind start at `at`, closed by one of
// `closers`, with something visible after the closer.
bool numbered_marker_at(std::u32string_view text, std::size_t at, bool (*member)(char32_t),
                        std::u32string_view closers) {
  // "12. Item" gives 2 and finds its closer at index 2; "1234. Item" gives 4 and is refused. No
  // space is needed after the closer, so "1.Item" passes, while "12." alone fails.
  const std::size_t n = run_length(text, at, 3, member);
  if (n < 1 || n > 3) return false;
  const std::size_t closer = at + n;
  if (closer >= text.size() || !is_one_of(text[closer], closers)) return false;
  return std::any_of(text.begin() + static_cast<std::ptrdiff_t>(closer) + 1, text.end(),
                     [](char32_t c) { return !is_white_space(c); });
}

bool is_capital(char32_t c) { return c >= 'A' && c <= 'Z'; }

// Rules spanning the line: the exact test shared by both searches.
bool spans_line(const RuleSegment& rule, double text_width, double reference_width,
                const TextLine& line, double max_gap) {
  // The rule may fall 6 short of the reference width and stop 3 inside either end of the line.
  // With the line's bottom at 100 and a gap of 4, its height must lie in 96..101.
  const double length = rule.x1 - rule.x0;
  return length >= 0.5 * text_width && length + 6 >= reference_width && rule.x0 <= line.x0 + 3 &&
         rule.x1 >= line.x1 - 3 && rule.y <= line.y0 + 1 && line.y0 - rule.y <= max_gap;
}

// Edges of the page's content. The side edges are kept twice, for everything and for body text
// alone, because the body lists replace the full ones when they hold anything.
struct MarginLists {
  std::vector<double> lefts, rights, body_lefts, body_rights, bottoms, tops;

  void add_box(double x0, double y0, double x1, double y1, bool sides) {
    bottoms.push_back(y0);
    tops.push_back(y1);
    // Without sides the box still counts towards the top and bottom margins. With them it enters
    // the body lists too, so it is not lost when those take over.
    if (!sides) return;
    lefts.push_back(x0);
    body_lefts.push_back(x0);
    rights.push_back(x1);
    body_rights.push_back(x1);
  }
};

// Infinity for an empty list. fmin passes over a NaN operand, so one bad edge does not spoil the
// result.
double min_of(const std::vector<double>& values) {
  double m = kInfinity;
  for (double v : values)
    m = std::fmin(m, v);
  return m;
}

double max_of(const std::vector<double>& values) {
  double m = -kInfinity;
  for (double v : values)
    m = std::fmax(m, v);
  return m;
}

// (page rotation + picture rotation) modulo 360, in 0..359.
std::int32_t picture_turn(const PlacedImage& image) {
  // Both angles are widened before the addition, so that their sum cannot overflow 32 bits.
  const std::int64_t sum =
      static_cast<std::int64_t>(image.page_rotation) + static_cast<std::int64_t>(image.rotation);
  std::int64_t r = sum % 360;
  // The remainder takes the sign of the sum: -90 stays -90 and becomes 270 here.
  if (r < 0) r += 360;
  return static_cast<std::int32_t>(r);
}

// The element at `index`; a caller's index outside the list throws.
template <class T> const T& checked_at(std::span<const T> items, std::size_t index) {
  if (index >= items.size()) throw std::out_of_range("index outside the list it indexes");
  return items[index];
}

} // namespace

bool detect_list_marker(std::string_view text) {
  const std::u32string t = code_points(text);
  std::size_t start = 0;
  while (start < t.size() && is_white_space(t[start]))
    ++start;
  const std::u32string_view rest = std::u32string_view(t).substr(start);
  if (rest.empty()) return false;

  // 1. A leading bullet; 2. a trailing one, as right-to-left lines show it.
  if (is_one_of(rest.front(), kBullets)) return true;
  std::size_t end = rest.size();
  while (end > 0 && is_white_space(rest[end - 1]))
    --end;
  if (end > 0 && is_one_of(rest[end - 1], kBullets)) return true;

  // 3. Digits closed by a stop or bracket.
  if (numbered_marker_at(rest, 0, is_ascii_digit, U").、）")) return true;
  // 4. A parenthesised number.
  if ((rest.front() == U'(' || rest.front() == U'（') &&
      numbered_marker_at(rest, 1, is_ascii_digit, U").、）"))
    return true;
  // 5. A capital letter.
  if (rest.size() >= 2 && is_capital(rest[0]) && is_one_of(rest[1], U").、") &&
      std::any_of(rest.begin() + 2, rest.end(), [](char32_t c) { return !is_white_space(c); }))
    return true;
  // 6. Chinese numerals.
  return numbered_marker_at(rest, 0, is_chinese_numeral, U".．、");
}

// The leaders are counted anywhere in the text, not as one run, and an ellipsis character counts
// once. "Intro ...... 7" has six and ends in a digit, so it passes; five would not do.
bool is_toc_line(std::string_view text) {
  std::size_t leaders = 0;
  std::size_t pos = 0;
  while (pos < text.size()) {
    if (is_one_of(next_code_point(text, pos), kTocLeaders)) ++leaders;
  }
  if (leaders <= 5) return false;
  const std::string_view trimmed = trim_white_space(text);
  return !trimmed.empty() && trimmed.back() >= '0' && trimmed.back() <= '9';
}

bool is_plain_body_line(const TextLine& line, double page_width, std::span<const Table> tables) {
  // Written as a negated comparison so that a NaN angle is refused; the width test below works the
  // same way.
  if (!(std::fabs(line.angle) < kUnrotatedAngle)) return false;
  const std::string_view trimmed = trim_white_space(line.text);
  if (trimmed.empty()) return false;
  const double width = line.x1 - line.x0;
  if (!(width >= 2 && width <= 0.6 * page_width)) return false;
  if (trimmed.ends_with(":") || trimmed.ends_with("：")) return false;
  return !point_in_any_table(centre_x(line), centre_y(line), tables, 2);
}

// Compares each run's right end with the left edge of the next one from left to right. Runs
// without text are left out, so they cannot bridge a gap, whereas a run of spaces does.
bool has_large_line_gap(std::span<const TextRun> runs, double width) {
  std::vector<const TextRun*> order;
  order.reserve(runs.size());
  for (const TextRun& run : runs)
    if (!run.text.empty()) order.push_back(&run);
  // Pointers are sorted, leaving the caller's runs in place. The total order keeps the sort valid
  // even if an x is NaN.
  std::stable_sort(order.begin(), order.end(),
                   by_total_order([](const TextRun* run) { return run->x; }));
  const double limit = std::fmax(0.25 * width, 24);
  for (std::size_t i = 0; i + 1 < order.size(); ++i) {
    if (order[i + 1]->x - (order[i]->x + order[i]->width) > limit) return true;
  }
  return false;
}

// Collects the edges of all content, picks the side edges to trust, and then turns the outermost
// ones into margins, each limited to a share of the page. The later steps widen the text area
// again where these margins leave too little.
PageMargins estimate_page_margins(std::span<const TextLine> lines, std::span<const Table> tables,
                                  std::span<const PlacedImage> images, std::span<const Box> regions,
                                  double page_width, double page_height) {
  const double w = page_width;
  const double h = page_height;
  const double body = body_font_size(lines);
  MarginLists m;
  for (const TextLine& line : lines) {
    m.lefts.push_back(line.x0);
    m.rights.push_back(line.x1);
    m.bottoms.push_back(line.y0);
    m.tops.push_back(line.y1);
    // Small print and lines touching the page's side edges do not set the side margins while other
    // body edges exist. They still count for top and bottom.
    if (line.size >= 0.6 * body) {
      if (line.x0 > 2) m.body_lefts.push_back(line.x0);
      if (line.x1 < w - 2) m.body_rights.push_back(line.x1);
    }
  }
  for (const Table& table : tables)
    m.add_box(table.x0, table.y0, table.x1, table.y1, true);
  // Regions and pictures shape the side margins only on a page with no text and no tables;
  // otherwise they may reach beyond the text column without widening it.
  const bool only_graphics = lines.empty() && tables.empty();
  for (const Box& region : regions)
    m.add_box(region.x0, region.y0, region.x1, region.y1, only_graphics);
  for (const PlacedImage& image : images) {
    if (image.x1 - image.x0 >= 2 && image.y1 - image.y0 >= 2)
      m.add_box(image.x0, image.y0, image.x1, image.y1, only_graphics);
  }
  // Each side is replaced on its own, so a page may use body edges on the left and all edges on
  // the right.
  if (!m.body_lefts.empty()) m.lefts = std::move(m.body_lefts);
  if (!m.body_rights.empty()) m.rights = std::move(m.body_rights);

  // A single picture covering 80 % of such a page leaves no margins at all, so that it need not
  // shrink to fit.
  if (only_graphics && std::any_of(images.begin(), images.end(), [&](const PlacedImage& image) {
        return (image.x1 - image.x0) * (image.y1 - image.y0) >= 0.8 * w * h;
      }))
    return {0, 0, 0, 0};
  // Half an inch all round when nothing was measured. Returning here also keeps the infinities of
  // empty lists out of the arithmetic below.
  if (m.lefts.empty() || m.bottoms.empty()) return {36, 36, 36, 36};

  PageMargins margins;
  margins.left = std::fmin(std::fmax(min_of(m.lefts), 0), 0.45 * w);
  margins.right = std::fmin(std::fmax(w - max_of(m.rights), 0), 0.45 * w);
  // Keeps 72 points for text where the page allows it. On a page 200 wide with margins of 90 and
  // 90, the left becomes 36 and the right stays 90, leaving 74.
  if (w - margins.left - margins.right < 72) {
    margins.left = std::fmin(margins.left, 36);
    margins.right = std::fmin(margins.right, std::fmax(w - margins.left - 72, 0));
  }
  // y runs upwards, so the top margin is measured from the highest top edge. Its limit is looser
  // than the others, which lets text that starts far down the page keep its place.
  margins.top = std::fmin(std::fmax(h - max_of(m.tops), 0), 0.7 * h);
  margins.bottom = std::fmin(std::fmax(min_of(m.bottoms), 0), 0.45 * h);
  // A few short lines would otherwise suggest too narrow a column. For a width of 600, a left
  // margin of 100 and a right one of 200, the text gets 300 of the 420 wanted, so the right margin
  // drops to 80.
  if (!lines.empty() && lines.size() <= 24 && w - margins.left - margins.right < 0.7 * w)
    margins.right = std::fmax(w - margins.left - 0.7 * w, 0);
  return margins;
}

std::vector<Box> rects_containing_items(std::span<const Box> regions,
                                        std::span<const TextLine> lines) {
  struct Centre {
    double x, y;
  };
  // The line centres by height, so that each region looks only at the lines
  // level with it.
  std::vector<Centre> centres;
  centres.reserve(lines.size());
  for (const TextLine& line : lines)
    centres.push_back({(line.x0 + line.x1) / 2, (line.y0 + line.y1) / 2 + 0.0});
  std::stable_sort(centres.begin(), centres.end(),
                   by_total_order([](const Centre& c) { return c.y; }));

  std::vector<Box> kept;
  for (const Box& region : regions) {
    // Passes over a region that is upside down or has a NaN edge.
    if (!(region.y0 <= region.y1)) continue;
    // Adding 0.0 turns -0.0 into 0.0, here and in the centres. The total order puts -0.0 first, so
    // a centre at -0.0 would be missed by a region starting at 0.
    auto it = std::lower_bound(centres.begin(), centres.end(), region.y0 + 0.0,
                               [](const Centre& c, double y) { return total_order_less(c.y, y); });
    for (; it != centres.end() && it->y <= region.y1; ++it) {
      // One line centre inside is enough, and stopping there keeps the region from being added
      // twice.
      if (region.contains(it->x, it->y)) {
        kept.push_back(region);
        break;
      }
    }
  }
  return kept;
}

std::vector<const RuleSegment*> collect_spanning_rules(std::span<const RuleSegment> rules,
                                                       double text_width, double reference_width,
                                                       const TextLine& line, double max_gap) {
  std::vector<const RuleSegment*> found;
  for (const RuleSegment& rule : rules)
    if (spans_line(rule, text_width, reference_width, line, max_gap)) found.push_back(&rule);
  return found;
}

std::vector<const RuleSegment*> collect_spanning_rules(const RuleIndex& rules, double text_width,
                                                       double reference_width, const TextLine& line,
                                                       double max_gap) {
  std::vector<const RuleSegment*> found;
  // The search range is slightly wider than the test, because line.y0 - max_gap may round
  // differently from line.y0 - rule.y. The exact test then decides, so a rule right at the limit
  // is treated as in the other overload.
  const double slack = 1e-9 * (std::fabs(line.y0) + std::fabs(max_gap)) + 1e-12;
  for (std::size_t i : rules.positions_between(line.y0 - max_gap - slack, line.y0 + 1 + slack)) {
    const RuleSegment& rule = rules.rules()[i];
    if (spans_line(rule, text_width, reference_width, line, max_gap)) found.push_back(&rule);
  }
  return found;
}

std::vector<PagePoint> collect_body_centres(std::span<const std::size_t> indices,
                                            std::span<const PlacedImage> images,
                                            double page_height) {
  std::vector<PagePoint> centres;
  for (std::size_t index : indices) {
    const PlacedImage& image = checked_at(images, index);
    const PagePoint centre{(image.x0 + image.x1) / 2, (image.y0 + image.y1) / 2};
    // Leaves out pictures centred in the top or bottom 12 % of the page: at a height of 800, only
    // centres between 96 and 704 count.
    if (centre.y > 0.12 * page_height && centre.y < 0.88 * page_height) centres.push_back(centre);
  }
  return centres;
}

std::vector<std::size_t> collect_short_item_indices(std::span<const StyledLine> lines,
                                                    double width) {
  std::vector<std::size_t> indices;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const TextLine& line = lines[i].line;
    if (line.x1 - line.x0 < 0.82 * width) indices.push_back(i);
  }
  return indices;
}

bool is_reserved_region(const Box& region, std::span<const Box> kept,
                        std::span<const PagePoint> centres, double page_height, double page_width,
                        std::span<const PlacedImage> images) {
  // A region already kept, or one holding a given centre, is reserved whatever its size; only the
  // others have to pass the size test.
  if (std::find(kept.begin(), kept.end(), region) != kept.end()) return true;
  if (std::any_of(centres.begin(), centres.end(),
                  [&](const PagePoint& c) { return region.contains(c.x, c.y); }))
    return true;
  const double height = region.y1 - region.y0;
  const double width = region.x1 - region.x0;
  // The area adds to the two side limits: a region of 20 % by 25 % of the page covers just 5 % and
  // fails, while 20 % by 40 % covers 8 %.
  if (!(height >= 0.2 * page_height && width >= 0.25 * page_width &&
        std::fmax(height, 0) * std::fmax(width, 0) >= 0.08 * page_width * page_height))
    return false;
  // Looks at all the pictures, so a large region is turned down even for one whose centre is not
  // among those given.
  return std::none_of(images.begin(), images.end(), [&](const PlacedImage& image) {
    return region.contains((image.x0 + image.x1) / 2, (image.y0 + image.y1) / 2);
  });
}

double min_left_of_indices(std::span<const std::size_t> indices,
                           std::span<const StyledLine> lines) {
  // Stays infinite when there are no indices, so callers must be ready for that value.
  double left = kInfinity;
  for (std::size_t index : indices)
    left = std::fmin(left, checked_at(lines, index).line.x0);
  return left;
}

VerticalExtent items_vertical_extent(std::span<const StyledLine> lines,
                                     std::span<const std::size_t> indices) {
  // With no indices, low stays above high, which marks the extent as empty.
  VerticalExtent extent{kInfinity, -kInfinity};
  for (std::size_t index : indices) {
    const TextLine& line = checked_at(lines, index).line;
    extent.low = std::fmin(extent.low, line.y0);
    extent.high = std::fmax(extent.high, line.y1);
  }
  return extent;
}

void sort_and_append_indices(std::span<const StyledLine> lines, std::vector<std::size_t>& output,
                             std::vector<std::size_t>& left, std::vector<std::size_t>& right) {
  // The arguments are swapped to put the larger y1, the higher line, first. Lines with equal tops
  // keep their order, as the sort is stable.
  auto top_first = [&](std::size_t a, std::size_t b) {
    return total_order_less(checked_at(lines, b).line.y1, checked_at(lines, a).line.y1);
  };
  for (std::vector<std::size_t>* side : {&left, &right}) {
    // Checked before sorting, so that a bad index throws before anything moves.
    for (std::size_t index : *side)
      checked_at(lines, index);
    std::stable_sort(side->begin(), side->end(), top_first);
  }
  // The whole left column goes before the right one, even where lines of the two stand level.
  output.insert(output.end(), left.begin(), left.end());
  output.insert(output.end(), right.begin(), right.end());
  left.clear();
  right.clear();
}

ColumnGap widest_gap(std::span<const ColumnGap> gaps, ColumnGap initial, double low, double margin,
                     double high) {
  ColumnGap widest = initial;
  for (const ColumnGap& gap : gaps) {
    // Both ends must lie strictly inside the bounds less the margin; a gap touching the limit is
    // ignored. If none qualifies, the initial gap is returned.
    if (!(gap.start > low + margin && gap.end < high - margin)) continue;
    // "Not narrower" rather than "wider": of equally wide gaps the last one wins, and it also
    // replaces an initial gap of the same width.
    if (!total_order_less(gap.end - gap.start, widest.end - widest.start)) widest = gap;
  }
  return widest;
}

// Returns the number of paragraphs added, 0 or 1. Quarter turns are anchored at their place on the
// page; any other picture goes inline, shrunk to fit the text area.
std::uint64_t emit_image_paragraph(WordSection& section, const PlacedImage& image, double left,
                                   double content_right, double text_width, double content_height,
                                   double page_height, double space_before) {
  const double w = image.x1 - image.x0;
  const double h = image.y1 - image.y0;
  // A box that is not a finite size of at least a point places nothing.
  if (!(w >= 1 && h >= 1) || !std::isfinite(w) || !std::isfinite(h)) return 0;
  const std::int32_t turn = picture_turn(image);

  if (turn == 90 || turn == 270) {
    WordParagraph& paragraph = add_paragraph(section);
    // The paragraph only carries the anchor, so its own line is made almost flat.
    paragraph.line_spacing = 0.05;
    paragraph.line_rule = LineRule::Exact;
    paragraph.space_before = space_before;
    paragraph.space_after = 0;
    // The unrotated picture is as wide as the box is high; centred on the box
    // and turned, it covers the box.
    add_anchored_picture(paragraph, image.image.bytes, image.image.kind == ImageKind::Jpeg, h, w,
                         image.x0 + (w - h) / 2, (page_height - image.y1) + (h - w) / 2, turn,
                         image.crop_left, image.crop_top, image.crop_right, image.crop_bottom,
                         image.flip_x, image.flip_y);
    return 1;
  }

  // Pictures are only ever shrunk: 500 wide in a text width of 400 gives 0.8. If the height then
  // still exceeds 98 % of the content height, the smaller scale applies to both directions,
  // keeping the proportions.
  double scale = text_width < w ? text_width / w : 1;
  // A content height that is not positive sets no limit: it would shrink the
  // picture to nothing.
  if (content_height > 0 && h * scale > 0.98 * content_height)
    scale = std::fmin(scale, 0.98 * content_height / std::fmax(h, 1));
  const double shown_width = w * scale;
  const double shown_height = h * scale;

  WordParagraph& paragraph = add_paragraph(section);
  paragraph.space_before = space_before;
  paragraph.space_after = 0;
  const double centre = (image.x0 + image.x1) / 2;
  // Between 50 and 450 the middle is 250 and the tolerance 20, so a picture 200 wide centred at
  // 262 is centred. One nearly as wide as the text is placed by its left edge instead.
  if (shown_width < 0.95 * text_width &&
      std::fabs(centre - (left + content_right) / 2) <= std::fmax(0.05 * text_width, 3)) {
    paragraph.alignment = ParagraphAlignment::Center;
  } else {
    // A picture starting left of the text area gets no indent rather than a negative one.
    paragraph.indent_left = std::fmax(image.x0 - left, 0);
  }
  add_inline_picture(paragraph, image.image.bytes, image.image.kind == ImageKind::Jpeg, shown_width,
                     shown_height, turn, image.crop_left, image.crop_top, image.crop_right,
                     image.crop_bottom, image.flip_x, image.flip_y);
  return 1;
}

} // namespace tolvex
