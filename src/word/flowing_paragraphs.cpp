/*
 * Turns a block of styled lines into one Word paragraph, reading its alignment, indents and
 * spacing off where the lines sat in the text area. emit_paragraphs resolves the indices, measures
 * the block, adds the paragraph and fills its runs in left-to-right or right-to-left order.
 * Filling the runs can overrule the measured layout, so the formatting is written only afterwards.
 * FlowState carries the last baseline, pitch and bottom from call to call, so blocks must come in
 * page order for the space before each to be right. Coordinates grow upwards: y1 is a line's top
 * and y0 its bottom.
 */
#include "word/flowing_paragraphs.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "base/numeric.h"
#include "base/unicode.h"
#include "layout/bidi.h"
#include "word/flow_blocks.h"
#include "word/measures.h"
#include "word/runs.h"

namespace tolvex {
namespace {

double width_of(const TextLine& line) { return line.x1 - line.x0; }
double middle_of(const TextLine& line) { return (line.x0 + line.x1) / 2; }

// A single line has no neighbours to compare with, so its position alone decides: centred is tried
// first, then right, and left is the fallback. In an area from 72 to 528, a line from 250 to 350
// is 178 from the left edge with its middle exactly at 300, so it is centred.
ParagraphAlignment one_line_alignment(const TextLine& line, const TextArea& area) {
  const double tw = area.text_width;
  const double mid = (area.left + area.content_right) / 2;
  const double d = line.x0 - area.left;
  // The minimum indent and maximum width keep a nearly full line from counting as centred,
  // although its middle also falls near that of the area.
  if (d > 0.06 * tw && width_of(line) < 0.85 * tw &&
      std::fabs(middle_of(line) - mid) <= std::fmax(0.05 * tw, 3))
    return ParagraphAlignment::Center;
  // Right alignment asks for twice the indent that centring does. With a text width of 456, a line
  // from 400 to 520 in the same area is indented by 328 and ends 8 short of the edge, within the
  // 13.68 allowed.
  if (d > 0.12 * tw && area.content_right - line.x1 <= std::fmax(0.03 * tw, 3))
    return ParagraphAlignment::Right;
  return ParagraphAlignment::Left;
}

// The block must not be empty, which emit_paragraphs sees to. The tests run from centred through
// right to justified, and the first that holds decides.
ParagraphAlignment block_alignment(std::span<const TextLine* const> lines, const TextArea& area) {
  if (lines.size() == 1) return one_line_alignment(*lines.front(), area);
  const double tw = area.text_width;
  const double mid = (area.left + area.content_right) / 2;
  const double n = static_cast<double>(lines.size());
  double mean = 0;
  for (const TextLine* line : lines)
    mean += middle_of(*line) / n;
  // The lines must share an axis with one another and that axis must match the area's. The width
  // limit is needed because the lines of full-width body text also have their middles in one
  // place.
  const bool centred =
      std::all_of(lines.begin(), lines.end(),
                  [&](const TextLine* line) {
                    return width_of(*line) < 0.88 * tw &&
                           std::fabs(middle_of(*line) - mean) <= std::fmax(0.06 * tw, 4);
                  }) &&
      std::fabs(mean - mid) <= std::fmax(0.08 * tw, 6);
  if (centred) return ParagraphAlignment::Center;
  const bool right_flush = std::all_of(lines.begin(), lines.end(), [&](const TextLine* line) {
    return std::fabs(area.content_right - line->x1) <= std::fmax(0.04 * tw, 4);
  });
  // Justified text is flush on the right as well, so at least two lines must also start well
  // inside the left edge before the block counts as right-aligned.
  const auto indented = std::count_if(lines.begin(), lines.end(), [&](const TextLine* line) {
    return line->x0 - area.left > 0.1 * tw;
  });
  if (right_flush && indented >= 2) return ParagraphAlignment::Right;
  // All lines but the last, which may be short.
  const std::span<const TextLine* const> leading = lines.first(lines.size() - 1);
  // At least 1, because blocks of one line have returned above.
  const std::size_t k = leading.size();
  const auto right_edges = std::count_if(leading.begin(), leading.end(), [&](const TextLine* line) {
    return std::fabs(area.content_right - line->x1) <= std::fmax(0.035 * tw, 4);
  });
  const auto left_edges = std::count_if(leading.begin(), leading.end(), [&](const TextLine* line) {
    return std::fabs(line->x0 - area.left) <= std::fmax(0.04 * tw, 4);
  });
  const bool wide = std::any_of(leading.begin(), leading.end(),
                                [&](const TextLine* line) { return width_of(*line) > 0.7 * tw; });
  if (10 * static_cast<std::size_t>(right_edges) >= 6 * k &&
      10 * static_cast<std::size_t>(left_edges) >= 6 * k && wide)
    return ParagraphAlignment::Justify;
  return ParagraphAlignment::Left;
}

bool is_monospace_font(std::string_view name) {
  if (lowered_contains_any(name, {"courier", "monospace", "consolas", "menlo", "monaco", "fixed"}))
    return true;
  // The short form counts only as an ending, so a name that has these letters elsewhere does not
  // match through this test.
  return to_lower_full(name).ends_with("mono");
}

// Distances from the edges of the text area. A negative right indent lets the text run past the
// right margin, and first_line is added to left.
struct Indents {
  double left = 0;
  double right = 0;
  double first_line = 0;
};

Indents block_indents(ParagraphAlignment alignment, std::span<const TextLine* const> lines,
                      double largest_size, const TextArea& area) {
  const double tw = area.text_width;
  double min_x0 = std::numeric_limits<double>::infinity();
  double max_x1 = -std::numeric_limits<double>::infinity();
  for (const TextLine* line : lines) {
    min_x0 = std::fmin(min_x0, line->x0);
    max_x1 = std::fmax(max_x1, line->x1);
  }
  Indents indents;
  if (alignment == ParagraphAlignment::Center) {
    // Slack is taken off both indents alike, which widens the paragraph without moving its centre.
    // With a text width of 456, lines from 250 to 350 in an area from 72 to 528 get 18.24 of slack
    // and indents of 159.76 on both sides. When only 20 is free, the slack drops to 9 so that it
    // still fits.
    const double free = tw - std::fmax(max_x1 - min_x0, 1);
    double slack = std::fmax(0.04 * tw, 8);
    if (free < 2 * slack) slack = std::fmax(0.5 * free - 1, 0);
    indents.left = std::fmax(min_x0 - area.left - slack, 0);
    indents.right = std::fmax(area.content_right - max_x1 - slack, 0);
    return indents;
  }
  if (alignment == ParagraphAlignment::Right) {
    // The left indent stays 0, so the lines have the whole width to grow into.
    indents.right = std::fmax(area.content_right - max_x1, 0);
    return indents;
  }
  // The left indent comes from the lines after the first, so an indented first line does not shift
  // the paragraph. A single line stands for itself, which makes its first-line indent 0.
  double rest = lines.front()->x0;
  if (lines.size() > 1) {
    rest = std::numeric_limits<double>::infinity();
    for (const TextLine* line : lines.subspan(1))
      rest = std::fmin(rest, line->x0);
  }
  const double first = lines.front()->x0 - rest;
  // At a size of 12 the first line must start more than 4.2 to the right of the others. Smaller
  // offsets count as noise, and a first line that starts further left records no indent.
  if (first > std::fmax(0.35 * largest_size, 1.5)) indents.first_line = first;
  indents.left = std::fmax(rest - area.left, 0);
  // A slightly negative indent lets a line that comes out a little wider in Word stay on one line.
  // Contents lines and fixed-width text get more room: with a text width of 456 the values are
  // -11.4, -68.4 and -54.72, and the widest one that applies is used.
  indents.right = -std::fmin(0.025 * tw, 12);
  if (std::any_of(lines.begin(), lines.end(),
                  [](const TextLine* line) { return is_toc_line(line->text); }))
    indents.right = -std::fmax(0.15 * tw, 24);
  const bool monospace = std::any_of(lines.begin(), lines.end(), [](const TextLine* line) {
    return std::any_of(line->runs.begin(), line->runs.end(),
                       [](const TextRun& run) { return is_monospace_font(run.font_name); });
  });
  if (monospace) indents.right = std::fmin(indents.right, -std::fmax(0.12 * tw, 24));
  return indents;
}

// The median distance between the tops of consecutive lines, clamped to
// 1.1 .. 3.2 times the largest size.
double clamped_pitch(std::span<const TextLine* const> lines, double largest_size) {
  std::vector<double> distances;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    // Tops within 0.5 of each other belong to one row, and a line higher than the one before gives
    // a negative value; neither says anything about the pitch.
    const double d = lines[i - 1]->y1 - lines[i]->y1;
    if (d > 0.5) distances.push_back(d);
  }
  double pitch = 1.2 * largest_size;
  if (!distances.empty()) {
    std::stable_sort(distances.begin(), distances.end(), total_order_less);
    // For an even count this is the upper of the two middle values, so 12 and 14 give 14. Without
    // usable distances the pitch stays at 1.2 times the largest size.
    pitch = distances[distances.size() / 2];
  }
  return std::fmin(3.2 * largest_size, std::fmax(1.1 * largest_size, pitch));
}

double clamped_run_size(double size) { return clamp_or_low(size, 1, 200); }

// The last text run with text, searched from the end.
WordRun* last_text_run(std::vector<WordRun>& runs) {
  // The pointer leads into the vector, so it must not be used after another run has been added.
  for (auto it = runs.rbegin(); it != runs.rend(); ++it) {
    if (it->is_text() && !it->text().empty()) return &*it;
  }
  return nullptr;
}

// The space joins the existing run and so takes its formatting. Nothing happens when there is no
// text yet or the text already ends in white space.
void append_space(std::vector<WordRun>& runs) {
  WordRun* run = last_text_run(runs);
  if (run && !ends_with_white_space(run->text())) run->text_mut() += ' ';
}

// The formatting a span gives its run beyond family and style.
void style_from_span(WordRun& run, const StyledSpan& span) {
  run.color = color_text(span.run.color);
  run.scale = span.run.horizontal_scale;
  run.baseline_shift = span.baseline_shift;
  run.underline = span.underline;
  run.strike = span.strike;
  if (span.highlight) run.highlight = color_text(*span.highlight);
}

// Appends a text run for the span (nothing when no character of `text` is
// allowed in the document) and returns it.
WordRun* add_span_run(WordParagraph& paragraph, std::string_view text, const StyledSpan& span,
                      std::string_view family, bool bold, bool italic) {
  // The count shows whether a run was really added. Without this check the styling below would
  // land on the run of an earlier span, or on an empty list.
  const std::size_t before = paragraph.runs.size();
  add_text_run(paragraph, text, clamped_run_size(span.run.size), family, bold, italic,
               color_text(span.run.color));
  if (paragraph.runs.size() == before) return nullptr;
  WordRun& run = paragraph.runs.back();
  style_from_span(run, span);
  return &run;
}

// Walks the lines and their spans in stored order and restores the gaps between them as tabs or
// spaces. Gaps are measured only within a line; between lines the texts on both sides decide.
void left_to_right_runs(WordParagraph& paragraph, std::span<const StyledLine* const> lines,
                        const TextArea& area) {
  // Tabs are used only in one-line paragraphs. Longer ones wrap anew in Word, so a position
  // measured on the page would no longer fit the text.
  const bool one_line = lines.size() == 1;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const StyledLine& line = *lines[i];
    if (i > 0 && needs_word_space(lines[i - 1]->line.text, line.line.text))
      append_space(paragraph.runs);
    const StyledSpan* previous = nullptr;
    for (const StyledSpan& span : line.spans) {
      const std::string& text = span.run.text;
      if (text.empty()) continue;
      if (previous) {
        const double gap = span.run.x - (previous->run.x + previous->run.width);
        // At a line size of 10, a gap over 20 becomes a tab in a one-line paragraph, and a gap
        // over 1.8 becomes a space if the words need one. Anything smaller is taken as ordinary
        // letter spacing.
        if (one_line && gap > 2 * line.size) {
          const double stop = std::fmax(span.run.x - area.left, 0);
          // A stop within 0.5 of an existing one is treated as the same, so rounding does not
          // produce near duplicates.
          const bool known =
              std::any_of(paragraph.tab_stops.begin(), paragraph.tab_stops.end(),
                          [&](double existing) { return std::fabs(existing - stop) <= 0.5; });
          if (!known) add_tab_stop(paragraph, stop);
          add_tab_run(paragraph);
        } else if (gap > std::fmax(0.18 * line.size, 1)) {
          const WordRun* last = last_text_run(paragraph.runs);
          if (last && needs_word_space(last->text(), text) &&
              !ends_with_white_space(last->text()) && !starts_with_white_space(text))
            append_space(paragraph.runs);
        }
      }
      previous = &span;
      add_span_run(paragraph, text, span, map_font_family_for_script(span.run.font_name, text),
                   span.run.bold, span.run.italic);
    }
  }
  // Merging comes last, because append_space and the gap test work on the runs as they were added.
  paragraph.runs = merge_equal_runs(std::move(paragraph.runs));
}

void right_to_left_runs(WordParagraph& paragraph, std::span<const StyledLine* const> lines,
                        const EmbeddedFamilies& families) {
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const StyledLine& line = *lines[i];
    const bool joins = i > 0 && needs_word_space(lines[i - 1]->line.text, line.line.text);
    const StyledSpan* previous = nullptr; // the span taken before, to the right
    // Spans are stored from left to right on the page, so reading order starts at the last one.
    // Empty spans are skipped and do not become the neighbour for the next gap.
    for (auto it = line.spans.rbegin(); it != line.spans.rend(); ++it) {
      const StyledSpan& span = *it;
      if (span.run.text.empty()) continue;
      // Spaces go in front of the text in reading order, so they are added
      // once the text is in that order: one between the lines, and one where
      // the page shows a word gap between two spans of a line (words shown
      // as strings of their own would run together otherwise).
      std::string text = reorder_rtl_text(span.run.text);
      bool space = previous == nullptr && joins;
      if (previous) {
        // The gap runs from this span's right edge to the left edge of the one taken before. White
        // space is looked for in the text as shown, where this span's last character and the
        // other's first character face the gap.
        const double gap = previous->run.x - (span.run.x + span.run.width);
        space = gap > std::fmax(0.18 * line.size, 1) && !ends_with_white_space(span.run.text) &&
                !starts_with_white_space(previous->run.text);
      }
      if (space) text.insert(text.begin(), ' ');
      previous = &span;
      const auto [bold, italic] = font_style_for_run(span.run, families);
      WordRun* run =
          add_span_run(paragraph, text, span,
                       font_family_for_text(families, span.run.font_name, text), bold, italic);
      if (run) run->rtl = true;
    }
  }
  paragraph.runs = merge_equal_runs(std::move(paragraph.runs));
}

} // namespace

void emit_paragraphs(WordSection& section, std::span<const StyledLine> lines,
                     std::span<const std::size_t> block, FlowState& state, const TextArea& area,
                     const EmbeddedFamilies& families) {
  if (block.empty()) return;
  std::vector<const StyledLine*> styled;
  std::vector<const TextLine*> boxes;
  styled.reserve(block.size());
  boxes.reserve(block.size());
  for (std::size_t index : block) {
    // Indices are checked before anything is added, so an exception leaves both the section and
    // the state as they were.
    if (index >= lines.size()) throw std::out_of_range("block index outside the styled lines");
    styled.push_back(&lines[index]);
    boxes.push_back(&styled.back()->line);
  }
  const std::size_t n = styled.size();
  // Starting at 1 keeps the pitch and spacing positive even when the lines have no usable size.
  double largest = 1;
  for (const StyledLine* line : styled)
    largest = std::fmax(largest, line->size);
  const auto code = std::count_if(boxes.begin(), boxes.end(),
                                  [](const TextLine* line) { return looks_like_code(line->text); });
  // The block is prose while fewer than half of its lines look like code; 2 of 4 already make it
  // code.
  const bool prose = 2 * static_cast<std::size_t>(code) < n;
  const bool rtl = std::any_of(boxes.begin(), boxes.end(),
                               [](const TextLine* line) { return line_has_rtl(*line); });

  const StyledLine& first = *styled.front();
  // After text, the space is the distance between baselines less the previous pitch: baselines of
  // 500 and 470 with a pitch of 14 leave 16. After anything else it is measured from the previous
  // bottom, less the leading of the line. Values below 0 become 0, as when the text continues
  // higher up in another column.
  double before = 0;
  if (state.last_was_text && state.previous_baseline && state.previous_gap) {
    before = std::fmax(*state.previous_baseline - first.baseline - *state.previous_gap, 0);
  } else if (state.previous_bottom) {
    before = std::fmax(
        *state.previous_bottom - first.line.y0 - std::fmax(area.pitch - 0.85 * first.size, 0), 0);
  }
  // Only part of the measured gap is kept, so 16 becomes 12.8 for prose and 10.4 for code.
  before *= prose ? 0.8 : 0.65;

  ParagraphAlignment alignment = block_alignment(boxes, area);
  Indents indents = block_indents(alignment, boxes, largest, area);
  const double pitch = clamped_pitch(boxes, largest);
  // Lines are set slightly tighter than on the page, but not below 1.1 times the largest size. At
  // size 10 a pitch of 12 gives 11.4 for prose, while a pitch of 11 gives 10.45 and is raised to
  // 11.
  const double spacing = std::fmax((prose ? 0.95 : 0.9) * pitch, 1.1 * largest);

  WordParagraph& paragraph = add_paragraph(section);
  // The measured alignment and indents are dropped for right-to-left text, and the paragraph spans
  // the full area.
  if (rtl) {
    right_to_left_runs(paragraph, styled, families);
    alignment = ParagraphAlignment::Right;
    indents = Indents{};
  } else {
    left_to_right_runs(paragraph, styled, area);
    // Tab stops are measured from the left edge of the area, so the paragraph has to be
    // left-aligned and start where its leftmost span stood. Stops arise only in one-line blocks,
    // so the first line is the whole paragraph here.
    if (!paragraph.tab_stops.empty()) {
      double leftmost = first.line.x0;
      if (!first.spans.empty()) {
        leftmost = std::numeric_limits<double>::infinity();
        for (const StyledSpan& span : first.spans)
          leftmost = std::fmin(leftmost, span.run.x);
      }
      alignment = ParagraphAlignment::Left;
      indents.left = std::fmax(leftmost - area.left, 0);
      indents.first_line = 0;
      indents.right = -std::fmin(0.04 * area.text_width, 20);
    }
  }
  paragraph.alignment = alignment;
  paragraph.indent_left = indents.left;
  paragraph.indent_right = indents.right;
  if (indents.first_line > 0.5) paragraph.first_line_indent = indents.first_line;
  paragraph.line_spacing = spacing;
  paragraph.line_rule = LineRule::Exact;
  paragraph.space_before = before;
  paragraph.space_after = 0;
  paragraph.bidi = rtl;
  if (first.border) paragraph.bottom_border = *first.border;
  // Shading covers a whole paragraph, so the background of one line is used only when that line is
  // all there is.
  if (n == 1 && first.background) paragraph.shading = color_text(*first.background);

  // The next block measures from the last line. The pitch stored is the one read off the page, not
  // the tightened spacing, because it will be subtracted from distances on the page.
  const StyledLine& last = *styled.back();
  state.previous_baseline = last.baseline;
  state.previous_gap = pitch;
  state.previous_bottom = last.line.y0;
  state.last_was_text = true;
}

} // namespace tolvex
