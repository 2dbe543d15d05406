/*
 * Places text on a page as framed paragraphs, cutting lines where baselines differ or gaps are
 * wide. A line can first be divided into smaller lines for precise layout; when a frame is
 * emitted, the line it is given is again cut at gaps, and each piece is measured and gets its own
 * paragraph. Pieces hold pointers to the runs of their line, so that line must stay alive and
 * unchanged until its pieces have been used or copied. Vertical positions are turned over on the
 * way, from page y upwards to frame y downwards.
 */
#include "word/text_frames.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <utility>

#include "base/numeric.h"
#include "layout/bidi.h"
#include "word/flow_blocks.h"

namespace tolvex {
namespace {

// The negated comparison makes a NaN angle count as rotated, which keeps such a line whole.
bool rotated(const TextLine& line) { return !(std::fabs(line.angle) < kUnrotatedAngle); }

std::vector<TextRun> copies(std::span<const TextRun* const> runs) {
  std::vector<TextRun> out;
  out.reserve(runs.size());
  for (const TextRun* run : runs)
    out.push_back(*run);
  return out;
}

// The runs by baseline from the top down, then by x; a run joins the current
// group when its baseline lies within 15 % of the larger of its size and the
// size of the group's first run (0.5 to 2 points) of that first run's.
std::vector<std::vector<TextRun>> baseline_groups(const std::vector<TextRun>& line_runs) {
  // Works on a copy because the runs are sorted and then moved into their groups; the caller's
  // line stays intact and may still be used.
  std::vector<TextRun> runs = line_runs;
  std::stable_sort(runs.begin(), runs.end(), [](const TextRun& a, const TextRun& b) {
    // Integer keys give a consistent order even for NaN, which a plain comparison of doubles would
    // not give the sort.
    const std::int64_t ya = total_order_key(a.y);
    const std::int64_t yb = total_order_key(b.y);
    if (ya != yb) return ya > yb;
    return total_order_less(a.x, b.x);
  });
  std::vector<std::vector<TextRun>> groups;
  for (TextRun& run : runs) {
    if (!groups.empty()) {
      const TextRun& first = groups.back().front();
      // Sizes 12 and 10 give a reach of 1.8, so a group starting at 700 takes a run at 698.5 but
      // not one at 698. Measuring from the first run keeps a series of small steps from dragging
      // the group down the page.
      const double reach = clamp_or_low(0.15 * std::fmax(run.size, first.size), 0.5, 2);
      if (std::fabs(first.y - run.y) <= reach) {
        groups.back().push_back(std::move(run));
        continue;
      }
    }
    groups.emplace_back().push_back(std::move(run));
  }
  return groups;
}

} // namespace

void emit_text_block_frame(WordSection& section, const TextLine& line, double page_width,
                           double page_height, bool precise, const EmbeddedFamilies& families,
                           double widest, bool off_right_edge, const RuleIndex& rules) {
  const std::vector<TextLineSegment> segments = split_line_at_gaps(line, !precise);
  const bool word_spaces = off_right_edge && !is_toc_line(line.text);
  for (const TextLineSegment& segment : segments) {
    const bool rtl = std::any_of(segment.runs.begin(), segment.runs.end(),
                                 [](const TextRun* run) { return has_rtl(run->text); });
    std::vector<TextRun> runs = copies(segment.runs);
    const std::optional<TextLine> piece = build_text_line(runs);
    // The box comes from the piece's own runs, so a small piece does not inherit the height of a
    // taller neighbour. The whole line's box serves when no line can be built from them.
    const double top = piece ? piece->y1 : line.y1;
    const double bottom = piece ? piece->y0 : line.y0;

    const double w = std::fmax(segment.x1 - segment.x0, 1);
    const double h = std::fmax(top - bottom + 3, 1);
    // On a page 800 high, a piece from 688 to 700 is 15 high with its 3 points of slack and starts
    // 100 from the top. The first limit lifts a frame that would run over the bottom edge.
    const double y = std::fmin(std::fmax(page_height - h, 0), std::fmax(page_height - top, 0));
    double frame_width = 0;
    double x = 0;
    if (rtl) {
      // The frame is placed by its right end: a piece from 300 to 400 gets a width of 102 and
      // starts at 298.
      frame_width = std::fmin(w + 2, page_width);
      x = std::fmin(std::fmax(page_width - frame_width, 0), std::fmax(segment.x1 - frame_width, 0));
    } else {
      // The extra width leaves room for a font that sets wider: 100 becomes 115, and 40 becomes 52
      // through the minimum of 12.
      frame_width = std::fmin(w + std::fmax(0.15 * w, 12), page_width);
      x = std::fmin(std::fmax(page_width - 1, 0), std::fmax(segment.x0, 0));
    }

    WordParagraph& paragraph = add_frame_paragraph(section, x, y, frame_width, h);
    paragraph.bidi = rtl;
    paragraph.space_before = 0;
    paragraph.space_after = 0;
    paragraph.line_spacing = std::fmax(1.15 * segment.size, 1);
    paragraph.line_rule = LineRule::Exact;
    if (rtl) {
      // With a widest line of 200, pieces from 160 up are distributed. A `widest` of 0 turns
      // distribution off.
      paragraph.alignment = widest > 0 && w >= 0.8 * widest ? ParagraphAlignment::Distribute
                                                            : ParagraphAlignment::Right;
      emit_rtl_runs(paragraph, reorder_rtl_runs(std::span<const TextRun* const>(segment.runs)),
                    families);
    } else {
      emit_line_runs(paragraph, runs, segment.x0, precise, families, word_spaces, rules);
    }
  }
}

std::vector<TextLineSegment> split_line_at_gaps(const TextLine& line, bool clamp) {
  std::vector<const TextRun*> runs;
  runs.reserve(line.runs.size());
  for (const TextRun& run : line.runs)
    if (!run.text.empty()) runs.push_back(&run);
  std::vector<TextLineSegment> segments;
  if (runs.empty()) return segments;
  std::stable_sort(runs.begin(), runs.end(),
                   [](const TextRun* a, const TextRun* b) { return total_order_less(a->x, b->x); });
  // Size 20 gives a threshold of 18, or 12 when clamped; size 5 gives the minimum of 6.
  double threshold = std::fmax(0.9 * line.size, 6);
  if (clamp) threshold = std::fmin(threshold, 12);

  auto close = [&](TextLineSegment& segment, double x1) {
    segment.x1 = x1;
    double largest = -std::numeric_limits<double>::infinity();
    for (const TextRun* run : segment.runs)
      largest = std::fmax(largest, run->size);
    segment.size = largest > 0 ? largest : 10;
  };
  TextLineSegment current;
  current.x0 = runs.front()->x;
  double right = runs.front()->x + runs.front()->width;
  for (const TextRun* run : runs) {
    // The gap is measured from the furthest right end so far, not from the previous run. After
    // runs at 0 to 100 and 20 to 40, one starting at 105 is 5 away, not 65, and stays in the
    // piece.
    if (!current.runs.empty() && run->x - right > threshold) {
      close(current, right);
      segments.push_back(std::move(current));
      // The moved-from segment is replaced by a fresh one before it is filled again.
      current = TextLineSegment{};
      current.x0 = run->x;
    }
    current.runs.push_back(run);
    right = std::fmax(right, run->x + run->width);
  }
  close(current, std::fmax(right, current.x0 + 1));
  segments.push_back(std::move(current));
  return segments;
}

std::vector<TextLine> split_lines_for_precise_layout(std::span<const TextLine> lines) {
  std::vector<TextLine> out;
  out.reserve(lines.size());
  for (const TextLine& line : lines) {
    if (rotated(line) || line_has_rtl(line)) {
      out.push_back(line);
      continue;
    }
    std::vector<TextLine> candidates;
    if (line.runs.size() > 1) {
      std::vector<std::vector<TextRun>> groups = baseline_groups(line.runs);
      if (groups.size() >= 2) {
        for (std::vector<TextRun>& group : groups)
          if (std::optional<TextLine> built = build_text_line(std::move(group)))
            candidates.push_back(std::move(*built));
      } else {
        // With a single baseline the original line is kept instead of a rebuilt one, so its own
        // values survive.
        candidates.push_back(line);
      }
    } else {
      candidates.push_back(line);
    }
    for (TextLine& candidate : candidates) {
      const std::vector<TextLineSegment> segments = split_line_at_gaps(candidate, false);
      // A candidate with no piece at all, having no run with text, is passed on unchanged as well.
      // Moving it is allowed here because its segments are not read again; in the loop below they
      // still point into it, so the runs are copied.
      if (segments.size() < 2) {
        out.push_back(std::move(candidate));
        continue;
      }
      for (const TextLineSegment& segment : segments)
        if (std::optional<TextLine> built = build_text_line(copies(segment.runs)))
          out.push_back(std::move(*built));
    }
  }
  return out;
}

void emit_text_block_frame(WordSection& section, const TextLine& line, double page_width,
                           double page_height, bool precise, const EmbeddedFamilies& families,
                           double widest, bool off_right_edge, std::span<const RuleSegment> rules) {
  // Indexes all rules anew for one line; with many lines on a page, build the index once and call
  // the other overload.
  const RuleIndex index(rules);
  emit_text_block_frame(section, line, page_width, page_height, precise, families, widest,
                        off_right_edge, index);
}

} // namespace tolvex
